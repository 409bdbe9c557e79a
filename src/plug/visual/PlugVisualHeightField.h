// CPlugVisualHeightField: a grid whose heights come from a height function
// or from a bitmap's image, between a minimum and a maximum height.
#pragma once

#include "plug/visual/PlugVisualGrid.h"

class CPlugBitmap;

class CPlugVisualHeightField : public CPlugVisualGrid
{
    MW_DECLARE_CLASS(CPlugVisualHeightField, 0x09029000)
    MW_CHUNK_LIST(CPlugVisualGrid, {ClassId, MwChunk_ReadWrite})

public:
    // A sample in [0, 1] (0: the minimum height) at (u, v) in [0, 1].
    using HeightFunction = f32 (*)(f32 u, f32 v, u32 parameter);

    CPlugVisualHeightField();
    // The grid copy with heights -1 and 1 and the construction flag rule.
    CPlugVisualHeightField(const CPlugVisualHeightField& src);
    ~CPlugVisualHeightField() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    CPlugVisual* CreateCopy() const override;

    void Generate(u32 nx, u32 nz, f32 rx, f32 rz, f32 minHeight, f32 maxHeight, HeightFunction f,
                  u32 parameter);
    void FillHeights(HeightFunction f, u32 parameter);
    // Heights from the bitmap's image (byte 3 of 4-byte texels, byte 0
    // otherwise); an image that is missing or not plain "BGRA" texels leaves
    // the heights as they are.
    void FillHeightsFromImage(const CPlugBitmap& bitmap);

    static f32 HeightRipple(f32 u, f32 v, u32 parameter);
    static f32 HeightWave(f32 u, f32 v, u32 parameter);
    // The parameter's bits are read as a float.
    static f32 HeightSpiral(f32 u, f32 v, u32 parameter);

    f32 GetMinHeight() const { return m_MinHeight; }
    f32 GetMaxHeight() const { return m_MaxHeight; }

private:
    void SetConstructionFlags();

    f32 m_MinHeight;
    f32 m_MaxHeight;
};
