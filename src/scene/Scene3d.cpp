/*
 * Keeps a 3D scene's parts in lists of counted nodes (sectors, gates, lights, locations, paths,
 * sounds, fields, traffic paths) beside a traffic graph, moods, a scene effect and camera
 * settings. Objects reach a list through AddObject, which picks the list by kind, or through a
 * sector placing them; cameras go to the camera calls instead. A fast call installed at
 * construction updates the gates and then every sector zone's portal crossings. The camera far Z
 * and clear colour reach the cameras on each member set and after reading. ArchiveChunk reads and
 * writes one list per chunk, placing read objects only in sectors this scene already lists.
 */
#include "scene/Scene3d.h"

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "modeling/CrystalLink.h"
#include "modeling/CrystalMesh.h"
#include "plug/generator/PlugCrystal.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneCamera.h"
#include "scene/SceneField.h"
#include "scene/SceneFx.h"
#include "scene/SceneGate.h"
#include "scene/SceneLight.h"
#include "scene/SceneLocation.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMoods.h"
#include "scene/SceneNodList.h"
#include "scene/ScenePath.h"
#include "scene/ScenePocLink.h"
#include "scene/SceneSector.h"
#include "scene/SceneSoundSource.h"
#include "scene/toys/SceneMobilTraffic.h"
#include "scene/toys/SceneTrafficGraph.h"
#include "scene/toys/SceneTrafficPath.h"
#include "system/SystemNodArchive.h"

#include <cstdio>
#include <vector>

MW_REGISTER_CLASS(CScene3d, CScene)

namespace
{
// Lists are exposed for reading only, so their entries cannot be replaced through the members.
constexpr u32 ListRead = MwAccess_Read;
// Members with this access are written through VirtualSet, which is how a new far Z or colour
// reaches the cameras.
constexpr u32 SetByClass = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

// Builds a read-only member for a fast buffer of node pointers; the name serves as both the member
// name and the display name.
template <class FieldRef>
constexpr CMwMemberInfoContainer NodList(u32 memberId, const char* name, const FieldRef& field,
                                         const char* elemName, const CMwClassInfo* elemInfo)
{
    return MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), memberId, name, field, name,
                             ListRead, MwToolFlags_Default, MwAccess_Read, elemName, elemInfo);
}
} // namespace

