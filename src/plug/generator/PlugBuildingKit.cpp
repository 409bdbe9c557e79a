/*
 * Keeps a kit's building patterns in m_Patterns alongside a 127-slot open-addressing table that
 * maps each pattern's serial to its current index, and exposes the kit to the member system and to
 * archives. The pattern list and the table change together in AddPattern, RemovePatternBySerial
 * and ReadKit, and each keeps every used entry pointing at an index below the pattern count.
 * AddPattern and SetKitIndex stamp each pattern's id from its serial and the kit index.
 * VirtualGet, VirtualSet, VirtualAdd and VirtualSub route a member path either to the kit's own
 * fields or down to one element's members. ArchiveChunk handles only Chunk_Kit, writing through
 * ArchiveKit and reading through ReadKit, which checks everything before the kit takes any of it.
 */
#include "plug/generator/PlugBuildingKit.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberSteps.h"
#include "foundation/param/MwParam.h"
#include "plug/generator/PlugBuildingPattern.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <unordered_set>

MW_REGISTER_CLASS(CPlugBuildingKit, CPlug)

static_assert(sizeof(CMwNodRef<CPlugBuildingPattern>) == sizeof(CMwNod*),
              "Patterns is reflected as a buffer of nodes");

namespace
{
// Access masks for the member table: plain members are read and written directly, computed ones
// also go through VirtualGet and VirtualSet, lists add VirtualAdd and VirtualSub, and read-only
// ones are answered only by VirtualGet.
constexpr u32 KitPlain = MwAccess_Read | MwAccess_Write;
constexpr u32 KitComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 KitList = KitComputed | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub;
constexpr u32 KitReadOnly = MwAccess_Read | MwAccess_VirtualGet;
// Bytes per node reference, passed to PlugCheckCount with each count read from an archive.
constexpr u32 NodRefBytes = 4;

// A pattern's id in the building: the serial ORed with the kit index shifted up 16 bits, plus one.
// Serial 5 in kit 2 gives (5 | 131072) + 1 = 131078; with the default kit index -1, every bit from
// 16 up is set.
u32 PatternIdOf(u32 serial, s32 kitIndex)
{
    return (serial | (u32(kitIndex) << 16)) + 1;
}

// Treats a member value as a node pointer and answers it only when it is a T or derives from one.
// Null and nodes of other classes both give nullptr, so callers test the raw value first to tell a
// cleared reference from a wrong class.
template <class T>
T* AsNodOfClass(const void* value)
{
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    return nod && nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
}
} // namespace

