// CScenePoc: the scene-level wrapper of one point object of the managed scene
// (a camera, a listener, a light, a sound source or a force field). It gives
// the point object a place among the scene's sectors (the sector is the owner
// of the point object's zone), lets a link carry it behind a mobil, keeps its
// switched-on state in archives and runs one per-frame update for it
// (per-frame buffer 31, after the links of buffer 30, before the point
// objects of buffer 32), in or out of a scene.
//
// The point object is made by the subclass and owned outright: the poc
// deletes it when it dies or is given another.
#pragma once

#include "scene/SceneObject.h"

class CHmsPoc;
class CMwCmdFastCall;
class CSceneMobil;
class CSceneMobilMover;

class CScenePoc : public CSceneObject
{
    MW_DECLARE_CLASS(CScenePoc, 0x0A009000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneObject, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_HmsPoc = ClassId,
        Member_ActiveLink = ClassId + 1,
        Member_SwitchOn = ClassId + 2,
        Member_SwitchOff = ClassId + 3,
    };

    CScenePoc();
    // Uninstalls the update, switches off and deletes the point object.
    ~CScenePoc() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // After the object's own step: switched on or off as last archived.
    void OnLoaded() override;

    // The sector owning the point object's zone; none out of any zone.
    CSceneSector* GetSector() const override;
    // The point object's location; none when a sector is given whose zone
    // does not hold it.
    const GmIso4* GetLocation(CSceneSector* sector = nullptr) override;
    // In the sector (its own by default): moved within its zone, or placed
    // into that zone (no zone with no sector).
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;
    void SetVelocity(const GmVec3& velocity) override;
    void OnRemovedFromScene() override;
    // Out of its zone, switched off, then out of its scene.
    void Detach() override;
    // Into the sector's zone at the identity location.
    void SetSector(CSceneSector* sector) override;

    // ---- The poc's own operations (slot order) ----
    virtual void ClearActiveLink();
    // Switches the point object on; the active link places it at its next
    // update even when its mobil is still.
    virtual void SwitchOn();
    virtual void SwitchOff();
    // Runs every frame; nothing here.
    virtual void Update();
    // Brings the poc and the mobil of its active link into the sector: the
    // mobil (at the location) when it is elsewhere, the poc into the
    // sector's scene when it is in another one (its on-state and active link
    // kept), the point object into the sector's zone, then the link places
    // it. Without an active link only the poc moves.
    virtual void MoveToSector(CSceneSector* sector, const GmIso4& location);
    virtual CSceneMobilMover* GetMobilMover();
    virtual CSceneMobil* GetActiveLinkMobil();

    bool IsOn() const;
    CHmsPoc* GetHmsPoc() const { return m_HmsPoc; }
    bool GetStoredOnState() const { return m_StoredOnState != 0; }
    void SetStoredOnState(bool on) { m_StoredOnState = on ? 1u : 0u; }
    CMwCmdFastCall* GetUpdateCommand() const { return m_UpdateCmd.Get(); }

    // Drops every link a mobil holds to this poc (each mobil once, in the
    // order first met; with the flag those mobils leave their scenes), then
    // leaves its own scene.
    void DetachFromMobils(bool alsoDetachMobils);
    // Places the poc at the position, turned toward the target.
    void SetLocationLookingAt(const GmVec3& position, const GmVec3& target, CSceneSector* sector = nullptr);

protected:
    // Deletes the current point object outright (whoever else counts it) and
    // takes the new one.
    void SetHmsPoc(CHmsPoc* poc);

private:
    CHmsPoc* m_HmsPoc = nullptr; // reflected slot holding one reference (MwStoreRef)
    u32 m_StoredOnState = 0;
    CMwNodRef<CMwCmdFastCall> m_UpdateCmd;
};