struct CScene3d::SMwMembers
{
    using C = CScene3d;
    static inline CMwMemberInfoContainer Sectors =
        NodList(Member_Sectors, "Sectors", MW_FIELD(C, m_Sectors), "Sector", &CSceneSector::s_MwClassInfo);
    static inline CMwMemberInfoContainer Lights =
        NodList(Member_Lights, "Lights", MW_FIELD(C, m_Lights), "Light", &CSceneObject::s_MwClassInfo);
    static inline CMwMemberInfoContainer Gates =
        NodList(Member_Gates, "Gates", MW_FIELD(C, m_Gates), "Gate", &CSceneGate::s_MwClassInfo);
    static inline CMwMemberInfoContainer Locations = NodList(
        Member_Locations, "Locations", MW_FIELD(C, m_Locations), "Location", &CSceneObject::s_MwClassInfo);
    static inline CMwMemberInfoContainer Paths =
        NodList(Member_Paths, "Paths", MW_FIELD(C, m_Paths), "Path", &CScenePath::s_MwClassInfo);
    static inline CMwMemberInfoContainer Sounds =
        NodList(Member_Sounds, "Sounds", MW_FIELD(C, m_Sounds), "Sound", &CSceneObject::s_MwClassInfo);
    static inline CMwMemberInfoContainer Fields =
        NodList(Member_Fields, "Fields", MW_FIELD(C, m_Fields), "Field", &CSceneObject::s_MwClassInfo);
    static inline CMwMemberInfoClass TrafficGraph =
        MwMemberClass(Member_TrafficGraph, "TrafficGraph", MW_FIELD(C, m_TrafficGraph), "Traffic Graph",
                      MwAccess_Read, MwToolFlags_Default, &CSceneTrafficGraph::s_MwClassInfo);
    // Written out in full because its display name ("Traffic Paths") differs from its member name,
    // which NodList cannot express.
    static inline CMwMemberInfoContainer TrafficPaths = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_TrafficPaths, "TrafficPaths",
        MW_FIELD(C, m_TrafficPaths), "Traffic Paths", ListRead, MwToolFlags_Default, MwAccess_Read,
        "TrafficPath", &CSceneTrafficPath::s_MwClassInfo);
    static inline CMwMemberInfo CameraFarZ = MwMemberValue(
        EMwType_Real, Member_CameraFarZ, "CameraFarZ", MW_FIELD(C, m_CameraFarZ), "Camera FarZ", SetByClass);
    static inline CMwMemberInfo CameraClearColor =
        MwMemberValue(EMwType_Color, Member_CameraClearColor, "CameraClearColor",
                      MW_FIELD(C, m_CameraClearColor), "Camera Clear Color", SetByClass);
    static inline CMwMemberInfoClass SceneFx =
        MwMemberClass(Member_SceneFx, "SceneFx", MW_FIELD(C, m_SceneFx), "Scene Fx", SetByClass,
                      MwToolFlags_Default, &CSceneFx::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {
        &Sectors,      &Lights,       &Gates,      &Locations,        &Paths,  &Sounds, &Fields,
        &TrafficGraph, &TrafficPaths, &CameraFarZ, &CameraClearColor, &SceneFx};
};
MW_REGISTER_MEMBERS(CScene3d, CScene3d::SMwMembers::Table)

CScene3d::CScene3d()
{
    // Identity until chunk 0x7 reads a camera location into it.
    m_CameraLocation.SetIdentity();
    // The call must be added before InstallAll to be installed; the destructor uninstalls it
    // before the gates and sectors it walks are let go.
    m_Cmds.AddFastCall(this, &CScene3d::UpdateGatesAndPortals, EMwScheme_SceneContacts);
    m_Cmds.InstallAll();
}

CScene3d::~CScene3d()
{
    // The traffic paths are let go before the graph they are bound to.
    SceneListReleaseAll(m_TrafficPaths, [](CSceneTrafficPath*) {});
    MwStoreRef(m_TrafficGraph, nullptr);
    m_Cmds.UninstallAll();
    SceneListReleaseAll(m_Gates, [](CSceneGate*) {});
    // A sector that outlives the scene forgets it; one that dies here takes
    // its mobils out of the scene first.
    while (m_Sectors.GetCount() > 0)
    {
        // SceneListTake hands over the list's reference; a count above one means a holder besides
        // this local one, so the sector survives and must drop its scene. With a count of exactly
        // one, it dies at the end of the iteration.
        CMwNodRef<CSceneSector> sector = SceneListTake(m_Sectors, 0);
        if (sector->GetRefCount() > 1)
            sector->SetScene(nullptr);
    }
    // A placed object that outlives the scene forgets it.
    auto forget = [this](CSceneObject* object)
    {
        // An object already moved to another scene keeps that scene.
        if (object->GetScene() == this)
            object->SetScene(nullptr);
    };
    SceneListReleaseAll(m_Lights, forget);
    // Paths are only let go; they are not told of the scene.
    SceneListReleaseAll(m_Paths, [](CMwNod*) {});
    SceneListReleaseAll(m_Locations, forget);
    SceneListReleaseAll(m_Sounds, forget);
    SceneListReleaseAll(m_Fields, forget);
    m_Moods = nullptr;
    // Dropped directly, so unlike SetSceneFx its cameras are not cleared.
    MwStoreRef(m_SceneFx, nullptr);
}

