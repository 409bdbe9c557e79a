// CSceneToySeaHoule: one moving swell of the sea. A tiling height texture
// laid on the water at a given scale, turned to the wind and scrolled with
// time. Each texel of the texture gives a signed height (alpha) and a foam
// amount (red), decoded once into a table of two bytes a texel.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

#include <numbers>

class CPlugBitmap;

class CSceneToySeaHoule : public CMwNod
{
    MW_DECLARE_CLASS(CSceneToySeaHoule, 0x0A10A000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 Member_UsedForAssiette = ClassId;
    static constexpr u32 Member_Texture = ClassId + 1;
    static constexpr u32 Member_RepresentedX = ClassId + 2;
    static constexpr u32 Member_RepresentedZ = ClassId + 3;
    static constexpr u32 Member_Amplitude = ClassId + 4;
    static constexpr u32 Member_Speed = ClassId + 5;
    static constexpr u32 Member_DeltaNormal = ClassId + 6;
    static constexpr u32 Member_DeltaWindAngle = ClassId + 7;

    CSceneToySeaHoule();
    ~CSceneToySeaHoule() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Wind angle back to 0 and the height table rebuilt from the texture.
    void OnLoaded() override;

    // The swell's height at (x, z) and time t (seconds).
    virtual void GetHeight(f32 x, f32 z, f32& height, f32 t) const;
    // Height and foam (0..2 for a moving swell) at (x, z) and time t.
    virtual void GetHeightAndFoam(f32 x, f32 z, f32& height, f32& foam, f32 t) const;

    // Stores the wind direction (radians); the strength is not used.
    void SetWind(f32 direction, f32 strength);
    void SetDeltaWindAngle(f32 radians);
    f32 GetDeltaWindAngle() const { return m_DeltaWindAngle; }
    // Takes a reference on the bitmap, releases the old one, rebuilds the table.
    void SetTexture(CPlugBitmap* bitmap);
    CPlugBitmap* GetTexture() const { return m_Bitmap.Get(); }
    void SetRepresented(f32 x, f32 z);
    void SetAmplitude(f32 amplitude);
    // Decodes the texture into the height table (alpha, red). Without a
    // texture, or with an image that is not 32-bit blue-green-red-alpha with
    // all its pixels, the table stays empty.
    void BuildHeightTable();
    bool HasHeightTable() const { return m_HeightTable.GetCount() != 0; }
    u32 GetTableWidth() const { return m_Width; }
    u32 GetTableHeight() const { return m_Height; }

    u32 m_UsedForAssiette = 1;
    f32 m_RepresentedX = 100.0f;
    f32 m_RepresentedZ = 100.0f;
    f32 m_Amplitude = 5.0f;
    f32 m_Speed = 10.0f;
    f32 m_fDeltaNormal = 1.0f;

protected:
    static constexpr f32 DegToRad = std::numbers::pi_v<f32> / 180.0f;
    static constexpr f32 RadToDeg = 180.0f / std::numbers::pi_v<f32>;

    // Bilinear blend of the height (already scaled) and of the foam byte
    // (x 2/255) between texel (i, j), its next column i1 and next row j1.
    void Blend(u32 i, u32 j, u32 i1, u32 j1, f32 fp, f32 fq, f32& height, f32* foam) const;
    // The moving sample; foam may be null.
    void SampleMoving(f32 x, f32 z, f32 t, f32& height, f32* foam) const;
    void UpdateTrig();
    // The two reciprocals of the sampling scale: 1/RepresentedX and
    // 1/RepresentedZ here; 0 when a length gives no usable scale.
    virtual void UpdateReciprocals();

    CMwNodRef<CPlugBitmap> m_Bitmap;
    f32 m_InvRepresentedX = 0.01f; // 1/size x for a fixed swell
    f32 m_InvRepresentedZ = 0.01f;
    f32 m_AmplitudeScale = 5.0f / 255.0f;
    f32 m_WindAngle = 0.0f;
    f32 m_DeltaWindAngle = 0.0f;
    f32 m_Cos = 1.0f;
    f32 m_Sin = 0.0f;
    u32 m_Width = 0;
    u32 m_Height = 0;
    f32 m_fWidth = 0.0f;
    f32 m_fHeight = 0.0f;
    CExactArray<u8> m_HeightTable; // W x H entries of (height, foam)
};
