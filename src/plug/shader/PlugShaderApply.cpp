/*
 * Implements the multi-texture apply shader. Its state is a pair of blend factors, an alpha-test
 * bit and reference packed into m_ApplyFlags, and a list of owned CPlugBitmapApply entries. The
 * generic map interface (GetMap, SetMap, FindMap and the rest) reads and edits that list. The Add
 * and Remove methods keep it current and mark the shader dirty, and removals also re-run
 * UpdateTexCoordIndexes. Blend edits go through SetBlend into UpdateTranslucency. The reflected
 * members send writes through VirtualSet and computed reads through VirtualGet, and ArchiveChunk
 * loads or saves the factors, the list and, in the newer chunk, the flags word.
 */
#include "plug/shader/PlugShaderApply.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShaderFiles.h"
#include "plug/shader/PlugShaderPass.h"

#include <cstdio>

MW_REGISTER_CLASS(CPlugShaderApply, CPlugShaderGeneric)

namespace
{
// Field-backed members: reads go straight to the field, writes go through VirtualSet.
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// Members with no field: both reads and writes go through VirtualGet and VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Largest alpha reference; it fills the 8 bits of AlphaRefMask.
constexpr u32 MaxAlphaRef = 255;
// Number of pixel-shader stages per pass that GetMapName scans for names.
constexpr u32 PshStageCount = 4;
} // namespace

// Reflection table. Its ids run consecutively from Member_BlendSrc to Member_AlphaRef, which
// VirtualSet relies on.
struct CPlugShaderApply::SMwMembers
{
    using C = CPlugShaderApply;
    // Shown as an enum using g_GxBlendFactorNames, so value 5 appears as "1-SrcAlpha".
    static inline CMwMemberInfoEnum BlendSrc =
        MwMemberEnum(Member_BlendSrc, "BlendSrc", MW_FIELD(C, m_SrcBlending), "BlendSrc", ByNod,
                     MwToolFlags_Default, "", g_GxBlendFactorNames);
    static inline CMwMemberInfoEnum BlendDst =
        MwMemberEnum(Member_BlendDst, "BlendDst", MW_FIELD(C, m_DstBlending), "BlendDst", ByNod,
                     MwToolFlags_Default, "", g_GxBlendFactorNames);
    // Has no field; the value is bit 0 of m_ApplyFlags.
    static inline CMwMemberInfo TestAlpha =
        MwMemberValue(EMwType_Bool, Member_TestAlpha, "TestAlpha", MW_NO_FIELD, "TestAlpha", Computed);
    // Has no field; the value is bits 1 to 8 of m_ApplyFlags.
    static inline CMwMemberInfo AlphaRef =
        MwMemberValue(EMwType_Natural, Member_AlphaRef, "AlphaRef", MW_NO_FIELD, "AlphaRef", Computed);
    static inline CMwMemberInfo* const Table[] = {&BlendSrc, &BlendDst, &TestAlpha, &AlphaRef};
};
MW_REGISTER_MEMBERS(CPlugShaderApply, CPlugShaderApply::SMwMembers::Table)

CPlugShaderApply::CPlugShaderApply()
    : m_SrcBlending(GxBlend_One), m_DstBlending(GxBlend_Zero), m_ApplyFlags(0)
{
}

// Each apply holds one owned reference, dropped here before the list is emptied.
CPlugShaderApply::~CPlugShaderApply()
{
    for (CPlugBitmapApply*& apply : m_BitmapApplys)
        DropOwned(apply);
    m_BitmapApplys.SetCount(0);
}

// ---------------------------------------------------------------------------
u32 CPlugShaderApply::IsApplyShader() const
{
    // Always 1, marking this shader as the apply kind.
    return 1;
}

u32 CPlugShaderApply::GetMapCount() const
{
    return m_BitmapApplys.GetCount();
}

// Every apply in the list counts as used, so this matches GetMapCount.
u32 CPlugShaderApply::GetUsedMapCount() const
{
    return m_BitmapApplys.GetCount();
}