// Setting the held effect again does nothing. A null effect clears the old one's cameras and drops
// it.
void CScene3d::SetSceneFx(CSceneFx* fx)
{
    if (fx == m_SceneFx)
        return;
    // The new effect is filled from the old one while the old one still has its cameras.
    if (fx && m_SceneFx)
        fx->CopyFrom(m_SceneFx);
    // The effect replaced keeps no camera, even when something else holds it.
    if (m_SceneFx)
        m_SceneFx->ClearCameras();
    MwStoreRef(m_SceneFx, fx);
}

// A null name is kept as empty text. Without moods, the name is stored but nothing is applied.
void CScene3d::SetMoods(CSceneMoods* moods, const char* moodName)
{
    m_Moods = moods;
    m_MoodName = moodName ? moodName : "";
    if (m_Moods)
        m_Moods->ApplyMood(m_MoodName.GetText(), this);
}

// An index past the end gives null rather than failing.
CSceneSector* CScene3d::GetSector(u32 index) const
{
    return index < m_Sectors.GetCount() ? m_Sectors[index] : nullptr;
}

// Once AddSector has listed the sector, the returned pointer rests on the list's hold, since the
// local reference goes at return.
CSceneSector* CScene3d::AddNewSector(u32 flags)
{
    CMwNodRef<CSceneSector> sector(new CSceneSector);
    sector->CreateZone();
    AddSector(sector.Get(), flags);
    return sector.Get();
}

// Duplicates are not checked here; the sectors chunk checks them before calling.
void CScene3d::AddSector(CSceneSector* sector, u32 flags)
{
    if (!sector)
        return;
    SceneListAdd(m_Sectors, sector);
    sector->SetScene(this);
    // Only a sector without an assigned id is named, and only then does the counter move. For
    // example, a counter of 3 gives "Sector3" and becomes 4. The counter is saved in chunk 0xC, so
    // numbering continues after a reload.
    MwId* id = sector->GetMwIdPtr();
    if (id && id->IsUnassigned())
    {
        // "Sector" plus at most ten decimal digits fits in 32 bytes.
        char name[32];
        std::snprintf(name, sizeof(name), "Sector%u", static_cast<unsigned>(m_SectorCounter));
        sector->SetIdName(name);
        ++m_SectorCounter;
    }
    if (flags & SectorFlag_AmbientLight)
    {
        // A grey ambient light placed at the sector's origin; after AddObject the local reference
        // is let go.
        CMwNodRef<CSceneLight> light(new CSceneLight);
        light->CreateAmbient({0.35f, 0.35f, 0.35f});
        GmIso4 identity;
        identity.SetIdentity();
        sector->AddObject(light.Get(), identity);
    }
}

void CScene3d::AddGate(CSceneGate* gate)
{
    // Unlike paths and traffic paths, gates are not checked for duplicates.
    if (gate)
        SceneListAdd(m_Gates, gate);
}

void CScene3d::AddPath(CScenePath* path)
{
    // A path listed already is not added twice.
    if (path && SceneListIndexOf(m_Paths, path) < 0)
        SceneListAdd<CMwNod>(m_Paths, path);
}

// The first matching kind wins, in the order field, location, light, sound; any other kind has no
// list and gives null.
CFastBuffer<CSceneObject*>* CScene3d::ListOfKind(const CSceneObject* object)
{
    if (object->IsKindOf(CSceneField::ClassId))
        return &m_Fields;
    if (object->IsKindOf(CSceneLocation::ClassId))
        return &m_Locations;
    if (object->IsKindOf(CSceneLight::ClassId))
        return &m_Lights;
    if (object->IsKindOf(CSceneSoundSource::ClassId))
        return &m_Sounds;
    return nullptr;
}

