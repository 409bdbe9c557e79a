// The mobils of a trigger's inline forms, shared by the contact and volume
// triggers: a flags byte, the trigger mobil by name (old form) or
// identifier (current form) or stored by itself (read only: its model or
// itself, a sector identifier, a location), then whether a collision mobil
// follows and it by name or identifier. Writing always gives the reference
// forms.
//
// Reading only records what the form names; Resolve binds it in the scene
// of the stage once there is one (a prop read before a stage adopts it
// keeps them until then), logging each name the scene does not hold.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"

#include <functional>

class CClassicArchive;
class CGameStage;
class CScene3d;
class CSceneMobil;

class CGameTriggerMobilForm
{
public:
    // Mobil flags of the forms.
    enum : u8
    {
        HasMobil = 0x01,
        MobilByRef = 0x10,
    };
    using SetMobilFn = std::function<void(CSceneMobil*)>;

    // The form's mobil part for these mobils (read: recorded, not bound).
    void Archive(CClassicArchive& ar, bool current, CSceneMobil* mobil, CSceneMobil* collisionMobil);
    bool HasPending() const;
    // Binds what was recorded in the stage's scene: the mobil (a stored one
    // placed in the stage's sector of its identifier first) goes to
    // setMobil, the collision mobil to setCollisionMobil. Nothing without a
    // stage.
    void Resolve(CGameStage* stage, const SetMobilFn& setMobil, const SetMobilFn& setCollisionMobil);
    // A member write to the trigger's mobil (isMobil) or collision mobil,
    // current the one held: a path going on goes into it; only a mobil is
    // taken (set), none or another class is ignored.
    static u32 SetMobilMember(CMwMemberPath* path, const void* value, CSceneMobil* current,
                              const SetMobilFn& set);

private:
    // A mobil named by a form, not bound yet.
    struct SPending
    {
        bool m_Pending = false;
        bool m_ByName = false;
        CFastString m_Name;
        MwId m_Id;
    };

    static void ArchiveRef(CClassicArchive& ar, CSceneMobil* mobil, SPending& pending, bool current);
    static CSceneMobil* FindSceneMobil(CScene3d* scene, const SPending& pending);
    static void ResolveRef(CGameStage* stage, SPending& pending, const char* what, const SetMobilFn& set);

    SPending m_Mobil;
    SPending m_CollisionMobil;
    CMwNodRef<CSceneMobil> m_Instance; // a mobil the form stored by itself
    bool m_InstancePending = false;
    MwId m_InstanceSector;
    GmIso4 m_InstanceLocation = GmIso4Identity;
};
