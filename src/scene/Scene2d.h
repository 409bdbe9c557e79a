// CScene2d: a 2D scene with one sector over an overlay zone. Least form, kept
// until the scenes' own work completes it in place: the sector made by
// CreateSector and the placement of mobils in it.
#pragma once

#include "geometry/GmIso4.h"
#include "scene/Scene.h"

class CHmsZoneOverlay;
class CSceneMobil;

class CScene2d : public CScene
{
    MW_DECLARE_CLASS(CScene2d, 0x0A002000)
public:
    CScene2d();
    ~CScene2d() override;

    // The scene's one sector, over a new overlay zone of that rectangle
    // (viewport units); a second call replaces neither.
    CSceneSector* CreateSector(f32 x0, f32 y0, f32 x1, f32 y1);
    CSceneSector* GetSector() const { return m_Sector.Get(); }
    // The overlay zone of the sector, or null before CreateSector.
    CHmsZoneOverlay* GetOverlayZone() const;
    // Places the mobil in the sector at the location; nothing without sector.
    void AddMobil(CSceneMobil* mobil, const GmIso4& location);
    // The overlay zone lets the mobil's corpus go, then the scene the mobil.
    void DetachMobil(CSceneMobil* mobil) override;

private:
    CMwNodRef<CSceneSector> m_Sector;
};