// Duplicates are refused, but SetScene runs before that check, so an object of a kind with no list
// still takes this scene.
void CScene3d::AddObject(CSceneObject* object)
{
    if (!object)
        return;
    if (object->IsKindOf(CSceneCamera::ClassId))
    {
        AddCamera(static_cast<CSceneCamera*>(object));
        return;
    }
    object->SetScene(this);
    CFastBuffer<CSceneObject*>* list = ListOfKind(object);
    if (!list || SceneListIndexOf(*list, object) >= 0)
        return;
    // The local reference keeps the object alive during OnAddedToScene, then Detach hands that
    // reference to the list, so each entry holds one.
    CMwNodRef<CSceneObject> held(object);
    object->OnAddedToScene();
    list->Add(held.Detach());
}

void CScene3d::RemoveObject(CSceneObject* object)
{
    if (!object)
        return;
    if (object->IsKindOf(CSceneCamera::ClassId))
    {
        RemoveCamera(static_cast<CSceneCamera*>(object));
        return;
    }
    // An object with no list, or not in its list, is left untouched.
    CFastBuffer<CSceneObject*>* list = ListOfKind(object);
    const s32 index = list ? SceneListIndexOf(*list, object) : -1;
    if (index < 0)
        return;
    // Keeps the object alive through OnRemovedFromScene and the taking. The list's reference is
    // dropped with the discarded result, so the object may die when this method returns. Its scene
    // is not reset here.
    CMwNodRef<CSceneObject> held(object);
    object->OnRemovedFromScene();
    (void)SceneListTake(*list, static_cast<u32>(index));
}

void CScene3d::DetachObject(CSceneObject* object)
{
    if (!object)
        return;
    // Mobils leave through DetachMobil; other objects leave their sector before their list.
    if (object->IsKindOf(CSceneMobil::ClassId))
    {
        DetachMobil(static_cast<CSceneMobil*>(object));
        return;
    }
    if (CSceneSector* sector = object->GetSector())
        object->ClearSector(sector);
    RemoveObject(object);
}

// The sector is found through the zone of the item's first corpus. An item with no corpus is not
// placed, so nothing is done, not even RemoveMobil. A zone owned by something other than a sector
// gives ClearSector a null sector.
void CScene3d::DetachMobil(CSceneMobil* mobil)
{
    if (!mobil)
        return;
    CHmsItem* item = mobil->GetItem();
    CHmsCorpus* first = item->GetCorpus(0);
    if (!first)
        return;
    CHmsZone* zone = first->GetZone();
    CMwNod* owner = zone ? zone->GetOwner() : nullptr;
    CSceneSector* sector =
        owner && owner->IsKindOf(CSceneSector::ClassId) ? static_cast<CSceneSector*>(owner) : nullptr;
    // Detaches after the sector has been looked up, since the lookup reads the corpus's zone.
    item->DetachFromZones();
    mobil->ClearSector(sector);
    RemoveMobil(mobil);
}

// Each camera reads the scene's far Z and clear colour again.
void CScene3d::UpdateCameras()
{
    for (u32 i = 0; i < m_Cameras.GetCount(); ++i)
        m_Cameras[i]->ApplySceneSettings();
}

// Gates are updated before the portal crossings; sectors without a zone are skipped.
void CScene3d::UpdateGatesAndPortals()
{
    for (u32 i = 0; i < m_Gates.GetCount(); ++i)
        m_Gates[i]->Update();
    for (u32 i = 0; i < m_Sectors.GetCount(); ++i)
        if (CHmsZone* zone = m_Sectors[i]->GetZone())
            zone->UpdatePortalCrossings();
}

void CScene3d::SetTrafficGraph(CSceneTrafficGraph* graph)
{
    // A null graph is also passed to every traffic path.
    MwStoreRef(m_TrafficGraph, graph);
    for (CSceneTrafficPath* path : m_TrafficPaths)
        path->SetGraph(m_TrafficGraph, true);
}

void CScene3d::AddTrafficPath(CSceneTrafficPath* path)
{
    // A duplicate is refused; a new path is bound to the current graph, which may be null.
    if (!path || SceneListIndexOf(m_TrafficPaths, path) >= 0)
        return;
    SceneListAdd(m_TrafficPaths, path);
    path->SetGraph(m_TrafficGraph, true);
}

