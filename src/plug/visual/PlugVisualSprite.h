// CPlugVisualSprite: camera-facing sprites, one CPlugVertex each: the centre
// in Position; Size, Angle and WidthRatio in the three floats of the Normal
// slot; the colour. Drawn as point sprites ("Quad") or turned and stretched
// quads ("RotatedQuad").
#pragma once

#include "plug/visual/PlugVisual3D.h"

class CPlugVisualSprite : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualSprite, 0x09010000)
    MW_DECLARE_MEMBERS();
    // Only the second chunk is written, so saved data carries both fields, while the
    // render-mode-only chunk is still read.
    MW_CHUNK_LIST(CPlugVisual3D, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    // These values are stored in m_RenderMode. ArchiveChunk resets larger values to Quad and
    // VirtualSet rejects them.
    enum ERenderMode : u32
    {
        ERenderMode_Quad = 0,
        ERenderMode_RotatedQuad = 1,
    };
    // These IDs start at ClassId. The member table and VirtualSet key on them.
    enum : u32
    {
        Member_RenderMode = ClassId,
        Member_SortBackToFront,
    };

    CPlugVisualSprite();
    CPlugVisualSprite(const CPlugVisualSprite& src);

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    u32 GetKind() const override;
    void AdaptShader(CPlugShader* shader) override;
    CPlugVisual* CreateCopy() const override;
    u32 GetTexCoordEntryCount() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    void Inverse() override;
    void Transform(const GmIso4& m) override;
    bool RayIntersect(const GmVec3& origin, const GmVec3& direction, bool oneSided, f32& distance,
                      GmVec3* normal, SPlugRayHit* hit) override;
    void UpdateBBox() override;
    s32 AddTexCoords(f32 scaleU, f32 scaleV, f32 offsetU, f32 offsetV) override;

    void AddSprite(const GmVec3& centre, f32 size, const f32 (&color)[4], f32 angle, f32 widthRatio);
    void SetSprite(u32 index, const GmVec3& centre, f32 size, const f32 (&color)[4], f32 angle,
                   f32 widthRatio);
    void GetSprite(u32 index, GmVec3& centre, f32& size, f32 (&color)[4]) const;
    void GetSpriteEx(u32 index, GmVec3& centre, f32& size, f32 (&color)[4], f32& angle,
                     f32& widthRatio) const;
    void SetRenderMode(u32 mode);
    u32 GetRenderMode() const { return m_RenderMode; }
    bool IsSortBackToFront() const { return m_SortBackToFront != 0; }
    void SetSortBackToFront(bool on) { m_SortBackToFront = on; }

private:
    // Stored as a u32 but archived and exposed as a bool; any nonzero value means sort.
    u32 m_SortBackToFront = 0;
    // Kept at 0 or 1 by ArchiveChunk and VirtualSet, but SetRenderMode does not check the value.
    u32 m_RenderMode = ERenderMode_Quad;
};
