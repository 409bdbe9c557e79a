// CSceneSector: one space of a scene, wrapping one managed-scene zone. Least
// form, kept until the sectors' own work completes it in place: the zone
// (counted, its owner set to the sector), the scene (not counted) and the
// placement of objects.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"

class CHmsZone;
class CScene;
class CSceneMobil;
class CSceneObject;

class CSceneSector : public CMwNod
{
    MW_DECLARE_CLASS(CSceneSector, 0x0A004000)
public:
    CSceneSector();
    ~CSceneSector() override;

    CHmsZone* GetZone() const { return m_Zone.Get(); }
    // Keeps the zone (counted) and makes the sector its owner.
    void SetZone(CHmsZone* zone);
    CScene* GetScene() const { return m_Scene; }
    void SetScene(CScene* scene) { m_Scene = scene; }

    // Takes the object into the sector's scene and places it in the zone at
    // the location.
    void AddObject(CSceneObject* object, const GmIso4& location);
    void AddMobil(CSceneMobil* mobil, const GmIso4& location);
    // Takes the object out of the sector and its scene.
    void RemoveObject(CSceneObject* object);
    void RemoveMobil(CSceneMobil* mobil);

private:
    CMwNodRef<CHmsZone> m_Zone;
    CScene* m_Scene = nullptr;
};