// The name comes from the pixel shaders' stage names when pass 0 has a pixel shader, and falls
// back to "Apply N" otherwise. If index is past the last named stage, out is left unchanged.
void CPlugShaderApply::GetMapName(u32 index, CFastString& out) const
{
    if (GetPassCount() == 0 || !GetPass(0) || !GetPass(0)->GetPixelShader())
    {
        // 32 bytes hold "Apply " plus the ten digits of the largest u32.
        char text[32];
        std::snprintf(text, sizeof(text), "Apply %u", index);
        out.Set(text);
        return;
    }
    u32 named = 0;
    for (u32 p = 0; p < GetPassCount(); ++p)
    {
        const CPlugShaderPass* pass = GetPass(p);
        // A null pass is skipped. A pass with no pixel shader gets "" from PlugPshStageName for
        // each stage, so it adds no names.
        for (u32 stage = 0; pass && stage < PshStageCount; ++stage)
        {
            const char* name = PlugPshStageName(pass->GetPixelShader(), stage);
            // Unnamed stages take no index, so stage names "Base", "", "Detail" give index 1 the
            // name "Detail".
            if (!*name)
                continue;
            // The count is compared before it is incremented, so the first named stage answers
            // index 0.
            if (named++ == index)
            {
                out.Set(name);
                return;
            }
        }
    }
}

CPlugBitmapAddress* CPlugShaderApply::GetMap(u32 index) const
{
    return index < m_BitmapApplys.GetCount() ? m_BitmapApplys[index] : nullptr;
}

// An index at or past the end always appends, so index 7 on a two-entry list adds entry 2. A null
// address there does nothing. Inside the range, an address is copied into the existing apply and
// null removes that apply.
void CPlugShaderApply::SetMap(u32 index, CPlugBitmapAddress* address)
{
    if (index >= m_BitmapApplys.GetCount())
    {
        if (!address)
            return;
        const bool isApply = address->IsKindOf(CPlugBitmapApply::ClassId);
        // A plain bitmap address has no texture op of its own, so Modulate is used for it.
        const u32 op = isApply ? static_cast<CPlugBitmapApply*>(address)->GetTextureOp() : GxTexOp_Modulate;
        CPlugBitmapApply* apply = AddBitmapApply(address->GetBitmap(), op, address->GetTexCoordIndex());
        // Copies the rest of the source settings over the new apply's defaults.
        apply->CopyFrom(address);
    }
    else if (address)
        m_BitmapApplys[index]->CopyFrom(address);
    else
        RemoveBitmapApply(index);
    SetDirty(true, true);
}

void CPlugShaderApply::ClearMaps()
{
    RemoveAllBitmapApplys();
}

u32 CPlugShaderApply::GetBitmapAddressCount() const
{
    return m_BitmapApplys.GetCount();
}

CPlugBitmapAddress* CPlugShaderApply::GetBitmapAddress(u32 index) const
{
    return GetMap(index);
}

// Matching is by pointer identity; a null address always gives -1.
s32 CPlugShaderApply::FindMap(const CPlugBitmapAddress* address) const
{
    for (u32 i = 0; i < m_BitmapApplys.GetCount(); ++i)
        if (address && m_BitmapApplys[i] == address)
            return static_cast<s32>(i);
    return -1;
}

CPlugBitmapAddress* CPlugShaderApply::GetSlotBitmapAddress(u32 index) const
{
    return GetMap(index);
}

// With InvSrcAlpha as destination, the shader counts as opaque only when the first apply's bitmap
// has one-bit alpha. Otherwise every pair except One/Zero is translucent; for example,
// SrcAlpha/One is translucent.
void CPlugShaderApply::UpdateTranslucency()
{
    bool translucent;
    if (m_DstBlending == GxBlend_InvSrcAlpha)
    {
        const CPlugBitmapApply* first = m_BitmapApplys.GetCount() ? m_BitmapApplys[0] : nullptr;
        translucent = !(first && first->GetBitmap() && first->GetBitmap()->IsOneBitAlpha());
    }
    else
        translucent = !(m_SrcBlending == GxBlend_One && m_DstBlending == GxBlend_Zero);
    SetTranslucentBlended(translucent);
    CPlugShaderGeneric::UpdateTranslucency();
}

void CPlugShaderApply::GetBlendFactors(u32& src, u32& dst) const
{
    src = m_SrcBlending;
    dst = m_DstBlending;
}

// ---------------------------------------------------------------------------
void CPlugShaderApply::SetBlend(u32 src, u32 dst)
{
    // An unchanged pair returns early, so it neither recomputes translucency nor marks the shader
    // dirty.
    if (src == m_SrcBlending && dst == m_DstBlending)
        return;
    m_SrcBlending = src;
    m_DstBlending = dst;
    UpdateTranslucency();
    SetDirty(true, true);
}

