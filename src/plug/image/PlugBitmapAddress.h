// CPlugBitmapAddress: one texture stage's sampling state: the bitmap, the
// texture-coordinate set feeding it, filtering, coordinate generation,
// addressing per axis, optional transforms of the coordinates, the mip-map
// bias and a keyed list of effect values that animated functions set and the
// renderer reads. Every change is told to the owning shader (SetDirty (1, 1)),
// which does not count the address it owns.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso3.h"
#include "geometry/GmMat4.h"
#include "plug/base/Plug.h"

#include <memory>

class CPlugBitmap;
class CPlugShader;

// One effect value: a key and four floats (20 bytes in files).
struct SPlugFxValue
{
    u32 m_Key;
    f32 m_Values[4];
};
static_assert(sizeof(SPlugFxValue) == 20, "an effect value is 20 bytes");

class CPlugBitmapAddress : public CPlug
{
    MW_DECLARE_CLASS(CPlugBitmapAddress, 0x09047000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_WantedFiltering = ClassId,
        Member_GenerateUV = ClassId + 1,
        Member_TexAddressU = ClassId + 2,
        Member_TexAddressV = ClassId + 3,
        Member_UVTransfoIso3 = ClassId + 4,
        Member_UVTransfoMat4 = ClassId + 5,
        Member_AreUVProjected = ClassId + 6,
        Member_MipMapLoadBias = ClassId + 7,
        Member_Bitmap = ClassId + 8,
        Member_TexCoordIndex = ClassId + 9,
    };

    CPlugBitmapAddress();
    ~CPlugBitmapAddress() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Copies the settings of another address (not its owner nor its effect
    // values); nothing for a node of another class.
    void CopyFrom(const CMwNod* nod) override;

    void Attach(CPlugShader* owner, CPlugBitmap* bitmap, s32 texCoordIndex);
    void SetBitmap(CPlugBitmap* bitmap);
    void SetTexCoordIndex(s32 index);
    void SetWantedFiltering(u32 filtering);
    void SetGenerateUV(u32 generate, bool projected);
    void SetTexAddress(u32 u, u32 v);
    void SetReservedFlags(bool a, bool b);
    void SetMipMapLodBias(f32 bias);
    void EnableUVTransfo(bool enable, bool iso3);
    void SetMapTexel(f32 u, f32 v);
    // Adds a record of the key (four zeros) or removes it; the position of an
    // existing record when adding.
    u32 AddOrRemoveFxValue(u32 key, bool add);
    // The four values of the key's record, or null.
    f32* FindFxValue(u32 key);

    CPlugShader* GetOwnerShader() const { return m_OwnerShader; }
    void SetOwnerShader(CPlugShader* owner) { m_OwnerShader = owner; }
    CPlugBitmap* GetBitmap() const { return m_Bitmap; }
    s32 GetTexCoordIndex() const { return m_TexCoordIndex; }
    u32 GetWantedFiltering() const { return m_WantedFiltering; }
    u32 GetGenerateUV() const { return m_GenerateUV; }
    bool AreUVProjected() const { return m_AreUVProjected != 0; }
    u32 GetTexAddressU() const { return m_TexAddressU; }
    u32 GetTexAddressV() const { return m_TexAddressV; }
    bool GetReservedFlag(u32 i) const { return m_ReservedFlags[i & 1] != 0; }
    f32 GetMipMapLodBias() const { return m_MipMapLodBias; }
    GmIso3* GetTexCoordTransfo() const { return m_TexCoordTransfo.get(); }
    GmMat4* GetTexCoordTransfoMat4() const { return m_TexCoordTransfoMat4.get(); }
    const CFastBuffer<SPlugFxValue>& GetFxValues() const { return m_FxValues; }

protected:
    // SetDirty (1, 1) of the owner, when there is one.
    void TellOwner();
    // The settings CopyFrom copies.
    void CopyAddressFrom(const CPlugBitmapAddress& other);

private:
    void ArchiveTail(CClassicArchive& ar);

    CPlugShader* m_OwnerShader; // not counted
    CPlugBitmap* m_Bitmap;      // counted
    s32 m_TexCoordIndex;
    u32 m_WantedFiltering;
    u32 m_GenerateUV;
    u32 m_AreUVProjected;
    u32 m_TexAddressU;
    u32 m_TexAddressV;
    u32 m_ReservedFlags[2];
    f32 m_MipMapLodBias;
    std::unique_ptr<GmIso3> m_TexCoordTransfo;
    std::unique_ptr<GmMat4> m_TexCoordTransfoMat4;
    CFastBuffer<SPlugFxValue> m_FxValues;
};
