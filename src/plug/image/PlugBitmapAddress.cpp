/*
 * Binds a bitmap to a shader stage. It holds a counted reference to a CPlugBitmap and how it is
 * sampled: filtering, UV generation and projection, U and V addressing, mip bias, a
 * texture-coordinate set, optional Iso3 or Mat4 UV transforms and a list of keyed four-float fx
 * values. Setters that change what the owner shader renders call TellOwner before applying the
 * change, which marks that shader dirty; without an owner the values are only stored. The
 * reflection table exposes most fields directly but sends their writes through VirtualSet, so they
 * notify too. Chunks ClassId to ClassId+3 carry the bitmap reference, the index and transform
 * presence, the shared sampling tail and the fx values.
 */
#include "plug/image/PlugBitmapAddress.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmRecordBytes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugReflect.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderEnums.h"

#include <cstring>
#include <vector>

MW_REGISTER_CLASS(CPlugBitmapAddress, CPlug)

namespace
{
// Members kept in their own field whose writes still go through VirtualSet, so the matching setter
// notifies the owner shader.
constexpr u32 AddressByField = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
// Members with no field: VirtualGet answers them and VirtualSet applies them.
constexpr u32 AddressComputed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr const char* s_FilteringNames[] = {"Point", "Bilinear", "Trilinear", "Anisotropic"};
// One fx value on file is the u32 key, then four f32: 4 + 4 x 4 = 20 bytes.
constexpr u32 FxRecordBytes = 20;
} // namespace

struct CPlugBitmapAddress::SMwMembers
{
    using C = CPlugBitmapAddress;
    static inline CMwMemberInfoEnum WantedFiltering =
        MwMemberEnum(Member_WantedFiltering, "WantedFiltering", MW_FIELD(C, m_WantedFiltering), "Filtering",
                     AddressByField, MwToolFlags_Default, "", s_FilteringNames);
    static inline CMwMemberInfoEnum GenerateUV =
        MwMemberEnum(Member_GenerateUV, "GenerateUV", MW_FIELD(C, m_GenerateUV), "GenerateUV", AddressByField,
                     MwToolFlags_Default, "", g_GxUVGenerateNames);
    static inline CMwMemberInfoEnum TexAddressU =
        MwMemberEnum(Member_TexAddressU, "TexAddressU", MW_FIELD(C, m_TexAddressU), "AddressU",
                     AddressByField, MwToolFlags_Default, "", g_GxTexAddressNames);
    static inline CMwMemberInfoEnum TexAddressV =
        MwMemberEnum(Member_TexAddressV, "TexAddressV", MW_FIELD(C, m_TexAddressV), "AddressV",
                     AddressByField, MwToolFlags_Default, "", g_GxTexAddressNames);
    static inline CMwMemberInfo UVTransfoIso3 = MwMemberValue(
        EMwType_Bool, Member_UVTransfoIso3, "UVTransfoIso3", MW_NO_FIELD, "TransfoIso3", AddressComputed);
    static inline CMwMemberInfo UVTransfoMat4 = MwMemberValue(
        EMwType_Bool, Member_UVTransfoMat4, "UVTransfoMat4", MW_NO_FIELD, "TransfoMat4", AddressComputed);
    static inline CMwMemberInfo AreUVProjected =
        MwMemberValue(EMwType_Bool, Member_AreUVProjected, "AreUVProjected", MW_FIELD(C, m_AreUVProjected),
                      "ProjectUV", AddressByField);
    static inline CMwMemberInfo MipMapLoadBias =
        MwMemberValue(EMwType_Real, Member_MipMapLoadBias, "MipMapLoadBias", MW_FIELD(C, m_MipMapLodBias),
                      "MipMapBias", AddressByField);
    static inline CMwMemberInfoClass Bitmap =
        MwMemberClass(Member_Bitmap, "Bitmap", MW_FIELD(C, m_Bitmap), "Bitmap", AddressByField,
                      MwToolFlags_Default, &CPlugBitmap::s_MwClassInfo);
    static inline CMwMemberInfo TexCoordIndex =
        MwMemberValue(EMwType_Natural, Member_TexCoordIndex, "TexCoordIndex", MW_FIELD(C, m_TexCoordIndex),
                      "IndexUV", MwAccess_Read);
    // The reflection order of the members; TexCoordIndex is read-only through reflection.
    static inline CMwMemberInfo* const Table[] = {
        &WantedFiltering, &GenerateUV,     &TexAddressU,    &TexAddressV, &UVTransfoIso3,
        &UVTransfoMat4,   &AreUVProjected, &MipMapLoadBias, &Bitmap,      &TexCoordIndex};
};
MW_REGISTER_MEMBERS(CPlugBitmapAddress, CPlugBitmapAddress::SMwMembers::Table)

