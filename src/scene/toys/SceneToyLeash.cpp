/*
 * Keeps an ordered chain of mobils at bounded spacing and draws it as a line. The chain is a
 * buffer of counted mobil pointers. It is changed by LinkMobil, UnlinkMobil and the chunk read,
 * and each removal releases its reference; the member procedures reach the first two through
 * VirtualSet. UpdateTopology sizes the line visual's vertices and indices to the chain, UpdateLine
 * writes the vertex positions, and StepConstraint moves the mobils. The constructor registers the
 * last two as fast calls. The line visual comes from CreateLine, or from the tree in OnLoaded;
 * without one, nothing is drawn.
 */
#include "scene/toys/SceneToyLeash.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsItem.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <vector>

MW_REGISTER_CLASS(CSceneToyLeash, CSceneToy)

namespace
{
// The lengths carry MwAccess_VirtualSet, so their writes go through VirtualSet below, which keeps
// the minimum at or under the maximum.
constexpr u32 LeashSetByClass = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr u32 s_LinkArgTypes[] = {CSceneMobil::ClassId, EMwType_Natural};
constexpr const char* s_LinkArgNames[] = {"Mobil", "Index"};
constexpr u8 s_LinkArgDirections[] = {MwArg_In, MwArg_In};
constexpr u32 s_UnlinkArgTypes[] = {CSceneMobil::ClassId};
constexpr const char* s_UnlinkArgNames[] = {"Mobil"};
constexpr u8 s_UnlinkArgDirections[] = {MwArg_In};

// The procedure's node argument when it is a mobil.
CSceneMobil* LeashMobilArg(const CMwMemberPath* path, u32 k, s32& cache)
{
    // The result is null when the argument is missing or is not a mobil, and then both procedures
    // do nothing.
    auto* arg = static_cast<CMwNod**>(path->GetProcArg(k, MwPathKind_ArgNod, cache));
    CMwNod* nod = arg ? *arg : nullptr;
    return nod && nod->IsKindOf(CSceneMobil::ClassId) ? static_cast<CSceneMobil*>(nod) : nullptr;
}
} // namespace

struct CSceneToyLeash::SMwMembers
{
    using C = CSceneToyLeash;
    // The chain is read only here, so it changes only through the procedures, the chunk and the
    // methods.
    static inline CMwMemberInfoContainer LinkedMobils =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_LinkedMobils,
                          "LinkedMobils", MW_FIELD(C, m_LinkedMobils), "Linked Mobils", MwAccess_Read,
                          MwToolFlags_Default, MwAccess_Read, "Mobil", &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoRealRange InterMinLength =
        MwMemberRealRange(Member_InterMinLength, "InterMinLength", MW_FIELD(C, m_InterMinLength), "MinLength",
                          LeashSetByClass, MwToolFlags_Default, 0.f, 50.f);
    static inline CMwMemberInfoRealRange InterMaxLength =
        MwMemberRealRange(Member_InterMaxLength, "InterMaxLength", MW_FIELD(C, m_InterMaxLength), "MaxLength",
                          LeashSetByClass, MwToolFlags_Default, 0.f, 50.f);
    static inline CMwMemberInfoProc LinkMobilToLeach =
        MwMemberProc(Member_LinkMobilToLeach, "LinkMobilToLeach", MW_VIRTUAL_HANDLER_PROC, "LinkMobilToLeach",
                     MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, s_LinkArgTypes,
                     s_LinkArgNames, s_LinkArgDirections);
    static inline CMwMemberInfoProc UnlinkMobilFromLeach =
        MwMemberProc(Member_UnlinkMobilFromLeach, "UnlinkMobilFromLeach", MW_VIRTUAL_HANDLER_PROC,
                     "UnlinkMobilFromLeach", MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                     s_UnlinkArgTypes, s_UnlinkArgNames, s_UnlinkArgDirections);
    static inline CMwMemberInfo* const Table[] = {&LinkedMobils, &InterMinLength, &InterMaxLength,
                                                  &LinkMobilToLeach, &UnlinkMobilFromLeach};
};
MW_REGISTER_MEMBERS(CSceneToyLeash, CSceneToyLeash::SMwMembers::Table)

CSceneToyLeash::CSceneToyLeash()
{
    *GetMwIdPtr() = MwId::CreateFromName(IdName);
    m_Mechs.AddFastCall(this, &CSceneToyLeash::StepConstraint, EMwScheme_SimulationStep);
    m_Mechs.AddFastCall(this, &CSceneToyLeash::UpdateLine, EMwScheme_Update);
}

CSceneToyLeash::~CSceneToyLeash()
{
    // Each counted reference is released before the buffer of raw pointers is emptied.
    for (CSceneMobil*& mobil : m_LinkedMobils)
        MwStoreRef(mobil, nullptr);
    m_LinkedMobils.Clear();
}