// Declares texture-corner member N with no field and computed access, so VirtualGet and VirtualSet
// map it to m_TexCorners[N] by its offset from Member_DefaultShaderTex0u.
#define KIT_TEX_MEMBER(N, Name, Label) \
    static inline CMwMemberInfo Name = \
        MwMemberValue(EMwType_Real, Member_DefaultShaderTex0u + N, #Name, MW_NO_FIELD, Label, KitComputed);

// Patterns and AvailableShaders are node buffers with no direct field, so every access to them
// passes through the virtual handlers below.
struct CPlugBuildingKit::SMwMembers
{
    using C = CPlugBuildingKit;
    static inline CMwMemberInfoContainer Patterns =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Patterns, "Patterns",
                          MW_NO_FIELD, "Patterns", KitList, MwToolFlags_Default,
                          MwAccess_Read | MwAccess_Write, "Pattern", &CPlugBuildingPattern::s_MwClassInfo);
    static inline CMwMemberInfoContainer AvailableShaders =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_AvailableShaders,
                          "AvailableShaders", MW_NO_FIELD, "Available shaders", KitList, MwToolFlags_Default,
                          MwAccess_Read | MwAccess_Write, "Shader", &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass DefaultShader =
        MwMemberClass(Member_DefaultShader, "DefaultShader", MW_NO_FIELD, "Default Shader", KitComputed,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    // DefaultMaterial is read directly but written through VirtualSet, so SetDefaultMaterial can
    // ignore codes of MaterialCount and above.
    static inline CMwMemberInfo DefaultMaterial = MwMemberValue(
        EMwType_Natural, Member_DefaultMaterial, "DefaultMaterial", MW_FIELD(C, m_DefaultMaterial),
        "Default material", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo DefaultSmooth =
        MwMemberValue(EMwType_Real, Member_DefaultSmooth, "DefaultSmooth", MW_FIELD(C, m_DefaultSmooth),
                      "Default Smooth", KitPlain);
    KIT_TEX_MEMBER(0, DefaultShaderTex0u, "tex[0].u")
    KIT_TEX_MEMBER(1, DefaultShaderTex0v, "tex[0].v")
    KIT_TEX_MEMBER(2, DefaultShaderTex1u, "tex[1].u")
    KIT_TEX_MEMBER(3, DefaultShaderTex1v, "tex[1].v")
    KIT_TEX_MEMBER(4, DefaultShaderTex2u, "tex[2].u")
    KIT_TEX_MEMBER(5, DefaultShaderTex2v, "tex[2].v")
    KIT_TEX_MEMBER(6, DefaultShaderTex3u, "tex[3].u")
    KIT_TEX_MEMBER(7, DefaultShaderTex3v, "tex[3].v")
    static inline CMwMemberInfo UnitWidth =
        MwMemberValue(EMwType_Integer, Member_UnitWidth, "UnitWidth", MW_NO_FIELD, "Unit Width", KitReadOnly);
    static inline CMwMemberInfo UnitHeight = MwMemberValue(EMwType_Integer, Member_UnitHeight, "UnitHeight",
                                                           MW_NO_FIELD, "Unit Height", KitReadOnly);
    static inline CMwMemberInfo IsPark =
        MwMemberValue(EMwType_Bool, Member_IsPark, "IsPark", MW_FIELD(C, m_IsPark), "Is a park?", KitPlain);
    // The member description bounds DisplacementAmplitude to 0 through 1.
    static inline CMwMemberInfoRealRange DisplacementAmplitude = MwMemberRealRange(
        Member_DisplacementAmplitude, "DisplacementAmplitude", MW_FIELD(C, m_DisplacementAmplitude),
        "Displacement amplitude", KitPlain, MwToolFlags_Default, 0.f, 1.f);
    static inline CMwMemberInfo VertexCount = MwMemberValue(
        EMwType_Integer, Member_VertexCount, "VertexCount", MW_NO_FIELD, "Vertex Count", KitReadOnly);
    static inline CMwMemberInfo* const Table[] = {&Patterns,
                                                  &AvailableShaders,
                                                  &DefaultShader,
                                                  &DefaultMaterial,
                                                  &DefaultSmooth,
                                                  &DefaultShaderTex0u,
                                                  &DefaultShaderTex0v,
                                                  &DefaultShaderTex1u,
                                                  &DefaultShaderTex1v,
                                                  &DefaultShaderTex2u,
                                                  &DefaultShaderTex2v,
                                                  &DefaultShaderTex3u,
                                                  &DefaultShaderTex3v,
                                                  &UnitWidth,
                                                  &UnitHeight,
                                                  &IsPark,
                                                  &DisplacementAmplitude,
                                                  &VertexCount};
};
MW_REGISTER_MEMBERS(CPlugBuildingKit, CPlugBuildingKit::SMwMembers::Table)

#undef KIT_TEX_MEMBER

CPlugBuildingKit::CPlugBuildingKit() = default;

CPlugBuildingKit::~CPlugBuildingKit()
{
    // References are released explicitly: the default shader first, then both node buffers.
    m_DefaultShader.Reset();
    m_Patterns.Clear();
    m_AvailableShaders.Clear();
}

// ---------------------------------------------------------------------------
// Serial table

s32 CPlugBuildingKit::FindEntry(u32 serial) const
{
    // Linear probing starts at serial % 127, and an empty slot ends the run, meaning the serial is
    // absent. Serial 130 starts at slot 3; if slot 3 holds serial 3, slot 4 is tried next. At most
    // 127 slots are visited, so a full table without the serial also answers -1.
    u32 slot = serial % SerialTableSize;
    for (u32 n = 0; n < SerialTableSize; ++n)
    {
        const SSerialEntry& entry = m_SerialTable[slot];
        if (!entry.m_Used)
            return -1;
        if (entry.m_Serial == serial)
            return s32(slot);
        slot = (slot + 1) % SerialTableSize;
    }
    return -1;
}

bool CPlugBuildingKit::InsertEntry(u32 serial, u32 index)
{
    // Takes the first free slot from serial % 127 onward. Duplicates are not checked, so each
    // caller must insert a serial only once.
    u32 slot = serial % SerialTableSize;
    for (u32 n = 0; n < SerialTableSize; ++n)
    {
        SSerialEntry& entry = m_SerialTable[slot];
        if (!entry.m_Used)
        {
            entry = SSerialEntry{1, serial, index};
            return true;
        }
        slot = (slot + 1) % SerialTableSize;
    }
    return false;
}

void CPlugBuildingKit::FreeEntry(u32 slot)
{
    m_SerialTable[slot] = SSerialEntry{};
    // The entries after the freed one up to the next empty slot may have
    // been probed past it: each is inserted again so a lookup, which stops
    // at an empty slot, still reaches it.
    u32 next = (slot + 1) % SerialTableSize;
    for (u32 n = 0; n + 1 < SerialTableSize && m_SerialTable[next].m_Used; ++n)
    {
        const SSerialEntry moved = m_SerialTable[next];
        // Each moved entry is emptied before it is reinserted, so InsertEntry can put it back in
        // its own slot, in the freed one, or anywhere between them.
        m_SerialTable[next] = SSerialEntry{};
        InsertEntry(moved.m_Serial, moved.m_Index);
        next = (next + 1) % SerialTableSize;
    }
}

void CPlugBuildingKit::ClearTable()
{
    for (SSerialEntry& entry : m_SerialTable)
        entry = SSerialEntry{};
}

s32 CPlugBuildingKit::IndexOfSerial(u32 serial) const
{
    const s32 slot = FindEntry(serial);
    return slot < 0 ? -1 : s32(m_SerialTable[slot].m_Index);
}

s32 CPlugBuildingKit::SerialOfIndex(u32 index) const
{
    // The table is keyed by serial, so finding an index needs a full scan of all 127 slots.
    for (const SSerialEntry& entry : m_SerialTable)
        if (entry.m_Used && entry.m_Index == index)
            return s32(entry.m_Serial);
    return -1;
}

s32 CPlugBuildingKit::FindSerial(const CPlugBuildingPattern* pattern) const
{
    // Patterns are matched by pointer, and the matching index is then turned into a serial.
    for (u32 i = 0; i < m_Patterns.GetCount(); ++i)
        if (m_Patterns[i].Get() == pattern)
            return SerialOfIndex(i);
    return -1;
}

CPlugBuildingPattern* CPlugBuildingKit::GetPatternBySerial(u32 serial) const
{
    const s32 index = IndexOfSerial(serial);
    return index < 0 ? nullptr : GetPattern(u32(index));
}

// ---------------------------------------------------------------------------
// Patterns

void CPlugBuildingKit::GetUnitSize(s32& w, s32& h) const
{
    // Every pattern has the size of the first, because AddPattern refuses any other size once the
    // kit is not empty.
    w = h = 0;
    if (!m_Patterns.GetCount())
        return;
    m_Patterns[0]->GetUnitSize(w, h);
}

u32 CPlugBuildingKit::GetVertexCount() const
{
    u32 count = 0;
    // Patterns without a model, and models without a tree, add nothing to the count.
    for (const CMwNodRef<CPlugBuildingPattern>& pattern : m_Patterns)
        if (CPlugSolid* model = pattern->GetModel())
            if (CPlugTree* tree = model->GetTree())
                count += tree->CountVertices(false);
    return count;
}

void CPlugBuildingKit::LogRefusedPattern(s32 w, s32 h) const
{
    s32 kw = 0, kh = 0;
    GetUnitSize(kw, kh);
    LogLine.Clear();
    LogLine.AppendFormat("The pattern cannot be used for this kit: size (%d,%d) is <> from required size "
                         "(%d,%d) !\r\n",
                         w, h, kw, kh);
    LogFlush();
}

s32 CPlugBuildingKit::AddPattern(CPlugBuildingPattern* pattern)
{
    // Checks run in this order: null, unit size against the kit (skipped for an empty kit),
    // pattern already held, then capacity. Only a pattern that passes all four gets a new serial.
    if (!pattern)
        return Refused;
    s32 w = 0, h = 0;
    pattern->GetUnitSize(w, h);
    if (!IsEmpty())
    {
        s32 kw = 0, kh = 0;
        GetUnitSize(kw, kh);
        if (kw != w || kh != h)
        {
            LogRefusedPattern(w, h);
            return Refused;
        }
    }
    for (u32 i = 0; i < m_Patterns.GetCount(); ++i)
    {
        if (m_Patterns[i].Get() == pattern)
        {
            LogLine.Clear();
            LogLine.AppendFormat("This pattern is already in the kit (n\xC2\xB0 %u).\r\n", i);
            LogFlush();
            // A pattern already held answers its existing serial rather than Refused, and nothing
            // changes.
            return SerialOfIndex(i);
        }
    }
    if (m_Patterns.GetCount() >= MaxPatternCount)
    {
        LogLine.Clear();
        LogLine.AppendFormat("The kit is full: it holds %u patterns already.\r\n", MaxPatternCount);
        LogFlush();
        return Refused;
    }
    // Serials only grow. After serial 0 is removed from a kit holding 0 and 1, the next pattern
    // gets serial 2 at index 1, so a serial never names two different patterns over the kit's
    // life.
    const u32 serial = m_NextSerial++;
    const u32 index = m_Patterns.GetCount();
    m_Patterns.Add(CMwNodRef<CPlugBuildingPattern>(pattern));
    // The id uses the current m_KitIndex; SetKitIndex restamps every pattern if the index changes
    // later.
    pattern->SetId(PatternIdOf(serial, m_KitIndex));
    // The capacity check keeps the pattern count, and with it the number of used entries, below
    // 127, so InsertEntry finds a free slot.
    InsertEntry(serial, index);
    return s32(serial);
}

void CPlugBuildingKit::RemovePatternBySerial(u32 serial)
{
    const s32 slot = FindEntry(serial);
    // Unknown serials are ignored.
    if (slot < 0)
        return;
    const u32 index = m_SerialTable[slot].m_Index;
    if (index < m_Patterns.GetCount())
        m_Patterns.RemoveAt(index);
    FreeEntry(u32(slot));
    // Later patterns shift down one index after the removal, so each entry above the removed index
    // is decremented. With serials 5, 6 and 7 at indices 0, 1 and 2, removing 6 leaves serial 7 at
    // index 1.
    for (SSerialEntry& entry : m_SerialTable)
        if (entry.m_Used && entry.m_Index > index)
            --entry.m_Index;
}

void CPlugBuildingKit::SetKitIndex(s32 index)
{
    m_KitIndex = index;
    // Restamps each pattern's id from its serial and the new index. A pattern without a table
    // entry keeps its old id.
    for (u32 i = 0; i < m_Patterns.GetCount(); ++i)
    {
        const s32 serial = SerialOfIndex(i);
        if (serial >= 0)
            m_Patterns[i]->SetId(PatternIdOf(u32(serial), index));
    }
}

void CPlugBuildingKit::SetDefaultShader(CPlugShader* shader)
{
    m_DefaultShader = shader;
}

void CPlugBuildingKit::SetDefaultMaterial(u32 material)
{
    // Codes of MaterialCount (16) and above leave the current material unchanged.
    if (material < MaterialCount)
        m_DefaultMaterial = material;
}

void CPlugBuildingKit::AddAvailableShader(CPlugShader* shader)
{
    m_AvailableShaders.Add(CMwNodRef<CPlugShader>(shader));
}

// ---------------------------------------------------------------------------
// Chunks

u32 CPlugBuildingKit::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunks ClassId through ClassId + 3 carry nothing for this class and are accepted without
    // reading. Every other chunk except Chunk_Kit goes to CPlug.
    if (chunkId >= ClassId && chunkId < Chunk_Kit)
        return 0;
    if (chunkId != Chunk_Kit)
        return CPlug::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
        ArchiveKit(ar);
    else
        ReadKit(ar);
    return 0;
}

void CPlugBuildingKit::ArchiveKit(CClassicArchive& ar)
{
    // ReadKit reads these fields back in this same order, so any field added here needs its read
    // at the same position there.
    u32 version = ChunkVersion;
    u32 count = m_Patterns.GetCount();
    ar.WriteNat32(&version);
    ar.WriteNat32(&count);
    for (const CMwNodRef<CPlugBuildingPattern>& pattern : m_Patterns)
    {
        CMwNod* nod = pattern.Get();
        ar.ArchiveNodRef(nod);
    }
    CMwNod* shader = m_DefaultShader.Get();
    ar.ArchiveNodRef(shader);
    ar.ArchiveReal(m_TexCorners, 8);
    ar.ArchiveBool(&m_IsPark);
    ar.ArchiveNat32(&m_NextSerial);
    // Pairs are written in slot order, not index order. ReadKit reads exactly count pairs in any
    // order and reinserts them, so the used slots must match the pattern count, and the slots may
    // differ after loading.
    for (SSerialEntry& entry : m_SerialTable)
    {
        if (!entry.m_Used)
            continue;
        ar.ArchiveNat32(&entry.m_Serial);
        ar.ArchiveNat32(&entry.m_Index);
    }
    ar.ArchiveNat32(&m_DefaultMaterial);
    ar.ArchiveReal(&m_DefaultSmooth);
    u32 shaderCount = m_AvailableShaders.GetCount();
    ar.WriteNat32(&shaderCount);
    for (const CMwNodRef<CPlugShader>& available : m_AvailableShaders)
    {
        CMwNod* nod = available.Get();
        ar.ArchiveNodRef(nod);
    }
}

void CPlugBuildingKit::ReadKit(CClassicArchive& ar)
{
    // Any failure throws before a member of the kit changes. Everything is read into locals and
    // taken only at the end, so a bad archive leaves the kit as it was.
    auto fail = [](const char* what) { throw CClassicBufferException(0, CFastString(what)); };
    u32 version = 0;
    u32 count = 0;
    ar.ReadNat32(&version);
    ar.ReadNat32(&count);
    // More patterns than slots could not all get table entries.
    if (count > MaxPatternCount)
        fail("building kit: more patterns than the serial table holds");
    PlugCheckCount(ar, count, NodRefBytes);
    CFastBuffer<CMwNodRef<CPlugBuildingPattern>> patterns;
    patterns.Reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBuildingPattern::ClassId);
        // Each pattern reference must resolve to a node, and a null one fails the whole read. Null
        // shader references further down are kept.
        if (!nod)
            fail("building kit: a pattern is missing");
        patterns.Add(CMwNodRef<CPlugBuildingPattern>(static_cast<CPlugBuildingPattern*>(nod)));
    }
    CMwNod* shader = nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, shader, CPlugShader::ClassId);
    CMwNodRef<CPlugShader> defaultShader(static_cast<CPlugShader*>(shader));
    f32 corners[8] = {};
    ar.ArchiveReal(corners, 8);
    u32 park = 0;
    ar.ArchiveBool(&park);
    u32 nextSerial = 0;
    ar.ArchiveNat32(&nextSerial);
    // The pairs: each serial and each index once, every index below the count.
    SSerialEntry pairs[MaxPatternCount];
    std::unordered_set<u32> serials;
    bool indexSeen[MaxPatternCount] = {};
    u64 limit = nextSerial;
    for (u32 i = 0; i < count; ++i)
    {
        u32 pair[2] = {};
        ar.ArchiveNat32(pair, 2);
        // Each pair must have an index below count that was not seen before and a serial that was
        // not seen before. With count 2, pairs {4,1},{9,0} pass; {4,1},{4,0} fail on the repeated
        // serial, and {4,1},{9,1} fail on the repeated index.
        if (pair[1] >= count || indexSeen[pair[1]] || !serials.insert(pair[0]).second)
            fail("building kit: a bad serial table");
        indexSeen[pair[1]] = true;
        pairs[i] = SSerialEntry{1, pair[0], pair[1]};
        // limit ends as one above the largest serial read, or as the stored next serial if that is
        // larger, so new serials never collide with loaded ones. A stored next serial of 4 with
        // serials 0 and 7 gives 8.
        limit = std::max<u64>(limit, u64(pair[0]) + 1);
    }
    // A serial of 0xFFFFFFFF would need a next serial one past the u32 range. Computing in u64
    // lets that case be detected.
    if (limit > 0xFFFFFFFFu)
        fail("building kit: serials beyond their range");
    u32 material = 0;
    f32 smooth = 0.f;
    ar.ArchiveNat32(&material);
    ar.ArchiveReal(&smooth);
    u32 shaderCount = 0;
    ar.ReadNat32(&shaderCount);
    PlugCheckCount(ar, shaderCount, NodRefBytes);
    CFastBuffer<CMwNodRef<CPlugShader>> available;
    available.Reserve(shaderCount);
    for (u32 i = 0; i < shaderCount; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugShader::ClassId);
        available.Add(CMwNodRef<CPlugShader>(static_cast<CPlugShader*>(nod)));
    }

    // Everything read: the kit takes it.
    m_Patterns = patterns;
    m_DefaultShader = defaultShader;
    std::copy(corners, corners + 8, m_TexCorners);
    m_IsPark = park ? 1u : 0u;
    m_NextSerial = u32(limit);
    ClearTable();
    for (u32 i = 0; i < count; ++i)
        InsertEntry(pairs[i].m_Serial, pairs[i].m_Index);
    // An out-of-range material code is loaded as 0 rather than kept.
    m_DefaultMaterial = material < MaterialCount ? material : 0;
    m_DefaultSmooth = smooth;
    m_AvailableShaders = available;
    // Restamps every pattern's id from the loaded serials with the kit's current index.
    SetKitIndex(m_KitIndex);
}

