/*
 * Implements one render pass: two blend factors, a culling mode and three counted shader-file
 * references, exposed as reflected members and archived in four chunk forms. Every setter ends by
 * telling the owning shader it is dirty. The vertex shader and its orthographic form are kept
 * paired: setting one fills the other when it is empty, and clearing either follows rules that
 * keep an ortho shader from standing alone. Each file's constant records are copied into the pass
 * when it is set, and the pixel ones again when that file reports a new version. Reading can then
 * overwrite the vertex copy with stored values.
 */
#include "plug/shader/PlugShaderPass.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmRecordBytes.h"
#include "plug/base/PlugFile.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderEnums.h"

#include <vector>

MW_REGISTER_CLASS(CPlugShaderPass, CPlug)

namespace
{
// Access flags shared by all six members; writes to them are handled by this class's VirtualSet.
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr const char* s_ModeNames[] = {"Default", "Inverse Culling"};
// Bytes per stored constant record; ArchiveConstants puts four floats at byte offsets 0, 4, 8 and
// 12 of each record.
constexpr u32 ConstantBytes = sizeof(SPlugShaderConstant);
} // namespace

struct CPlugShaderPass::SMwMembers
{
    using C = CPlugShaderPass;
    static inline CMwMemberInfoEnum BlendSrc =
        MwMemberEnum(Member_BlendSrc, "BlendSrc", MW_FIELD(C, m_SrcBlending), "BlendSrc", ByNod,
                     MwToolFlags_Default, "", g_GxBlendFactorNames);
    static inline CMwMemberInfoEnum BlendDst =
        MwMemberEnum(Member_BlendDst, "BlendDst", MW_FIELD(C, m_DstBlending), "BlendDst", ByNod,
                     MwToolFlags_Default, "", g_GxBlendFactorNames);
    static inline CMwMemberInfoEnum Mode = MwMemberEnum(Member_Mode, "Mode", MW_FIELD(C, m_Mode), "Mode",
                                                        ByNod, MwToolFlags_Default, "", s_ModeNames);
    static inline CMwMemberInfoClass VertexShader =
        MwMemberClass(Member_VertexShader, "VertexShader", MW_FIELD(C, m_VertexShader), "VertexShader", ByNod,
                      MwToolFlags_Default, &CPlugFile::s_MwClassInfo);
    static inline CMwMemberInfoClass VertexShaderOrtho =
        MwMemberClass(Member_VertexShaderOrtho, "VertexShaderOrtho", MW_FIELD(C, m_VertexShaderOrtho),
                      "VertexShaderOrtho", ByNod, MwToolFlags_Default, &CPlugFile::s_MwClassInfo);
    static inline CMwMemberInfoClass PixelShader =
        MwMemberClass(Member_PixelShader, "PixelShader", MW_FIELD(C, m_PixelShader), "PixelShader", ByNod,
                      MwToolFlags_Default, &CPlugFile::s_MwClassInfo);
    // Table order matches the Member_* ids, which count up from ClassId in the same order.
    static inline CMwMemberInfo* const Table[] = {&BlendSrc,     &BlendDst,          &Mode,
                                                  &VertexShader, &VertexShaderOrtho, &PixelShader};
};
MW_REGISTER_MEMBERS(CPlugShaderPass, CPlugShaderPass::SMwMembers::Table)

CPlugShaderPass::CPlugShaderPass()
    : m_Owner(nullptr), m_SrcBlending(GxBlend_One), m_DstBlending(GxBlend_Zero), m_Mode(Mode_Default),
      m_VertexShader(nullptr), m_VertexShaderOrtho(nullptr), m_PixelShader(nullptr)
{
}

CPlugShaderPass::~CPlugShaderPass()
{
    // Unregistered before the reference is released, so the file keeps no listener pointing at the
    // pass being destroyed.
    if (m_PixelShader)
        m_PixelShader->ListenerRemove(this);
    MwStoreRef(m_PixelShader, nullptr);
    MwStoreRef(m_VertexShaderOrtho, nullptr);
    MwStoreRef(m_VertexShader, nullptr);
}

void CPlugShaderPass::TellOwner()
{
    if (m_Owner)
        m_Owner->SetDirty(true, true);
}

// Replaces the whole array with the file's records; a count of 0 leaves it empty.
void CPlugShaderPass::CopyConstants(CExactArray<SPlugShaderConstant>& to, const CPlugFile* file)
{
    u32 count = 0;
    const SPlugShaderConstant* records = PlugShaderConstants(file, &count);
    to.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        to[i] = records[i];
}

void CPlugShaderPass::SetBlend(u32 src, u32 dst)
{
    m_SrcBlending = src;
    m_DstBlending = dst;
    TellOwner();
}

void CPlugShaderPass::ResetBlend()
{
    // One and Zero are the defaults also used by the constructor and the older chunk forms: the
    // source colour replaces the destination.
    SetBlend(GxBlend_One, GxBlend_Zero);
}