// Any nonzero value refreshes traffic mobils with true and zero with false. Mobils of other
// classes are skipped.
void CScene3d::SetTrafficFlag(u32 value)
{
    m_TrafficFlag = value;
    // The scene's mobils are those placed in its sectors.
    for (u32 i = 0; i < GetMobilCount(); ++i)
        if (CSceneMobil* mobil = GetMobil(i); mobil && mobil->IsKindOf(CSceneMobilTraffic::ClassId))
            static_cast<CSceneMobilTraffic*>(mobil)->Refresh(value != 0);
}

// After the base load, the stored flag is applied again to the mobils now present.
void CScene3d::OnLoaded()
{
    CScene::OnLoaded();
    SetTrafficFlag(m_TrafficFlag);
}

u32 CScene3d::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    // A value MwTakeValue refuses gives NullOrRange and leaves the cameras as they were.
    case Member_CameraFarZ:
        if (!MwTakeValue(path, value, m_CameraFarZ))
            return MwParam_NullOrRange;
        UpdateCameras();
        return MwParam_Ok;
    case Member_CameraClearColor:
        if (!MwTakeValue(path, value, m_CameraClearColor))
            return MwParam_NullOrRange;
        UpdateCameras();
        return MwParam_Ok;
    // A path that goes on past this member is forwarded to the current effect. Otherwise the value
    // is the effect itself: null clears it, and a node of another class gives NotFound.
    case Member_SceneFx:
    {
        u32 result = MwParam_Ok;
        if (MwForwardPastNod(path, m_SceneFx, result, [&](CMwNod& fx) { return fx.ParamSet(path, value); }))
            return result;
        auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CSceneFx::ClassId))
            return MwParam_NotFound;
        SetSceneFx(static_cast<CSceneFx*>(nod));
        return MwParam_Ok;
    }
    default:
        return CScene::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------------------
// Archive

namespace
{
// Least bytes of the entries in binary: a node reference takes at least its
// four-byte index, a location twelve reals.
constexpr u32 RefBytes = 4;
// 2 × 4 + 48 = 56 bytes, the least size per entry passed to CheckReadCount.
constexpr u32 PlacedEntryBytes = 2 * RefBytes + 12 * 4;
// 8 bytes: the field and its sector, with no location.
constexpr u32 FieldEntryBytes = 2 * RefBytes;
// Two ends (solid reference, identifier, element index), then two locations.
constexpr u32 CrystalEntryBytes = 2 * (RefBytes + 4 + 4) + 24 * 4;
// The word the reference location is preceded by.
constexpr u32 ReferenceLocationTag = 0xFFFFFFFF;

// A mobil with at least one corpus is in a zone already.
bool IsPlacedMobil(const CMwNod* object)
{
    return object->IsKindOf(CSceneMobil::ClassId) &&
           static_cast<const CSceneMobil*>(object)->GetItem()->GetCorpusCount() > 0;
}

// A light with no active link; ArchivePlaced writes only these with the locations.
bool LightStandsAlone(const CSceneObject* object)
{
    return object->IsKindOf(CSceneLight::ClassId) && !object->GetActiveLink();
}
} // namespace

// Used by ArchiveNodList when it is given no class; the node is returned whether or not RefuseRead
// ran.
CMwNod* CScene3d::ReadPartNod(CClassicArchive& ar)
{
    CMwNod* nod = nullptr;
    ar.ArchiveNodRef(nod);
    if (nod && nod->IsKindOf(CScene::ClassId))
        RefuseRead("Scene3d: a scene where a part of one is expected");
    return nod;
}

// Null, or a sector this scene does not list, gives false.
bool CScene3d::IsOwnSector(const CMwNod* sector) const
{
    return sector && SceneListIndexOf(m_Sectors, sector) >= 0;
}