// ---------------------------------------------------------------- members

void CSceneToyLeash::SetInterMinLength(f32 value)
{
    // Example: with 4 and 8, setting the minimum to 10 makes both 10; SetInterMaxLength(2) then
    // makes both 2.
    m_InterMinLength = value;
    if (value > m_InterMaxLength)
        m_InterMaxLength = value;
}

void CSceneToyLeash::SetInterMaxLength(f32 value)
{
    m_InterMaxLength = value;
    if (value < m_InterMinLength)
        m_InterMinLength = value;
}

u32 CSceneToyLeash::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_InterMinLength:
    case Member_InterMaxLength:
    {
        f32 v = 0.f;
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        if (id == Member_InterMinLength)
            SetInterMinLength(v);
        else
            SetInterMaxLength(v);
        return MwParam_Ok;
    }
    case Member_LinkMobilToLeach:
    {
        path->Pop(nullptr);
        s32 cache = -1;
        // Arguments are taken last first: the index, then the mobil.
        const auto* index = static_cast<const u32*>(path->GetProcArg(0, MwPathKind_ArgNatural, cache));
        CSceneMobil* mobil = LeashMobilArg(path, 1, cache);
        // A missing index or a non-mobil links nothing, yet the call still reports MwParam_Ok.
        if (mobil && index)
            LinkMobil(mobil, *index);
        return MwParam_Ok;
    }
    case Member_UnlinkMobilFromLeach:
    {
        path->Pop(nullptr);
        s32 cache = -1;
        if (CSceneMobil* mobil = LeashMobilArg(path, 0, cache))
            UnlinkMobil(mobil);
        return MwParam_Ok;
    }
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- archive

u32 CSceneToyLeash::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ClassId)
    {
        // On reading, the value goes straight into the field and not through SetInterMaxLength, so
        // a stored maximum below the current minimum is kept as it is.
        ar.ArchiveReal(&m_InterMaxLength);
        return 0;
    }
    if (chunkId != ClassId + 1)
        return CSceneToy::ArchiveChunk(ar, chunkId);
    if (!ar.IsWriting())
    {
        ReadChain(ar);
        return 0;
    }
    // It is written as 10; ReadChain reads the version but does not check it.
    u32 version = ChainVersion;
    ar.WriteNat32(&version);
    u32 count = m_LinkedMobils.GetCount();
    ar.WriteNat32(&count);
    for (CSceneMobil* mobil : m_LinkedMobils)
    {
        CMwNod* nod = mobil;
        ar.ArchiveNodRef(nod);
    }
    return 0;
}

void CSceneToyLeash::ReadChain(CClassicArchive& ar)
{
    u32 version = 0;
    ar.ReadNat32(&version);
    u32 count = 0;
    ar.ReadNat32(&count);
    // A reference takes at least four bytes in binary and one in text.
    const CClassicBuffer* stream = ar.GetBuffer();
    const u32 least = ar.IsText() ? 1u : 4u;
    // Example: a binary stream with 40 bytes left allows at most 10 references, so a count of 11
    // throws before anything is allocated. A missing buffer throws as well.
    if (!stream || count > stream->GetRemaining() / least)
    {
        CFastString text;
        text.Format("SceneToyLeash: %u mobils, beyond the bytes that remain", count);
        throw CClassicBufferException(0, text);
    }
    if (count == 0)
        return;
    // All references are read into counted holders first. If a read throws, the old chain is
    // untouched, and the nodes read stay alive until they join the chain.
    std::vector<CMwNodRef<CMwNod>> read(count);
    for (CMwNodRef<CMwNod>& held : read)
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        held = nod;
    }
    for (CSceneMobil*& mobil : m_LinkedMobils)
        MwStoreRef(mobil, nullptr);
    m_LinkedMobils.SetCount(0);
    for (const CMwNodRef<CMwNod>& held : read)
    {
        CMwNod* nod = held.Get();
        // Example: reading A, null, A, B gives the chain A, B. IndexOf checks the chain built so
        // far, which drops the second A.
        if (!nod || !nod->IsKindOf(CSceneMobil::ClassId) || nod == this || IndexOf(nod) >= 0)
            continue;
        CSceneMobil* slot = nullptr;
        // The local slot takes the counted reference and the buffer keeps it; the holders in read
        // let theirs go when the function returns.
        MwStoreRef(slot, static_cast<CSceneMobil*>(nod));
        m_LinkedMobils.Add(slot);
    }
}