void CPlugShaderPass::SetMode(u32 mode)
{
    m_Mode = mode;
    TellOwner();
}

void CPlugShaderPass::SetVertexShader(CPlugFile* vsh)
{
    // Clearing the main shader while a distinct ortho shader is set promotes the ortho one
    // instead. Example: main A, ortho B; SetVertexShader(null) ends with main B and ortho B, and
    // the constants are copied from B.
    if (!vsh && m_VertexShaderOrtho != m_VertexShader)
        vsh = m_VertexShaderOrtho;
    MwStoreRef(m_VertexShader, vsh);
    if (vsh)
    {
        // The owner's vertex input flags are refreshed only when a file is set, not when the slot
        // is cleared.
        if (m_Owner)
            m_Owner->UpdateVertexInputFlags();
        CopyConstants(m_VertexShaderConstants, vsh);
        // An empty ortho slot takes the same file, so both slots then hold it.
        if (!m_VertexShaderOrtho)
            SetVertexShaderOrtho(vsh);
    }
    else
    {
        m_VertexShaderConstants.SetCount(0);
        // Here the old ortho was either null or the old main shader, since a distinct one was
        // promoted above. SetVertexShaderOrtho(null) then finds the main slot empty and simply
        // stores null.
        if (m_VertexShaderOrtho)
            SetVertexShaderOrtho(nullptr);
    }
    TellOwner();
}

void CPlugShaderPass::SetVertexShaderOrtho(CPlugFile* vsh)
{
    // Setting an ortho shader with no main one makes it the main one too. SetVertexShader may call
    // back here once with the same file, but the main slot is already filled by then, so the calls
    // do not loop.
    if (vsh && !m_VertexShader)
        SetVertexShader(vsh);
    // Clearing the ortho slot clears both slots if ortho was the main shader itself; otherwise the
    // ortho slot falls back to the main shader. Example: main A, ortho B; clearing ortho gives A
    // and A.
    if (!vsh && m_VertexShader)
    {
        if (m_VertexShaderOrtho == m_VertexShader)
        {
            SetVertexShader(nullptr);
            return;
        }
        vsh = m_VertexShader;
    }
    MwStoreRef(m_VertexShaderOrtho, vsh);
    TellOwner();
}

void CPlugShaderPass::SetPixelShader(CPlugFile* psh)
{
    if (psh)
        psh->ListenerAdd(this);
    if (m_PixelShader)
        m_PixelShader->ListenerRemove(this);
    MwStoreRef(m_PixelShader, psh);
    TellOwner();
    if (psh)
    {
        // The compile step runs before the copy, so the constants come from the file as it stands
        // after it.
        PlugPshCompileIfNeeded(psh);
        CopyConstants(m_PixelShaderConstants, psh);
    }
    else
        m_PixelShaderConstants.SetCount(0);
}

void CPlugShaderPass::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    // A version report refreshes the pixel constants from the held pixel shader; every notice then
    // goes on to the base class.
    if (memberId && *memberId == PshVersionMemberId && m_PixelShader)
        CopyConstants(m_PixelShaderConstants, m_PixelShader);
    CPlug::OnNodChanged(memberId, sender, value);
}

// ---------------------------------------------------------------------------
u32 CPlugShaderPass::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // The three file members take a node pointer as their value, or a longer path that is passed
    // on to the held file.
    if (id == Member_VertexShader || id == Member_VertexShaderOrtho || id == Member_PixelShader)
    {
        CPlugFile* held = id == Member_VertexShader        ? m_VertexShader
                          : id == Member_VertexShaderOrtho ? m_VertexShaderOrtho
                                                           : m_PixelShader;
        path->Pop(nullptr);
        // The path goes past the member, so the write is aimed at a member of the held file; with
        // no file held it fails with NullOrRange.
        if (path->HasCurrent())
            return held ? held->ParamSet(path, value) : MwParam_NullOrRange;
        const SPlugShaderFileAccess& access = GetPlugShaderFileAccess();
        const u32 classId = id == Member_PixelShader ? access.m_PshClassId : access.m_VshClassId;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // Null is accepted and clears the slot; a node of the wrong file class is refused with
        // NotFound before anything changes.
        if (nod && !nod->IsKindOf(classId))
            return MwParam_NotFound;
        CPlugFile* file = static_cast<CPlugFile*>(nod);
        if (id == Member_VertexShader)
            SetVertexShader(file);
        else if (id == Member_VertexShaderOrtho)
            SetVertexShaderOrtho(file);
        else
            SetPixelShader(file);
        return MwParam_Ok;
    }
    u32 v;
    switch (id)
    {
    case Member_BlendSrc:
    case Member_BlendDst:
    case Member_Mode:
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        break;
    default:
        return CPlug::VirtualSet(path, value);
    }
    // A blend member changes one factor and keeps the other, going through SetBlend so the owner
    // is told.
    if (id == Member_BlendSrc)
        SetBlend(v, m_DstBlending);
    else if (id == Member_BlendDst)
        SetBlend(m_SrcBlending, v);
    else
        SetMode(v);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// The block follows when a vertex shader was stored (whether or not its file