// Each entry is the object, its sector and a location; chunk 0x4 writes locations plus lone
// lights, and chunk 0x9 writes sounds. Reading places through the sector's AddObject and does not
// touch the list passed in.
void CScene3d::ArchivePlaced(CClassicArchive& ar, CFastBuffer<CSceneObject*>& list, bool withLights)
{
    if (ar.IsWriting())
    {
        // The lights that stand on their own go with the locations, so that a
        // sector keeps its ambient light; the lights a mobil carries come
        // back with their mobil.
        std::vector<CSceneObject*> written(list.GetData(), list.GetData() + list.GetCount());
        if (withLights)
            for (CSceneObject* light : m_Lights)
                if (LightStandsAlone(light))
                    written.push_back(light);
        u32 count = static_cast<u32>(written.size());
        ar.WriteNat32(&count);
        for (CSceneObject* object : written)
        {
            CMwNod* nod = object;
            ar.ArchiveNodRef(nod);
            CSceneSector* sector = object->GetSector();
            CMwNod* sectorNod = sector;
            ar.ArchiveNodRef(sectorNod);
            // An object with no location in its sector is written at identity, so each entry keeps
            // its shape.
            const GmIso4* placed = object->GetLocation(sector);
            GmIso4 location;
            location.SetIdentity();
            if (placed)
                location = *placed;
            ArchiveLocation(ar, location);
        }
        return;
    }
    u32 count = 0;
    ar.ReadNat32(&count);
    // The count is checked before any entry is read.
    CheckReadCount(ar, count, PlacedEntryBytes);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneObject::ClassId);
        CMwNodRef<CMwNod> object(nod);
        CMwNod* sectorNod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, sectorNod, CSceneSector::ClassId);
        GmIso4 location;
        location.SetIdentity();
        ArchiveLocation(ar, location);
        // An entry with no sector of this scene cannot be placed; a mobil
        // placed already (by the mobils chunk) stays where it is.
        if (object && IsOwnSector(sectorNod) && !IsPlacedMobil(object.Get()))
            static_cast<CSceneSector*>(sectorNod)->AddObject(static_cast<CSceneObject*>(object.Get()),
                                                             location);
    }
}

void CScene3d::ArchiveFields(CClassicArchive& ar)
{
    // Writing sends the current count; reading overwrites it with the stored one.
    u32 count = m_Fields.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CSceneObject* field : m_Fields)
        {
            CMwNod* nod = field;
            ar.ArchiveNodRef(nod);
            // Fields carry no location; on reading, each is placed at identity.
            CMwNod* sector = field->GetSector();
            ar.ArchiveNodRef(sector);
        }
        return;
    }
    CheckReadCount(ar, count, FieldEntryBytes);
    m_Fields.Reserve(m_Fields.GetCount() + count);
    GmIso4 identity;
    identity.SetIdentity();
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneField::ClassId);
        CMwNodRef<CMwNod> field(nod);
        CMwNod* sectorNod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, sectorNod, CSceneSector::ClassId);
        // A field whose sector is not one of the scene's stays out of it.
        if (field && IsOwnSector(sectorNod))
            static_cast<CSceneSector*>(sectorNod)->AddObject(static_cast<CSceneObject*>(field.Get()),
                                                             identity);
    }
}

// Reading collects every entry before touching the list; a count of zero keeps the current list.
// Otherwise the list is let go and rebuilt from the non-null entries. A zero class id reads parts
// through ReadPartNod.
template <class T>
void CScene3d::ArchiveNodList(CClassicArchive& ar, CFastBuffer<T*>& list, u32 classId)
{
    // The version word: written as 10, read and dropped.
    u32 version = ListChunkVersion;
    ar.ArchiveNat32(&version);
    u32 count = list.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CMwNod* nod : list)
        {
            CMwNod* written = nod;
            ar.ArchiveNodRef(written);
        }
        return;
    }
    CheckReadCount(ar, count, RefBytes);
    std::vector<CMwNodRef<CMwNod>> read;
    read.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        if (classId)
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, classId);
        else
            nod = ReadPartNod(ar);
        read.emplace_back(nod);
    }
    if (count == 0)
        return;
    SceneListReleaseAll(list, [](T*) {});
    for (CMwNodRef<CMwNod>& nod : read)
        if (nod) // an empty entry would only trip up whoever walks the list
            SceneListAdd(list, static_cast<T*>(nod.Get()));
}

