// CSceneToySeaHouleFixe: a height texture laid once over a rectangle of the
// water (a shore break, a local feature). It neither moves nor turns with the
// wind, and it raises the foam where its own foam value passes 1.
#pragma once

#include "scene/boat/SceneToySeaHoule.h"

class CSceneToySeaHouleFixe : public CSceneToySeaHoule
{
    MW_DECLARE_CLASS(CSceneToySeaHouleFixe, 0x0A10D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToySeaHoule, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 Member_CoefEcume = ClassId;
    static constexpr u32 Member_ExposantEcume = ClassId + 1;

    CSceneToySeaHouleFixe();
    ~CSceneToySeaHouleFixe() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Height 0 and foam 1 outside the rectangle or without a texture; time
    // plays no part.
    void GetHeight(f32 x, f32 z, f32& height, f32 t) const override;
    void GetHeightAndFoam(f32 x, f32 z, f32& height, f32& foam, f32 t) const override;

    bool Contains(f32 x, f32 z) const;
    // The rectangle from its minimum corner and its size.
    void SetRect(f32 minX, f32 minZ, f32 sizeX, f32 sizeZ);

    f32 m_CoefEcume = 5.0f;
    f32 m_ExposantEcume = 2.0f;
    f32 m_MinX = 0.0f, m_MinZ = 0.0f;
    f32 m_MaxX = 0.0f, m_MaxZ = 0.0f;
    f32 m_SizeX = 0.0f, m_SizeZ = 0.0f;

private:
    // Both reciprocals from the size (0 for a size that is not positive and finite).
    void UpdateReciprocals() override;
    // Height and foam inside the rectangle; false outside or without a table.
    bool Sample(f32 x, f32 z, f32& height, f32* foam) const;
};