void CSceneToyLeash::OnLoaded()
{
    // Any earlier line visual is dropped, and a tree visual of another class leaves the leash with
    // none.
    m_LineVisual.Reset();
    if (CPlugTree* tree = GetTree())
    {
        CPlugVisual* visual = tree->GetVisual();
        if (visual && visual->IsKindOf(CPlugVisualIndexedLines::ClassId))
            m_LineVisual = static_cast<CPlugVisualIndexedLines*>(visual);
    }
    // The topology runs first, so vertex and index counts match the chain before the line writes
    // positions.
    UpdateTopology();
    UpdateLine();
}

// ---------------------------------------------------------------- chain

s32 CSceneToyLeash::IndexOf(const CMwNod* nod) const
{
    for (u32 i = 0; i < m_LinkedMobils.GetCount(); ++i)
        if (m_LinkedMobils[i] == nod)
            return static_cast<s32>(i);
    return -1;
}

void CSceneToyLeash::RemoveAt(u32 index)
{
    CSceneMobil* mobil = m_LinkedMobils[index];
    m_LinkedMobils.RemoveAt(index);
    MwStoreRef(mobil, nullptr);
}

void CSceneToyLeash::LinkMobil(CSceneMobil* mobil, u32 index)
{
    if (!mobil || mobil == this || IndexOf(mobil) >= 0)
        return;
    const u32 count = m_LinkedMobils.GetCount();
    // Example: index 7 with 3 linked appends at 3.
    if (index > count)
        index = count;
    // Insertion by hand: Add grows the buffer and the loop shifts entries right. Inserting X at 1
    // into A, B, C goes A, B, C, X, then A, B, C, C, then A, B, B, C, and ends as A, X, B, C.
    m_LinkedMobils.Add(mobil);
    for (u32 i = count; i > index; --i)
        m_LinkedMobils[i] = m_LinkedMobils[i - 1];
    // The slot is cleared first because MwStoreRef lets go of the value it replaces. The slot
    // still holds B, whose single reference now belongs to the copy at index 2.
    m_LinkedMobils[index] = nullptr;
    MwStoreRef(m_LinkedMobils[index], mobil);
    UpdateTopology();
    UpdateLine();
    // Only the first link can place the leash; a leash already in a sector, or holding more
    // mobils, is not moved.
    if (!GetSector() && m_LinkedMobils.GetCount() == 1)
        if (CSceneSector* sector = mobil->GetSector())
            sector->AddMobil(this, GmIso4Identity);
}

void CSceneToyLeash::UnlinkMobil(CSceneMobil* mobil)
{
    const s32 index = mobil ? IndexOf(mobil) : -1;
    if (index < 0)
        return;
    const CMwNodRef<CSceneMobil> keep(mobil); // the caller's pointer stays valid
    RemoveAt(static_cast<u32>(index));
    // The line is not redrawn here; it waits for UpdateLine's next fast call.
    UpdateTopology();
}

void CSceneToyLeash::PlaceAll(const GmVec3& position, CSceneSector* sector)
{
    GmIso4 location;
    location.SetIdentity();
    location.m_Trans = position;
    for (CSceneMobil* mobil : m_LinkedMobils)
    {
        mobil->SetLocation(location, sector);
        mobil->GetItem()->ResetDynamics();
    }
    UpdateLine();
}

// ---------------------------------------------------------------- line