// ---------------------------------------------------------------------------
// Members

u32 CPlugBuildingKit::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_Patterns:
    case Member_AvailableShaders:
    {
        // The container member is popped, and the container's param answers the rest of the path
        // over the matching buffer.
        const CMwMemberInfo* member = path->GetCurrentMember();
        path->Pop(nullptr);
        if (id == Member_Patterns)
            return member->m_Param->Get(&m_Patterns, path, out);
        return member->m_Param->Get(&m_AvailableShaders, path, out);
    }
    case Member_DefaultShader:
        // Reads give no value.
        return MwAnswerNod(path, out, nullptr);
    case Member_UnitWidth:
    case Member_UnitHeight:
    {
        s32 w = 0, h = 0;
        GetUnitSize(w, h);
        return MwAnswerValue<s32>(path, out, id == Member_UnitWidth ? w : h);
    }
    case Member_VertexCount:
        return MwAnswerValue<s32>(path, out, s32(GetVertexCount()));
    default:
        // The eight texture members have consecutive ids, so the offset from
        // Member_DefaultShaderTex0u indexes m_TexCorners; tex[1].v is offset 3.
        if (id >= Member_DefaultShaderTex0u && id <= Member_DefaultShaderTex3v)
            return MwAnswerValue<f32>(path, out, m_TexCorners[id - Member_DefaultShaderTex0u]);
        return CPlug::VirtualGet(path, out);
    }
}

