// CSceneToySeaHouleTable: the swells of a sea. Answers the summed height
// (for floating objects) and the summed height with the combined foam (for
// drawing), passes wind changes on, and keeps the sea's five drawing values.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CPlugBitmap;
class CSceneToySeaHoule;

class CSceneToySeaHouleTable : public CMwNod
{
    MW_DECLARE_CLASS(CSceneToySeaHouleTable, 0x0A10C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    static constexpr u32 Member_AddHoule = ClassId;
    static constexpr u32 Member_Houles = ClassId + 1;

    CSceneToySeaHouleTable();
    ~CSceneToySeaHouleTable() override;

    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Sum of the heights of the swells used for floating objects; returns
    // the number of swells.
    u32 GetHeight(f32 x, f32 z, f32& height, f32 t) const;
    // Sum of every swell's height; the foam is the product of every swell's
    // foam times ClampMaxAmplitude.
    f32 GetHeightAndFoam(f32 x, f32 z, f32& height, f32 t) const;
    void SetWind(f32 direction, f32 strength);
    f32 GetTotalAmplitude() const;

    void AddHoule();
    CSceneToySeaHoule* AddHouleWithTexture(CPlugBitmap* bitmap, f32 representedX, f32 representedZ,
                                           f32 amplitude, f32 speed);
    void AppendHoule(CSceneToySeaHoule* houle);
    void RemoveHouleAt(u32 index);
    void RemoveAllHoules();
    // Appends a swell list as the chunks store it: u32 count, then count
    // references. A count beyond the bytes that remain fails the read
    // before anything is sized by it.
    void ReadHouleList(CClassicArchive& ar);
    u32 GetHouleCount() const { return m_HouleTable.GetCount(); }
    CSceneToySeaHoule* GetHoule(u32 index) const { return m_HouleTable[index].Get(); }

    // Mirrored with the sea's members of the same names.
    f32 m_ClampMaxAmplitude = 0.8f;
    f32 m_CoefMovTexture = 0.0f;
    f32 m_MinTextureView = 1500.0f;
    f32 m_MaxTextureView = 3000.0f;
    f32 m_CoefMinView = 0.0f;

private:
    CFastBuffer<CMwNodRef<CSceneToySeaHoule>> m_HouleTable;
};
