/*
 * Each sector holds one counted zone and keeps that zone's owner back-pointer, routes mobils and
 * other scene objects into the zone and the sector's scene, and empties the zone on destruction.
 * Mobils go through the zone's item corpuses and the scene's mobil list. Other objects are located
 * in the sector; field objects also register their force field with the zone, and 3D scenes list
 * them. The member interface exposes Zone and an action-like PlaySound. Archiving restores the
 * scene link uncounted and the zone through SetZone, so ownership is set up again.
 */
#include "scene/SceneSector.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsFieldCorpus.h"
#include "hms/HmsForceField.h"
#include "hms/HmsItem.h"
#include "hms/HmsLight.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneDynamic.h"
#include "light/GxLightAccess.h"
#include "scene/Scene.h"
#include "scene/Scene3d.h"
#include "scene/SceneField.h"
#include "scene/SceneMobil.h"
#include "system/SystemNodArchive.h"

#include <vector>

MW_REGISTER_CLASS(CSceneSector, CMwNod)

namespace
{
// Linear search: true when any field corpus of the zone already emits this force field.
bool HasFieldCorpus(const CHmsZone* zone, const CHmsForceField* field)
{
    for (const CHmsFieldCorpus* fieldCorpus : zone->GetFieldCorpuses())
        if (fieldCorpus->GetForceField() == field)
            return true;
    return false;
}

// PlaySound: written with a sound; reads answer no node, adds and removes do
// nothing.
constexpr u32 ActionAccess = MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub |
                             MwAccess_VirtualGet | MwAccess_VirtualSet | MwAccess_VirtualAdd |
                             MwAccess_VirtualSub;
} // namespace

struct CSceneSector::SMwMembers
{
    using C = CSceneSector;
    static inline CMwMemberInfoClass Zone = MwMemberClass(
        Member_Zone, "Zone", MW_FIELD(C, m_Zone), "Zone",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, &CHmsZone::s_MwClassInfo);
    static inline CMwMemberInfoClass PlaySound =
        MwMemberClass(Member_PlaySound, "PlaySound", MW_NO_FIELD, "Play Sound", ActionAccess,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Zone, &PlaySound};
};
MW_REGISTER_MEMBERS(CSceneSector, CSceneSector::SMwMembers::Table)

CSceneSector::CSceneSector() = default;

CSceneSector::~CSceneSector()
{
    // Without a zone there is nothing to empty or release.
    if (!m_Zone)
        return;
    RemoveAll();
    // The owner is cleared only when it still names this sector, since another sector may have
    // taken the zone meanwhile.
    if (m_Zone->GetOwner() == this)
        m_Zone->SetOwner(nullptr);
    MwStoreRef(m_Zone, nullptr);
}

void CSceneSector::SetZone(CHmsZone* zone)
{
    // Setting the same zone again only reasserts ownership; the held count is not touched.
    if (zone == m_Zone)
    {
        if (zone)
            zone->SetOwner(this);
        return;
    }
    // The old zone's owner is cleared while that zone is still held, and only when it names this
    // sector.
    if (m_Zone && m_Zone->GetOwner() == this)
        m_Zone->SetOwner(nullptr);
    MwStoreRef(m_Zone, zone);
    if (zone)
        zone->SetOwner(this);
}

void CSceneSector::CreateZone()
{
    SetZone(new CHmsZoneDynamic);
}

void CSceneSector::AddMobil(CSceneMobil* mobil, const GmIso4& location)
{
    // Without a zone the mobil is not placed and its sector is left as it was.
    if (!mobil || !m_Zone)
        return;
    m_Zone->AddItem(mobil->GetItem(), location);
    mobil->SetSector(this);
    if (m_Scene)
        m_Scene->AddMobil(mobil);
}

void CSceneSector::RemoveMobil(CSceneMobil* mobil)
{
    if (!mobil)
        return;
    // The mobil is cleared from this sector even when the sector has no zone or scene.
    mobil->ClearSector(this);
    if (m_Zone)
        m_Zone->RemoveItem(mobil->GetItem());
    if (m_Scene)
        m_Scene->RemoveMobil(mobil);
}

void CSceneSector::AddObject(CSceneObject* object, const GmIso4& location)
{
    if (!object)
        return;
    if (object->IsKindOf(CSceneMobil::ClassId))
    {
        AddMobil(static_cast<CSceneMobil*>(object), location);
        return;
    }
    object->SetSector(this);
    // The location is set relative to this sector after the object knows its sector.
    object->SetLocation(location, this);
    // A field's point object, placed in the zone with it, is also one of the
    // zone's field emitters (once).
    if (object->IsKindOf(CSceneField::ClassId) && m_Zone)
        if (CHmsForceField* field = static_cast<CSceneField*>(object)->GetForceField())
            if (!HasFieldCorpus(m_Zone, field))
                m_Zone->AddFieldEmitter(field);
    // Scenes that are not 3D do not list plain objects; only mobils reach them, through AddMobil.
    if (m_Scene && m_Scene->IsKindOf(CScene3d::ClassId))
        static_cast<CScene3d*>(m_Scene)->AddObject(object);
}