u32 CPlugBuildingKit::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case Member_Patterns:
    case Member_AvailableShaders:
    {
        path->Pop(nullptr);
        u32 index = 0;
        // A write must name one element by index; a path ending at the container itself is
        // refused.
        if (path->PopIndex(&index) != MwParam_Ok)
            return MwParam_NullOrRange;
        // A whole pattern element cannot be replaced here, because a path ending at the element is
        // refused. Patterns therefore enter only through VirtualAdd and AddPattern.
        if (id == Member_Patterns)
        {
            // Through an element: that pattern's own member.
            CPlugBuildingPattern* pattern = GetPattern(index);
            return pattern && path->HasCurrent() ? pattern->ParamSet(path, value) : MwParam_NullOrRange;
        }
        if (index >= m_AvailableShaders.GetCount())
            return MwParam_NullOrRange;
        if (path->HasCurrent())
            return m_AvailableShaders[index] ? m_AvailableShaders[index]->ParamSet(path, value)
                                             : MwParam_NullOrRange;
        // A null value clears the slot. A non-null node of another class is refused, and the slot
        // keeps its shader.
        if (value && !AsNodOfClass<CPlugShader>(value))
            return MwParam_NullOrRange;
        m_AvailableShaders[index] = AsNodOfClass<CPlugShader>(value);
        return MwParam_Ok;
    }
    case Member_DefaultShader:
    {
        path->Pop(nullptr);
        // If more path remains, the write goes to the default shader's own member. Otherwise the
        // shader itself is replaced, and null is allowed.
        if (path->HasCurrent())
            return m_DefaultShader ? m_DefaultShader->ParamSet(path, value) : MwParam_NullOrRange;
        if (value && !AsNodOfClass<CPlugShader>(value))
            return MwParam_NullOrRange;
        m_DefaultShader = AsNodOfClass<CPlugShader>(value);
        return MwParam_Ok;
    }
    case Member_DefaultMaterial:
    {
        u32 material = 0;
        // An out-of-range code still answers Ok, but SetDefaultMaterial leaves the material
        // unchanged.
        if (!MwTakeValue(path, value, material))
            return MwParam_NullOrRange;
        SetDefaultMaterial(material);
        return MwParam_Ok;
    }
    default:
        if (id >= Member_DefaultShaderTex0u && id <= Member_DefaultShaderTex3v)
            return MwTakeValue(path, value, m_TexCorners[id - Member_DefaultShaderTex0u])
                       ? MwParam_Ok
                       : MwParam_NullOrRange;
        return CPlug::VirtualSet(path, value);
    }
}