// Sets the flag to false directly, which matches the One/Zero result of UpdateTranslucency, and
// does not call the generic update.
void CPlugShaderApply::ResetBlend()
{
    SetTranslucentBlended(false);
    m_SrcBlending = GxBlend_One;
    m_DstBlending = GxBlend_Zero;
    SetDirty(true, true);
}

// Values above 255 clamp to 255. For example, ref 128 is stored as 128 << 1 = 0x100, with bit 0
// left alone. This does not mark the shader dirty; callers do.
void CPlugShaderApply::SetAlphaRef(u32 ref)
{
    ref = ref > MaxAlphaRef ? MaxAlphaRef : ref;
    m_ApplyFlags = (m_ApplyFlags & ~AlphaRefMask) | (ref << AlphaRefShift);
}

void CPlugShaderApply::SetAlphaTest(bool enable, u32 ref)
{
    m_ApplyFlags = enable ? (m_ApplyFlags | Flag_TestAlpha) : (m_ApplyFlags & ~Flag_TestAlpha);
    // The mask wraps rather than clamps, so ref 300 becomes 44 here, while VirtualSet would clamp
    // it to 255.
    SetAlphaRef(ref & 0xFFu);
    SetDirty(true, true);
}

CPlugBitmapApply* CPlugShaderApply::AppendNewApply()
{
    const u32 count = m_BitmapApplys.GetCount();
    m_BitmapApplys.SetCount(count + 1);
    // The grown slot is cleared so that MwStoreRef starts from an empty slot.
    m_BitmapApplys[count] = nullptr;
    MwStoreRef(m_BitmapApplys[count], new CPlugBitmapApply);
    // Links the apply back to this shader as its owner.
    m_BitmapApplys[count]->SetOwnerShader(this);
    return m_BitmapApplys[count];
}

CPlugBitmapApply* CPlugShaderApply::AddBitmapApply(CPlugBitmap* bitmap, u32 textureOp, s32 texCoordIndex)
{
    SetDirty(true, true);
    // Grows the shader's coordinate sets to cover the index, so index 2 with one set raises the
    // count to 3. An index of -1 uses no set and is skipped.
    if (texCoordIndex != -1 && texCoordIndex >= static_cast<s32>(GetTexCoordCount()))
        SetTexCoordCount(static_cast<u32>(texCoordIndex + 1));
    CPlugBitmapApply* apply = AppendNewApply();
    apply->AttachWithOp(this, bitmap, texCoordIndex, textureOp);
    return apply;
}

CPlugBitmapApply* CPlugShaderApply::AddBitmapApplyFrom(CPlugBitmapAddress* address, u32 textureOp)
{
    SetDirty(true, true);
    CPlugBitmapApply* apply = AppendNewApply();
    if (address)
        apply->CopyFrom(address);
    // The given op overrides whatever op CopyFrom brought along; a null address leaves a default
    // apply with only the op set.
    apply->SetTextureOp(textureOp);
    return apply;
}

CPlugBitmapApply* CPlugShaderApply::AddBitmapApplyCopy(CPlugBitmapApply* other)
{
    SetDirty(true, true);
    CPlugBitmapApply* apply = AppendNewApply();
    if (other)
        apply->CopyFrom(other);
    return apply;
}

void CPlugShaderApply::RemoveBitmapApply(u32 index)
{
    if (index >= m_BitmapApplys.GetCount())
        return;
    DropOwned(m_BitmapApplys[index]);
    // The reference is dropped before the slot is removed, and later entries shift down by one.
    m_BitmapApplys.RemoveRange(index, 1);
    SetDirty(true, true);
    // Entries after index have moved, so the coordinate indexes are recomputed.
    UpdateTexCoordIndexes();
}

void CPlugShaderApply::RemoveBitmapApplyOfBitmap(CPlugBitmap* bitmap)
{
    // Only the first apply using the bitmap is removed, and a null bitmap matches an apply that
    // has none.
    for (u32 i = 0; i < m_BitmapApplys.GetCount(); ++i)
        if (m_BitmapApplys[i] && m_BitmapApplys[i]->GetBitmap() == bitmap)
        {
            RemoveBitmapApply(i);
            return;
        }
}