void CSceneToyLeash::CreateLine()
{
    m_LineVisual = new CPlugVisualIndexedLines;
    // Each flag is changed only where the new visual's default differs: vertices are rewritten
    // each frame, indices only when the chain changes.
    if (m_LineVisual->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        m_LineVisual->SetIsGeometryStatic(false);
    if (!m_LineVisual->HasFlag(CPlugVisual::Flag_IsIndexationStatic))
        m_LineVisual->SetIsIndexationStatic(true);
    m_LineVisual->SetMode(1);
    AddVisual(m_LineVisual.Get());
    if (CPlugTree* tree = GetTree())
        tree->SetFlag(CPlugTree::Flag_IsVisible, false);
}

void CSceneToyLeash::UpdateTopology()
{
    const u32 n = m_LinkedMobils.GetCount();
    if (m_LineVisual)
    {
        // New vertices start at the origin, so that a line UpdateLine does
        // not reach (the leash in no sector) holds no unset vertex.
        const u32 old = m_LineVisual->GetVertexCount();
        m_LineVisual->SetVertexCount(n);
        CPlugVertex* vertices = m_LineVisual->GetVertices();
        for (u32 i = old; i < n; ++i)
            vertices[i] =
                CPlugVertex{{0.f, 0.f, 0.f}, {0.1f, static_cast<f32>(i), 0.f}, {1.f, 1.f, 1.f, 1.f}};
    }
    if (CPlugTree* tree = GetTree())
        tree->SetFlag(CPlugTree::Flag_IsVisible, n > 1);
    // With one mobil or none, the indices stay as they were, since the tree is hidden anyway.
    if (n <= 1 || !m_LineVisual)
        return;
    CFastBuffer<u16>& indices = m_LineVisual->GetIndices();
    const u32 previous = indices.GetCount();
    // Entry i is i / 2 + (i & 1), so n = 4 gives 0, 1, 1, 2, 2, 3. Each entry depends on i alone,
    // so only the new tail is written, and a shorter chain just truncates.
    const u32 wanted = 2 * n - 2;
    indices.SetCount(wanted);
    for (u32 i = previous; i < wanted; ++i)
        indices[i] = static_cast<u16>(i / 2 + (i & 1));
    m_LineVisual->AddFlags(CPlugVisual::Flag_IndexationChanged);
}

void CSceneToyLeash::UpdateLine()
{
    const u32 n = m_LinkedMobils.GetCount();
    CSceneSector* sector = GetSector();
    if (n < 2 || !sector || !m_LineVisual)
        return;
    // Grows the vertices when the chain got longer without UpdateTopology, so the writes below
    // stay in range.
    if (m_LineVisual->GetVertexCount() < n)
        m_LineVisual->SetVertexCount(n);
    CPlugVertex* vertices = m_LineVisual->GetVertices();
    // Every vertex is written. A mobil the line cannot place (out of the
    // leash's sector, or without a tree) lies on the point of the placed one
    // before it, or of the first placed one when none comes before it: the
    // line runs straight past it. With none placed, the whole line lies at
    // the sector's origin.
    GmVec3 point{0.f, 0.f, 0.f};
    bool placedBefore = false;
    for (u32 i = 0; i < n; ++i)
    {
        CSceneMobil* mobil = m_LinkedMobils[i];
        const GmIso4* location = mobil->GetLocation(sector);
        const CPlugTree* tree = mobil->GetTree();
        if (location && tree)
        {
            // The mobil's box centre, taken from its tree space into the sector by its location
            // there.
            point.SetTransformed(tree->GetBBox().m_Center, *location);
            if (!placedBefore)
                for (u32 j = 0; j < i; ++j)
                    vertices[j].m_Position = point;
            placedBefore = true;
        }
        CPlugVertex& vertex = vertices[i];
        vertex.m_Position = point;
        vertex.m_Normal = GmVec3{0.1f, static_cast<f32>(i), 0.f};
        for (f32& c : vertex.m_Color)
            c = 1.f;
    }
    m_LineVisual->AddFlags(CPlugVisual::Flag_DynamicVerticesChanged);
    if (CPlugTree* tree = GetTree())
        tree->UpdateBBox(true);
}

// ---------------------------------------------------------------- constraint

void CSceneToyLeash::StepConstraint()
{
    const u32 n = m_LinkedMobils.GetCount();
    if (n < 2)
        return;
    CSceneSector* sector = GetSector();
    // The anchor is read with a null sector and is never moved; without its location, no mobil is
    // constrained.
    const GmIso4* anchor = m_LinkedMobils[0]->GetLocation(nullptr);
    if (!anchor)
        return;
    GmVec3 previous = anchor->m_Trans;
    for (u32 i = 1; i < n; ++i)
    {
        CSceneMobil* mobil = m_LinkedMobils[i];
        const GmIso4* current = mobil->GetLocation(sector);
        // A skipped mobil leaves previous unchanged, so the next mobil is measured from the last
        // placed one.
        if (!current)
            continue;
        const GmVec3 d = current->m_Trans - previous;
        const f32 c = d.GetLength();
        // Example with 4 and 8: with previous at the origin, a mobil at (10, 0, 0) goes to (8, 0,
        // 0), and a mobil on top of previous goes to (4, 0, 0).
        if (c < m_InterMinLength || c > m_InterMaxLength)
        {
            const GmVec3 dir = c < 0.00001f ? GmVec3{1.f, 0.f, 0.f} : GmVec3{d.x / c, d.y / c, d.z / c};
            const f32 length = c < m_InterMinLength ? m_InterMinLength : m_InterMaxLength;
            GmIso4 moved = *current;
            moved.m_Trans = previous + dir * length;
            mobil->SetLocation(moved, sector);
            CHmsItem* item = mobil->GetItem();
            GmVec3 v;
            item->GetLinearVelocity(v);
            // Example: v = (3, 2, 0) with dir (1, 0, 0) becomes (0, 1.98, 0).
            v = (v - dir * v.Dot(dir)) * 0.99f;
            item->SetLinearVelocity(v);
        }
        // Re-read after a move, so the next mobil is measured from where this one now is.
        if (const GmIso4* now = mobil->GetLocation(sector))
            previous = now->m_Trans;
    }
}