void CSceneSector::RemoveObject(CSceneObject* object)
{
    if (!object)
        return;
    // Mobils go through RemoveMobil so their corpus leaves the zone.
    if (object->IsKindOf(CSceneMobil::ClassId))
    {
        RemoveMobil(static_cast<CSceneMobil*>(object));
        return;
    }
    object->ClearSector(this);
    if (m_Scene && m_Scene->IsKindOf(CScene3d::ClassId))
        static_cast<CScene3d*>(m_Scene)->RemoveObject(object);
}

void CSceneSector::RemoveAll()
{
    if (!m_Zone)
        return;
    CFastBucketBuffer<CHmsCorpus*>& corpuses = m_Zone->GetCorpusBuckets();
    // Example: with five corpuses and i at 2, removing that mobil leaves four, so i stays at 2 and
    // the corpus now there is checked next. A corpus that is not a mobil's, or whose removal did
    // not shorten the list, advances i.
    u32 i = 0;
    while (i < corpuses.GetCount())
    {
        const u32 before = corpuses.GetCount();
        CHmsItem* item = corpuses.GetData()[i]->GetItem();
        CMwNod* owner = item ? item->GetOwner() : nullptr;
        if (owner && owner->IsKindOf(CSceneMobil::ClassId))
            RemoveMobil(static_cast<CSceneMobil*>(owner));
        // A removal that shortened the list brought another corpus here.
        if (corpuses.GetCount() >= before)
            ++i;
    }

    CFastBucketBuffer<CHmsCorpusLight*>& lights = m_Zone->GetLightBuckets();
    // The light buckets are copied and their owners gathered first, so RemoveObject changing the
    // zone's lights does not disturb the walk over them.
    const std::vector<CHmsCorpusLight*> copy(lights.GetData(), lights.GetData() + lights.GetCount());
    std::vector<CSceneObject*> owners;
    for (CHmsCorpusLight* corpusLight : copy)
    {
        CHmsLight* light = corpusLight->GetLight();
        CMwNod* owner = light ? light->GetOwner() : nullptr;
        if (owner && owner->IsKindOf(CSceneObject::ClassId))
            owners.push_back(static_cast<CSceneObject*>(owner));
    }
    for (CSceneObject* object : owners)
        RemoveObject(object);
}

void CSceneSector::PlaySound(CMwNod* sound)
{
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    // Only a CPlugSound plays; other nodes are ignored.
    if (port && sound && sound->IsKindOf(CPlugSound::ClassId))
        port->PlaySound(static_cast<CPlugSound*>(sound), m_Zone);
}

u32 CSceneSector::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Reads of PlaySound answer a null node; every other member goes to the base.
    if (MwCurrentMemberId(path) == Member_PlaySound)
        return MwAnswerNod(path, out, nullptr);
    return CMwNod::VirtualGet(path, out);
}

u32 CSceneSector::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    if (memberId != Member_Zone && memberId != Member_PlaySound)
        return CMwNod::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // When MwForwardPastNod takes the write, Zone answers the forwarded result and PlaySound
    // answers Ok regardless; PlaySound forwards to no node.
    if (MwForwardPastNod(path, memberId == Member_Zone ? m_Zone : nullptr, result,
                         [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return memberId == Member_Zone ? result : MwParam_Ok;
    // Otherwise the value is taken as a node: PlaySound plays it, Zone accepts null (letting the
    // zone go) or a zone, and any other class answers MwParam_NotFound.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (memberId == Member_PlaySound)
        PlaySound(nod);
    else if (!nod || nod->IsKindOf(CHmsZone::ClassId))
        SetZone(static_cast<CHmsZone*>(nod));
    else
        return MwParam_NotFound;
    return MwParam_Ok;
}

u32 CSceneSector::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_PlaySound)
        return CMwNod::VirtualAdd(path, value);
    // Adds and removes on PlaySound only consume the path element and succeed.
    path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CSceneSector::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_PlaySound)
        return CMwNod::VirtualSub(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CSceneSector::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    {
        CMwNod* scene = m_Scene; // not counted: the scene holds the sector
        CSystemNodArchive::ArchiveUncountedNodRefOfClass(ar, scene, CScene::ClassId);
        CMwNod* zone = m_Zone;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, zone, CHmsZone::ClassId);
        // The fields are set only after both references are archived, and the zone goes through
        // SetZone so the sector becomes its owner again.
        if (!ar.IsWriting())
        {
            m_Scene = static_cast<CScene*>(scene);
            SetZone(static_cast<CHmsZone*>(zone));
        }
        return 0;
    }
    case ClassId + 1:
    {
        // Reads consume the twelve reals and drop them; writes put out zeros.
        f32 unused[UnusedRealCount] = {};
        ar.ArchiveReal(unused, UnusedRealCount);
        return 0;
    }
    case ClassId + 2:
        m_Id.Archive(ar);
        return 0;
    // This chunk is only read: its two corners are turned into the box.
    case ClassId + 3:
    {
        GmVec3 corners[2] = {};
        ar.ArchiveReal(&corners[0].x, 3);
        ar.ArchiveReal(&corners[1].x, 3);
        m_Box.SetCorners(corners[0], corners[1]);
        return 0;
    }
    // Centre and half-size are archived as they are, three reals each.
    case ClassId + 4:
        ar.ArchiveReal(&m_Box.m_Center.x, 3);
        ar.ArchiveReal(&m_Box.m_HalfSize.x, 3);
        return 0;
    default:
        // Unknown chunks go to the base.
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}