// Walks solid, tree root, node of that id, then its generator, which must be a crystal, then the
// mesh link at the index. Any missing step or an index out of range gives null.
CCrystalLink* CScene3d::FindCrystalLink(CPlugSolid* solid, MwId id, u32 index)
{
    CPlugTree* root = solid ? solid->GetTree() : nullptr;
    CPlugTree* node = root ? root->FindById(id) : nullptr;
    CPlugTreeGenerator* generator = node ? node->GetGenerator() : nullptr;
    if (!generator || !generator->IsKindOf(CPlugCrystal::ClassId))
        return nullptr;
    CCrystalMesh* mesh = static_cast<CPlugCrystal*>(generator)->GetMesh();
    return mesh && index < mesh->m_Links.GetCount() ? mesh->m_Links[index] : nullptr;
}

void CScene3d::ArchiveCrystalLinks(CClassicArchive& ar)
{
    // Files of the current format carry no links. A file of the older format
    // is given an empty list, which reads back as such.
    if (ar.IsRFlagSet())
        return;
    // Counts link ends, two per entry. For example, 6 gives 3 entries, and an odd 5 gives 2.
    // Writing sends 0.
    u32 n = 0;
    ar.ArchiveNat32(&n);
    if (ar.IsWriting())
        return;
    const u32 entries = n / 2;
    CheckReadCount(ar, entries, CrystalEntryBytes);
    for (u32 i = 0; i < entries; ++i)
    {
        CCrystalLink* ends[2] = {};
        for (u32 end = 0; end < 2; ++end)
        {
            CMwNod* solid = nullptr;
            CSystemNodArchive::ArchiveNodRefOfClass(ar, solid, CPlugSolid::ClassId);
            MwId id;
            id.Archive(ar);
            u32 element = 0;
            ar.ReadNat32(&element);
            ends[end] = FindCrystalLink(static_cast<CPlugSolid*>(solid), id, element);
        }
        // Each end's element takes its 12 reals (rotation row by row, then
        // translation) as its location.
        f32 locations[24] = {};
        // The reals are read even when an end is missing, so the next entry starts at the right
        // place.
        ar.ReadReal(locations, 24);
        if (ends[0] && ends[1])
        {
            for (u32 end = 0; end < 2; ++end)
            {
                const f32* reals = locations + 12 * end;
                GmIso4& location = ends[end]->m_Location;
                for (u32 k = 0; k < 9; ++k)
                    location.m_Rot.m[k] = reals[k];
                location.m_Trans.Set(reals[9], reals[10], reals[11]);
            }
            continue;
        }
        // One log line per entry with an end that is not found; reading goes on.
        LogLine.Clear();
        LogLine.Append("Scene loading : Cannot link\r\n");
        LogFlush();
    }
}