u32 CPlugBuildingKit::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_Patterns && id != Member_AvailableShaders)
        return CPlug::VirtualAdd(path, value);
    path->Pop(nullptr);
    // A path ending at the container appends to it. A longer path names an element, and the add is
    // forwarded to that element.
    if (!path->HasCurrent())
    {
        if (id == Member_AvailableShaders)
        {
            if (value && !AsNodOfClass<CPlugShader>(value))
                return MwParam_NullOrRange;
            AddAvailableShader(AsNodOfClass<CPlugShader>(value));
            return MwParam_Ok;
        }
        // The kit takes its own copy of the pattern.
        CPlugBuildingPattern* given = AsNodOfClass<CPlugBuildingPattern>(value);
        if (!given)
            return MwParam_NullOrRange;
        CMwNod* copy = given;
        // DuplicateNod replaces copy with a new node. A failure, a null result or the same node
        // all refuse, so the given pattern itself is never added.
        if (!DuplicateNod(copy, false) || !copy || copy == given)
            return MwParam_NullOrRange;
        // held keeps a counted reference to the copy until the method returns, across the class
        // check and AddPattern.
        CMwNodRef<CMwNod> held(copy);
        if (!copy->IsKindOf(CPlugBuildingPattern::ClassId))
            return MwParam_NullOrRange;
        AddPattern(static_cast<CPlugBuildingPattern*>(copy));
        return MwParam_Ok;
    }
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok)
        return MwParam_NullOrRange;
    CMwNod* element = id == Member_Patterns ? static_cast<CMwNod*>(GetPattern(index))
                                            : static_cast<CMwNod*>(GetAvailableShader(index));
    return element ? element->ParamAdd(path, value) : MwParam_NullOrRange;
}

u32 CPlugBuildingKit::VirtualSub(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != Member_Patterns && id != Member_AvailableShaders)
        return CPlug::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    if (!path->HasCurrent())
    {
        // Available shaders leave by index; patterns only through the kit's
        // operations.
        if (id == Member_AvailableShaders && MwPopElementIndex(path, value, index) &&
            index < m_AvailableShaders.GetCount())
        {
            m_AvailableShaders.RemoveAt(index);
            return MwParam_Ok;
        }
        // For the pattern list, this path answers Ok and removes nothing.
        return id == Member_Patterns ? MwParam_Ok : MwParam_NullOrRange;
    }
    if (path->PopIndex(&index) != MwParam_Ok)
        return MwParam_NullOrRange;
    CMwNod* element = id == Member_Patterns ? static_cast<CMwNod*>(GetPattern(index))
                                            : static_cast<CMwNod*>(GetAvailableShader(index));
    if (!element)
        return MwParam_NullOrRange;
    // A path ending at the element answers Ok without change; only a deeper path reaches the
    // element's ParamSub.
    return path->HasCurrent() ? element->ParamSub(path, value) : MwParam_Ok;
}