CPlugBitmapAddress::CPlugBitmapAddress()
    : m_OwnerShader(nullptr), m_Bitmap(nullptr), m_TexCoordIndex(-1),
      m_WantedFiltering(CPlugBitmap::Filtering_Trilinear), m_GenerateUV(GxUVGenerate_None),
      m_AreUVProjected(0), m_TexAddressU(GxTexAddress_Wrap),
      m_TexAddressV(GxTexAddress_Wrap), m_ReservedFlags{0, 0}, m_MipMapLodBias(0.0f)
{
}

// Drops the counted bitmap reference; the owner shader pointer is not counted and is left alone.
CPlugBitmapAddress::~CPlugBitmapAddress()
{
    MwStoreRef(m_Bitmap, nullptr);
}

// Marks the owner shader dirty and does nothing without an owner.
void CPlugBitmapAddress::TellOwner()
{
    if (m_OwnerShader)
        m_OwnerShader->SetDirty(true, true);
}

// SetBitmap runs before the owner is stored, so its notice reaches the previous owner, if any; the
// final TellOwner notifies the new one.
void CPlugBitmapAddress::Attach(CPlugShader* owner, CPlugBitmap* bitmap, s32 texCoordIndex)
{
    SetBitmap(bitmap);
    m_OwnerShader = owner;
    m_TexCoordIndex = texCoordIndex;
    TellOwner();
}

void CPlugBitmapAddress::SetBitmap(CPlugBitmap* bitmap)
{
    // The same bitmap, null included, changes neither the reference nor the owner.
    if (bitmap == m_Bitmap)
        return;
    TellOwner();
    MwStoreRef(m_Bitmap, bitmap);
}

void CPlugBitmapAddress::SetTexCoordIndex(s32 index)
{
    m_TexCoordIndex = index;
    // Without an owner the index is only stored; with one, the shader is also dirtied and asked to
    // update its texture-coordinate indexes.
    if (!m_OwnerShader)
        return;
    TellOwner();
    m_OwnerShader->UpdateTexCoordIndexes();
}

void CPlugBitmapAddress::SetWantedFiltering(u32 filtering)
{
    if (filtering == m_WantedFiltering)
        return;
    TellOwner();
    m_WantedFiltering = filtering;
}

void CPlugBitmapAddress::SetGenerateUV(u32 generate, bool projected)
{
    const u32 proj = projected ? 1u : 0u;
    if (generate == m_GenerateUV && proj == m_AreUVProjected)
        return;
    TellOwner();
    m_GenerateUV = generate;
    m_AreUVProjected = proj;
}

// Unlike most setters, this one notifies even when U and V are unchanged.
void CPlugBitmapAddress::SetTexAddress(u32 u, u32 v)
{
    TellOwner();
    m_TexAddressU = u;
    m_TexAddressV = v;
}

// Notifies unconditionally as well.
void CPlugBitmapAddress::SetReservedFlags(bool a, bool b)
{
    TellOwner();
    m_ReservedFlags[0] = a ? 1u : 0u;
    m_ReservedFlags[1] = b ? 1u : 0u;
}

void CPlugBitmapAddress::SetMipMapLodBias(f32 bias)
{
    if (bias == m_MipMapLodBias)
        return;
    TellOwner();
    m_MipMapLodBias = bias;
}

