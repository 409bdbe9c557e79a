/*
 * Carries a trigger's mobil and collision mobil through its inline forms in two stages. Archive
 * writes references, or on reading records names, identifiers or a stored mobil as pending
 * entries. Resolve later binds those entries against the stage's scene and hands each mobil to a
 * setter supplied by the trigger. SetMobilMember serves member-table writes to either mobil
 * through the same kind of setter.
 */
#include "game/GameTriggerMobilForm.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameStage.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

namespace
{
// Returns the mobil's identifier in place, so comparisons and writes need no copy.
MwId& MobilId(CSceneMobil* mobil)
{
    return *mobil->GetMwIdPtr();
}
} // namespace

void CGameTriggerMobilForm::Archive(CClassicArchive& ar, bool current, CSceneMobil* mobil,
                                    CSceneMobil* collisionMobil)
{
    // On writing, the flags are always the reference form or 0; on reading, the archived byte
    // replaces them.
    u8 flags = mobil ? (HasMobil | MobilByRef) : 0;
    ar.ArchiveNat8(&flags);
    if ((flags & HasMobil) && (flags & MobilByRef))
        ArchiveRef(ar, mobil, m_Mobil, current);
    else if (flags & HasMobil)
    {
        // The stored form, reached only on reading, has the mobil itself, then its sector
        // identifier and location; it becomes pending only when a mobil was produced.
        CSceneMobil* stored = nullptr;
        CSceneMobil::ArchiveInstance(stored, ar);
        m_Instance = stored;
        m_InstanceSector.Archive(ar);
        // The first nine floats fill the rotation, the last three the translation.
        f32 floats[12] = {};
        ar.ArchiveReal(floats, 12);
        for (u32 i = 0; i < 9; ++i)
            m_InstanceLocation.m_Rot.m[i] = floats[i];
        m_InstanceLocation.m_Trans.Set(floats[9], floats[10], floats[11]);
        m_InstancePending = stored != nullptr;
    }
    u32 hasCollision = collisionMobil ? 1 : 0;
    ar.ArchiveBool(&hasCollision);
    if (hasCollision)
        ArchiveRef(ar, collisionMobil, m_CollisionMobil, current);
}

void CGameTriggerMobilForm::ArchiveRef(CClassicArchive& ar, CSceneMobil* mobil, SPending& pending,
                                       bool current)
{
    // Reset so nothing recorded by an earlier read carries over.
    pending = SPending{};
    // The old form names the mobil by name, the current one by identifier.
    pending.m_ByName = !current;
    if (ar.IsWriting())
        pending.m_Id = MobilId(mobil);
    if (current)
        pending.m_Id.Archive(ar);
    else
    {
        // On writing, the name comes from the identifier; on reading, the archived string replaces
        // it.
        pending.m_Name = pending.m_Id.GetName();
        ar.ArchiveString(&pending.m_Name);
    }
    pending.m_Pending = !ar.IsWriting();
    // After writing, the record is cleared, so a write never leaves anything to resolve.
    if (ar.IsWriting())
        pending = SPending{};
}

CSceneMobil* CGameTriggerMobilForm::FindSceneMobil(CScene3d* scene, const SPending& pending)
{
    if (!scene)
        return nullptr;
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        CSceneMobil* mobil = scene->GetMobil(i);
        if (!mobil)
            continue;
        // Returns the first scene mobil that matches, by name or by identifier as the form
        // recorded.
        if (pending.m_ByName ? MobilId(mobil).GetName().Compare(pending.m_Name) == 0
                             : MobilId(mobil) == pending.m_Id)
            return mobil;
    }
    return nullptr;
}

bool CGameTriggerMobilForm::HasPending() const
{
    return m_InstancePending || m_Mobil.m_Pending || m_CollisionMobil.m_Pending;
}

void CGameTriggerMobilForm::ResolveRef(CGameStage* stage, SPending& pending, const char* what,
                                       const SetMobilFn& set)
{
    if (!pending.m_Pending)
        return;
    // Cleared before the lookup, so a missing mobil is logged once and never searched for again.
    pending.m_Pending = false;
    if (CSceneMobil* mobil = FindSceneMobil(stage->GetScene(), pending))
    {
        set(mobil);
        return;
    }
    LogLine.Clear();
    LogLine << what << (pending.m_ByName ? pending.m_Name : pending.m_Id.GetName())
            << " cannot be found in scene"
            << "\r\n";
    LogFlush();
}

void CGameTriggerMobilForm::Resolve(CGameStage* stage, const SetMobilFn& setMobil,
                                    const SetMobilFn& setCollisionMobil)
{
    if (!stage || !HasPending())
        return;
    if (m_InstancePending)
    {
        m_InstancePending = false;
        CSceneMobil* mobil = m_Instance.Get();
        // Out of the scene when the scene has no such sector.
        if (CSceneSector* sector = stage->FindSector(m_InstanceSector))
        {
            // A mobil already in a sector is detached before being added to the new one.
            if (mobil->GetSector())
                mobil->Detach();
            sector->AddMobil(mobil, m_InstanceLocation);
        }
        // The stored mobil goes to the setter even when no sector was found for it.
        setMobil(mobil);
    }
    ResolveRef(stage, m_Mobil, "Trigger mobil ", setMobil);
    ResolveRef(stage, m_CollisionMobil, "Trigger collision mobil ", setCollisionMobil);
}

u32 CGameTriggerMobilForm::SetMobilMember(CMwMemberPath* path, const void* value, CSceneMobil* current,
                                          const SetMobilFn& set)
{
    // Drops the mobil step of the path; a path that goes on writes into the held mobil, and gives
    // NullOrRange when none is held.
    path->Pop(nullptr);
    if (path->HasCurrent())
        return current ? current->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (nod && nod->IsKindOf(CSceneMobil::ClassId))
        set(static_cast<CSceneMobil*>(nod));
    // Ok is returned even when the value was null or of another class and nothing was set.
    return MwParam_Ok;
}
