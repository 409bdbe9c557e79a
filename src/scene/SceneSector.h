// CSceneSector: one space of a scene. It wraps one managed-scene zone (held,
// the zone's owner back-pointer naming the sector) and is the door through
// which mobils and the other scene objects are placed into that zone and
// listed by the scene. Scene objects find their sector through their zone.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"

class CHmsZone;
class CScene;
class CSceneMobil;
class CSceneObject;

class CSceneSector : public CMwNod
{
    MW_DECLARE_CLASS(CSceneSector, 0x0A004000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_Read},
                  {ClassId + 4, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Zone = ClassId,
        Member_PlaySound = ClassId + 1,
        // 0x0A004001 carries twelve reals that nothing reads (written as 0).
        UnusedRealCount = 12,
    };

    CSceneSector();
    // With a zone: RemoveAll, then the zone is let go.
    ~CSceneSector() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CHmsZone* GetZone() const { return m_Zone; }
    // Holds the new zone, lets the old one go and makes the sector the new
    // zone's owner; a null zone only lets the old one go.
    void SetZone(CHmsZone* zone);
    // SetZone(a new dynamic zone).
    void CreateZone();
    CScene* GetScene() const { return m_Scene; }
    void SetScene(CScene* scene) { m_Scene = scene; }
    const GmBox& GetBox() const { return m_Box; }
    void SetBox(const GmBox& box) { m_Box = box; }

    // Places a mobil: the zone makes a corpus of its item at the location,
    // the mobil is told its sector, then the scene adds it (so the mobil's
    // entry already sees its sector and location).
    void AddMobil(CSceneMobil* mobil, const GmIso4& location);
    // The mobil is told it leaves, its corpus leaves the zone, then the scene
    // removes it (its leaving runs after the corpus is gone).
    void RemoveMobil(CSceneMobil* mobil);
    // Places any scene object (a mobil through AddMobil); a 3D scene lists it.
    void AddObject(CSceneObject* object, const GmIso4& location);
    void RemoveObject(CSceneObject* object);
    // Takes every mobil with a corpus in the zone out, then every object
    // owning a light placed in the zone.
    void RemoveAll();

    // Writes of the member PlaySound: the sound plays in the zone through the
    // audio engine's port; nothing without sound or port.
    void PlaySound(CMwNod* sound);

private:
    MwId m_Id;
    CScene* m_Scene = nullptr; // not counted: the scene holds the sector
    GmBox m_Box{};
    CHmsZone* m_Zone = nullptr; // counted
};