// Disabling drops both transforms. Enabling creates the asked kind as identity only when it is
// absent, so an existing transform keeps its values and the other kind stays as it is. The owner
// is notified in every case.
void CPlugBitmapAddress::EnableUVTransfo(bool enable, bool iso3)
{
    if (!enable)
    {
        m_TexCoordTransfo.reset();
        m_TexCoordTransfoMat4.reset();
    }
    else if (iso3 && !m_TexCoordTransfo)
    {
        m_TexCoordTransfo = std::make_unique<GmIso3>();
        m_TexCoordTransfo->SetIdentity();
    }
    else if (!iso3 && !m_TexCoordTransfoMat4)
    {
        m_TexCoordTransfoMat4 = std::make_unique<GmMat4>();
        m_TexCoordTransfoMat4->SetIdentity();
    }
    TellOwner();
}

// Map-texel UVs, unprojected, offset by (u, v): the Iso3 gets an identity rotation and the
// translation (u, v).
void CPlugBitmapAddress::SetMapTexel(f32 u, f32 v)
{
    SetGenerateUV(GxUVGenerate_MapTexel, false);
    EnableUVTransfo(true, true);
    m_TexCoordTransfo->m_Rot.SetIdentity();
    m_TexCoordTransfo->m_Trans.Set(u, v);
}

// The owner shader and the fx values are not copied. When other has an Iso3, only the Iso3 is
// copied. Its Mat4 is copied only when it has no Iso3, and when it has neither, both local
// transforms are dropped.
void CPlugBitmapAddress::CopyAddressFrom(const CPlugBitmapAddress& other)
{
    MwStoreRef(m_Bitmap, other.m_Bitmap);
    m_TexCoordIndex = other.m_TexCoordIndex;
    m_WantedFiltering = other.m_WantedFiltering;
    m_GenerateUV = other.m_GenerateUV;
    m_AreUVProjected = other.m_AreUVProjected;
    m_TexAddressU = other.m_TexAddressU;
    m_TexAddressV = other.m_TexAddressV;
    m_ReservedFlags[0] = other.m_ReservedFlags[0];
    m_ReservedFlags[1] = other.m_ReservedFlags[1];
    m_MipMapLodBias = other.m_MipMapLodBias;
    if (other.m_TexCoordTransfo)
    {
        EnableUVTransfo(true, true);
        *m_TexCoordTransfo = *other.m_TexCoordTransfo;
    }
    else if (other.m_TexCoordTransfoMat4)
    {
        EnableUVTransfo(true, false);
        *m_TexCoordTransfoMat4 = *other.m_TexCoordTransfoMat4;
    }
    else
        EnableUVTransfo(false, false);
}

void CPlugBitmapAddress::CopyFrom(const CMwNod* nod)
{
    // Null, self and nodes of other classes are ignored.
    if (nod && nod != this && nod->IsKindOf(ClassId))
        CopyAddressFrom(*static_cast<const CPlugBitmapAddress*>(nod));
}

// A linear search for the key gives an index. When adding, an existing key returns its index
// unchanged; otherwise a zeroed entry is appended at index count. When removing, a missing key
// returns the count and changes nothing; otherwise the buffer is rebuilt without the entry and its
// old index is returned. With keys {5, 9, 3}, removing 9 returns 1 and leaves {5, 3}; adding 7
// then returns 2.
u32 CPlugBitmapAddress::AddOrRemoveFxValue(u32 key, bool add)
{
    u32 position = 0;
    while (position < m_FxValues.GetCount() && m_FxValues[position].m_Key != key)
        ++position;
    const bool found = position < m_FxValues.GetCount();
    if (add)
    {
        if (found)
            return position;
        m_FxValues.Add(SPlugFxValue{key, {0.0f, 0.0f, 0.0f, 0.0f}});
        TellOwner();
        return position;
    }
    if (!found)
        return position;
    CFastBuffer<SPlugFxValue> kept;
    for (u32 i = 0; i < m_FxValues.GetCount(); ++i)
        if (i != position)
            kept.Add(m_FxValues[i]);
    m_FxValues = kept;
    TellOwner();
    return position;
}