void CPlugShaderApply::RemoveAllBitmapApplys()
{
    for (CPlugBitmapApply*& apply : m_BitmapApplys)
        DropOwned(apply);
    m_BitmapApplys.SetCount(0);
    SetDirty(true, true);
    UpdateTexCoordIndexes();
}

// ---------------------------------------------------------------------------
u32 CPlugShaderApply::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // BlendSrc and BlendDst have no VirtualGet flag and are read from their fields, so only the
    // computed members are answered here.
    switch (MwCurrentMemberId(path))
    {
    case Member_TestAlpha:
        return MwAnswerValue<u32>(path, out, GetTestAlpha() ? 1u : 0u);
    case Member_AlphaRef:
        return MwAnswerValue<u32>(path, out, GetAlphaRef());
    default:
        return CPlugShaderGeneric::VirtualGet(path, out);
    }
}

u32 CPlugShaderApply::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Ids outside the consecutive block BlendSrc to AlphaRef belong to the base class.
    if (id < Member_BlendSrc || id > Member_AlphaRef)
        return CPlugShaderGeneric::VirtualSet(path, value);
    u32 v;
    // A missing value or one that cannot be read as u32 is refused before any change is made.
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    switch (id)
    {
    case Member_BlendSrc:
        // SetBlend handles its own translucency and dirty flag, so this returns directly.
        SetBlend(v, m_DstBlending);
        return MwParam_Ok;
    case Member_BlendDst:
        SetBlend(m_SrcBlending, v);
        return MwParam_Ok;
    case Member_TestAlpha:
        m_ApplyFlags = v ? (m_ApplyFlags | Flag_TestAlpha) : (m_ApplyFlags & ~Flag_TestAlpha);
        break;
    // The only id left is AlphaRef; SetAlphaRef clamps it to 255.
    default:
        SetAlphaRef(v);
        break;
    }
    SetDirty(true, true);
    return MwParam_Ok;
}

u32 CPlugShaderApply::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The header's chunk list makes ClassId read-only and ClassId + 1 read-write, so saves always
    // use the newer chunk.
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CPlugShaderGeneric::ArchiveChunk(ar, chunkId);
    const bool writing = ar.IsWriting();
    ar.ArchiveNat32(&m_SrcBlending);
    ar.ArchiveNat32(&m_DstBlending);
    u32 count = m_BitmapApplys.GetCount();
    // The order is source factor, destination factor, count, the apply references, then the flags
    // word in the newer chunk only.
    ar.ArchiveNat32(&count);
    if (writing)
    {
        for (CPlugBitmapApply* apply : m_BitmapApplys)
        {
            CMwNod* nod = apply;
            ar.ArchiveNodRef(nod);
        }
    }
    else
    {
        // A loaded factor of 11 or more falls back to the defaults One and Zero.
        m_SrcBlending = PlugEnumInRange(m_SrcBlending, GxBlend_Count, GxBlend_One);
        m_DstBlending = PlugEnumInRange(m_DstBlending, GxBlend_Count, GxBlend_Zero);
        PlugCheckCount(ar, count, 4);
        // Applies already held are released before the list is rebuilt from the file.
        for (CPlugBitmapApply*& apply : m_BitmapApplys)
            DropOwned(apply);
        m_BitmapApplys.SetCount(count);
        // All slots are cleared so that each MwStoreRef starts from an empty slot.
        for (CPlugBitmapApply*& apply : m_BitmapApplys)
            apply = nullptr;
        u32 kept = 0;
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = nullptr;
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBitmapApply::ClassId);
            CPlugBitmapApply* apply = static_cast<CPlugBitmapApply*>(nod);
            // Held counted: the load's reference goes with the load.
            CSystemNodArchive::DropReadNod(ar, apply);
            // References that AdoptOwned refuses are skipped. kept then compacts the list, and the
            // SetCount after the loop trims the unused tail.
            if (AdoptOwned(apply))
                MwStoreRef(m_BitmapApplys[kept++], apply);
        }
        m_BitmapApplys.SetCount(kept);
    }
    // Loading the older chunk leaves m_ApplyFlags at its current value.
    if (chunkId == ClassId + 1)
        GxArchiveRawWord(ar, m_ApplyFlags);
    return 0;
}
