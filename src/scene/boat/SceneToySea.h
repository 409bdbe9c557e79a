// CSceneToySea: the sea of a sailing scene. It answers the water height at a
// horizontal position (the sum of its swell table's swells at the sea's own
// clock) and draws the water as one grid rebuilt for every view that draws
// it: the view's frustum projected on the water, every vertex lifted to the
// swells' height, coloured by their foam, given texture coordinates that
// drift with the foam and turn with the wind. The sea has no per-frame
// command: its clock advances while its grid is built.
#pragma once

#include "foundation/nod/MwNod.h"
#include "scene/SceneToy.h"

class CSceneToyMeteo;
class CSceneToySeaHouleTable;

class CSceneToySea : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToySea, 0x0A101000)

public:
    CSceneToySea();
    ~CSceneToySea() override;

    // The water height at (x, z) (world) and the sea clock, from the swells
    // used for floating objects; returns the number of swells. Without a
    // swell table: height 0 and 0 swells.
    u32 GetHeight(f32 x, f32 z, f32& height) const;

    // Replaces the swell table and copies its five drawing values into the
    // sea; nothing when table is null or the sea has no table yet.
    void SetHouleTable(CSceneToySeaHouleTable* table);
    // Sets the table whether or not the sea had one (for a sea made in code).
    void InitHouleTable(CSceneToySeaHouleTable* table);
    CSceneToySeaHouleTable* GetHouleTable() const { return m_HouleTable.Get(); }

    // Seconds; 0 when the sea enters a scene.
    f32 GetClock() const { return m_Clock; }
    void SetClock(f32 seconds) { m_Clock = seconds; }

private:
    CMwNodRef<CSceneToySeaHouleTable> m_HouleTable;
    f32 m_Clock = 0.0f;
};