// The four values of the first entry with this key, or null when there is none.
f32* CPlugBitmapAddress::FindFxValue(u32 key)
{
    for (SPlugFxValue& value : m_FxValues)
        if (value.m_Key == key)
            return value.m_Values;
    return nullptr;
}

// ---------------------------------------------------------------------------
u32 CPlugBitmapAddress::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Each computed flag answers 1 when its transform exists, else 0.
    switch (MwCurrentMemberId(path))
    {
    case Member_UVTransfoIso3:
        return MwAnswerValue<u32>(path, out, m_TexCoordTransfo ? 1u : 0u);
    case Member_UVTransfoMat4:
        return MwAnswerValue<u32>(path, out, m_TexCoordTransfoMat4 ? 1u : 0u);
    default:
        return CPlug::VirtualGet(path, out);
    }
}

u32 CPlugBitmapAddress::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // A path that goes on past Bitmap sets a member of the bitmap itself and fails with
    // NullOrRange when there is no bitmap; otherwise the value is taken as a node.
    if (id == Member_Bitmap)
    {
        path->Pop(nullptr);
        if (path->HasCurrent())
            return m_Bitmap ? m_Bitmap->ParamSet(path, value) : MwParam_NullOrRange;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A null node or a node of another class leaves the bitmap unchanged, yet the call still
        // answers Ok.
        if (nod && nod->IsKindOf(CPlugBitmap::ClassId))
            SetBitmap(static_cast<CPlugBitmap*>(nod));
        return MwParam_Ok;
    }
    // The bias is read as a real and set through SetMipMapLodBias, so only a changed value
    // notifies.
    if (id == Member_MipMapLoadBias)
    {
        f32 bias;
        if (!MwTakeValue(path, value, bias))
            return MwParam_NullOrRange;
        SetMipMapLodBias(bias);
        return MwParam_Ok;
    }
    u32 v;
    // The first pass reads the u32 for these members and hands any other id to CPlug; the second
    // pass applies the value through the notifying setter.
    switch (id)
    {
    case Member_WantedFiltering:
    case Member_GenerateUV:
    case Member_TexAddressU:
    case Member_TexAddressV:
    case Member_UVTransfoIso3:
    case Member_UVTransfoMat4:
    case Member_AreUVProjected:
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        break;
    default:
        return CPlug::VirtualSet(path, value);
    }
    switch (id)
    {
    case Member_WantedFiltering:
        SetWantedFiltering(v);
        break;
    case Member_GenerateUV:
        // Keeps the current projection flag.
        SetGenerateUV(v, m_AreUVProjected != 0);
        break;
    case Member_TexAddressU:
        SetTexAddress(v, m_TexAddressV);
        break;
    case Member_TexAddressV:
        SetTexAddress(m_TexAddressU, v);
        break;
    case Member_UVTransfoIso3:
        EnableUVTransfo(v != 0, true);
        break;
    case Member_UVTransfoMat4:
        EnableUVTransfo(v != 0, false);
        break;
    // Only AreUVProjected reaches here: it keeps the generation mode and changes only the
    // projection.
    default:
        SetGenerateUV(m_GenerateUV, v != 0);
        break;
    }
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
void CPlugBitmapAddress::ArchiveTail(CClassicArchive& ar)
{
    // This order is the file layout shared by chunks ClassId+1 and ClassId+3.
    ar.ArchiveNat32(&m_WantedFiltering);
    ar.ArchiveNat32(&m_GenerateUV);
    ar.ArchiveBool(&m_AreUVProjected);
    ar.ArchiveNat32(&m_TexAddressU);
    ar.ArchiveNat32(&m_TexAddressV);
    ar.ArchiveBool(m_ReservedFlags, 2);
    ar.ArchiveReal(&m_MipMapLodBias);
    if (ar.IsWriting())
        return;
    // Each enum read is passed through PlugEnumInRange with its count and its default: trilinear,
    // none, wrap.
    m_WantedFiltering =
        PlugEnumInRange(m_WantedFiltering, CPlugBitmap::Filtering_Count, CPlugBitmap::Filtering_Trilinear);
    m_GenerateUV = PlugEnumInRange(m_GenerateUV, GxUVGenerate_Count, GxUVGenerate_None);
    m_TexAddressU = PlugEnumInRange(m_TexAddressU, GxTexAddress_Count, GxTexAddress_Wrap);
    m_TexAddressV = PlugEnumInRange(m_TexAddressV, GxTexAddress_Count, GxTexAddress_Wrap);
    // With generated UVs, the texture-coordinate index read earlier is replaced by -1.
    if (m_GenerateUV != GxUVGenerate_None)
        m_TexCoordIndex = -1;
}