u32 CScene3d::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Read sectors are appended without an ambient light, and ones listed already are skipped.
    case ClassId: // sectors
    {
        u32 count = m_Sectors.GetCount();
        ar.ArchiveNat32(&count);
        if (ar.IsWriting())
        {
            for (CSceneSector* sector : m_Sectors)
            {
                CMwNod* nod = sector;
                ar.ArchiveNodRef(nod);
            }
            return 0;
        }
        CheckReadCount(ar, count, RefBytes);
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = nullptr;
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneSector::ClassId);
            if (nod && SceneListIndexOf(m_Sectors, nod) < 0)
                AddSector(static_cast<CSceneSector*>(nod), 0);
        }
        return 0;
    }
    // Read gates are appended; ones listed already are skipped.
    case ClassId + 0x1: // gates
    {
        u32 count = m_Gates.GetCount();
        ar.ArchiveNat32(&count);
        if (ar.IsWriting())
        {
            for (CSceneGate* gate : m_Gates)
            {
                CMwNod* nod = gate;
                ar.ArchiveNodRef(nod);
            }
            return 0;
        }
        CheckReadCount(ar, count, RefBytes);
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = nullptr;
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneGate::ClassId);
            if (nod && SceneListIndexOf(m_Gates, nod) < 0)
                AddGate(static_cast<CSceneGate*>(nod));
        }
        return 0;
    }
    case ClassId + 0x4:
        ArchivePlaced(ar, m_Locations, true);
        return 0;
    case ClassId + 0x5:
        ArchiveNodList(ar, m_Paths, CScenePath::ClassId);
        return 0;
    case ClassId + 0x7:
    {
        // Reading stores the word in tag without checking it.
        u32 tag = ReferenceLocationTag;
        ar.ArchiveNat32(&tag);
        ArchiveLocation(ar, m_CameraLocation);
        return 0;
    }
    case ClassId + 0x8:
        ArchiveFields(ar);
        return 0;
    case ClassId + 0x9:
        ArchivePlaced(ar, m_Sounds, false);
        return 0;
    // Reading hands both to SetMoods, so the mood is applied at once.
    case ClassId + 0xB:
    {
        // The moods as a node reference, then the name of the mood they
        // apply; reading places that mood once both are read.
        CMwNod* moods = m_Moods.Get();
        CSystemNodArchive::ArchiveNodRefOfClass(ar, moods, CSceneMoods::ClassId);
        CFastString name = m_MoodName;
        ar.ArchiveString(&name);
        if (!ar.IsWriting())
            SetMoods(static_cast<CSceneMoods*>(moods), name.GetText());
        return 0;
    }
    // Keeps the "SectorN" numbering going across saves.
    case ClassId + 0xC:
        ar.ArchiveNat32(&m_SectorCounter);
        return 0;
    case ClassId + 0xE:
        ArchiveCrystalLinks(ar);
        return 0;
    case ClassId + 0xF:
    {
        // The traffic graph, then the traffic paths, each bound to the graph
        // (keeping its scene paths) once read.
        CMwNod* graph = m_TrafficGraph;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, graph, CSceneTrafficGraph::ClassId);
        if (!ar.IsWriting())
            MwStoreRef(m_TrafficGraph, static_cast<CSceneTrafficGraph*>(graph));
        ArchiveNodList(ar, m_TrafficPaths, CSceneTrafficPath::ClassId);
        if (!ar.IsWriting())
            for (CSceneTrafficPath* path : m_TrafficPaths)
                path->SetGraph(m_TrafficGraph, true);
        return 0;
    }
    case ClassId + 0x10:
        // Reads three reals starting at the colour's x, relying on its three parts being
        // contiguous.
        ar.ArchiveReal(&m_CameraFarZ, 1);
        ar.ArchiveReal(&m_CameraClearColor.x, 3);
        if (!ar.IsWriting())
            UpdateCameras();
        return 0;
    case ClassId + 0x11:
    {
        // On reading, SetSceneFx fills the read effect from the current one before replacing it.
        CMwNod* fx = m_SceneFx;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, fx, CSceneFx::ClassId);
        if (!ar.IsWriting())
            SetSceneFx(static_cast<CSceneFx*>(fx));
        return 0;
    }
    case ClassId + 0x2:
    case ClassId + 0x3:
    case ClassId + 0x6:
    case ClassId + 0xA:
    case ClassId + 0xD:
        return 0; // older chunks that carry nothing
    default:
        // Chunk ids not handled here go to CScene.
        return CScene::ArchiveChunk(ar, chunkId);
    }
}