// could be loaded): stored records replace the file's only when their count
// matches; otherwise they are read and dropped.
void CPlugShaderPass::ArchiveConstants(CClassicArchive& ar, bool vshStored)
{
    // With no vertex shader stored there is no block at all, so reader and writer must agree on
    // vshStored.
    if (!vshStored)
        return;
    // When writing this is the pass's own record count; when reading it is replaced by the stored
    // count.
    u32 count = m_VertexShaderConstants.GetCount();
    ar.ArchiveNat32(&count);
    PlugCheckCount(ar, count, ConstantBytes);
    // Example: value k = 3 of record 2 sits at byte 2 * ConstantBytes + 12.
    std::vector<u8> bytes(static_cast<size_t>(count) * ConstantBytes);
    if (ar.IsWriting())
        for (u32 i = 0; i < count; ++i)
            for (u32 k = 0; k < 4; ++k)
                GmStoreF32(&bytes[static_cast<size_t>(i) * ConstantBytes + 4 * k],
                           m_VertexShaderConstants[i].m_Values[k]);
    // One call both writes the buffer and fills it when reading, so the block is consumed even
    // when its count does not match.
    ar.ArchiveData(bytes.data(), static_cast<u32>(bytes.size()));
    // A stored count that differs from the count copied from the file, say 8 stored against 6 in
    // the file, leaves the file's values in place.
    if (ar.IsWriting() || count != m_VertexShaderConstants.GetCount())
        return;
    for (u32 i = 0; i < count; ++i)
        for (u32 k = 0; k < 4; ++k)
            m_VertexShaderConstants[i].m_Values[k] =
                GmLoadF32(&bytes[static_cast<size_t>(i) * ConstantBytes + 4 * k]);
}

u32 CPlugShaderPass::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunk forms: ClassId has the references only; +1 adds the ortho reference; +2 adds the blend
    // factors; +3 adds the mode. Only +3 is written.
    if (chunkId < ClassId || chunkId > ClassId + 3)
        return CPlug::ArchiveChunk(ar, chunkId);
    const bool writing = ar.IsWriting();
    const bool hasBlend = chunkId >= ClassId + 2;
    const bool hasOrtho = chunkId >= ClassId + 1;
    if (hasBlend)
    {
        ar.ArchiveNat32(&m_SrcBlending);
        ar.ArchiveNat32(&m_DstBlending);
    }
    if (chunkId == ClassId + 3)
        ar.ArchiveNat32(&m_Mode);
    // When reading, fields the older forms lack get their defaults. Each field is then passed
    // through PlugEnumInRange with its enum count and its default value.
    if (!writing)
    {
        if (!hasBlend)
        {
            m_SrcBlending = GxBlend_One;
            m_DstBlending = GxBlend_Zero;
        }
        if (chunkId != ClassId + 3)
            m_Mode = Mode_Default;
        m_SrcBlending = PlugEnumInRange(m_SrcBlending, GxBlend_Count, GxBlend_One);
        m_DstBlending = PlugEnumInRange(m_DstBlending, GxBlend_Count, GxBlend_Zero);
        m_Mode = PlugEnumInRange(m_Mode, Mode_Count, Mode_Default);
    }

    const SPlugShaderFileAccess& access = GetPlugShaderFileAccess();
    // The references go through locals, so when reading the members change only through the
    // setters below, which keep the pairing, the listening and the constant copies.
    CMwNod* vsh = m_VertexShader;
    CMwNod* ortho = m_VertexShaderOrtho;
    CMwNod* psh = m_PixelShader;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, vsh, access.m_VshClassId);
    bool vshStored = writing ? m_VertexShader != nullptr : ar.WasLastNodRefStored();
    if (hasOrtho)
    {
        CSystemNodArchive::ArchiveNodRefOfClass(ar, ortho, access.m_VshClassId);
        // When reading, a stored ortho reference also announces the constant block.
        if (!writing)
            vshStored = vshStored || ar.WasLastNodRefStored();
    }
    CSystemNodArchive::ArchiveNodRefOfClass(ar, psh, access.m_PshClassId);
    if (!writing)
    {
        // Main comes before ortho: SetVertexShader fills an empty ortho slot with the main file,
        // and the ortho call then replaces it with the stored one. For forms without the ortho
        // reference, the slot stays as SetVertexShader left it.
        SetVertexShader(static_cast<CPlugFile*>(vsh));
        if (hasOrtho)
            SetVertexShaderOrtho(static_cast<CPlugFile*>(ortho));
        SetPixelShader(static_cast<CPlugFile*>(psh));
    }
    // Constants come last so they can overwrite the records that SetVertexShader just copied from
    // the file.
    ArchiveConstants(ar, vshStored);
    return 0;
}