u32 CPlugBitmapAddress::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        // On read, the node comes back in nod and is stored through SetBitmap, which counts it and
        // notifies the owner.
        CPlugBitmap* bitmap = m_Bitmap;
        CMwNod* nod = bitmap;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugBitmap::ClassId);
        if (!ar.IsWriting())
            SetBitmap(static_cast<CPlugBitmap*>(nod));
        return 0;
    }
    case ClassId + 1:
    {
        // The index travels as its u32 bit pattern, so -1 is written as 0xFFFFFFFF and read back
        // as -1.
        u32 index = static_cast<u32>(m_TexCoordIndex);
        u32 iso3 = m_TexCoordTransfo ? 1u : 0u;
        ar.ArchiveNat32(&index);
        ar.ArchiveBool(&iso3);
        if (!ar.IsWriting())
        {
            m_TexCoordIndex = static_cast<s32>(index);
            // Only the presence of an Iso3 is on file, not its values. Reading one yields an
            // identity transform; reading none drops both transforms.
            EnableUVTransfo(iso3 != 0, true);
        }
        ArchiveTail(ar);
        return 0;
    }
    case ClassId + 2:
    {
        u32 count = m_FxValues.GetCount();
        ar.ArchiveNat32(&count);
        // The count goes to PlugCheckCount with the record size before a buffer of count x 20
        // bytes is sized; two values take 40 bytes.
        PlugCheckCount(ar, count, FxRecordBytes);
        std::vector<u8> bytes(static_cast<size_t>(count) * FxRecordBytes);
        if (ar.IsWriting())
            for (u32 i = 0; i < count; ++i)
            {
                u8* at = &bytes[static_cast<size_t>(i) * FxRecordBytes];
                GmStoreU32(at, m_FxValues[i].m_Key);
                for (u32 k = 0; k < 4; ++k)
                    GmStoreF32(at + 4 + 4 * k, m_FxValues[i].m_Values[k]);
            }
        // One block in either direction: it is filled from the entries before a write and decoded
        // into them after a read.
        ar.ArchiveData(bytes.data(), static_cast<u32>(bytes.size()));
        if (!ar.IsWriting())
        {
            m_FxValues.SetCount(count);
            for (u32 i = 0; i < count; ++i)
            {
                const u8* at = &bytes[static_cast<size_t>(i) * FxRecordBytes];
                m_FxValues[i].m_Key = GmLoadU32(at);
                for (u32 k = 0; k < 4; ++k)
                    m_FxValues[i].m_Values[k] = GmLoadF32(at + 4 + 4 * k);
            }
        }
        return 0;
    }
    case ClassId + 3:
    {
        u32 index = static_cast<u32>(m_TexCoordIndex);
        // Bit 0 marks an Iso3 and bit 1 a Mat4; both may be set.
        u8 transforms = static_cast<u8>((m_TexCoordTransfo ? 1u : 0u) | (m_TexCoordTransfoMat4 ? 2u : 0u));
        ar.ArchiveNat32(&index);
        ar.ArchiveNat8(&transforms);
        if (!ar.IsWriting())
        {
            m_TexCoordIndex = static_cast<s32>(index);
            // Both transforms are dropped before the bits recreate them, again as identity, since
            // their values are not on file.
            m_TexCoordTransfo.reset();
            m_TexCoordTransfoMat4.reset();
            if (transforms & 1)
                EnableUVTransfo(true, true);
            if (transforms & 2)
                EnableUVTransfo(true, false);
        }
        ArchiveTail(ar);
        return 0;
    }
    default:
        // Any other chunk goes to CPlug.
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}
