#include "scene/Scene3d.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "scene/SceneCamera.h"
#include "scene/SceneField.h"
#include "scene/SceneGate.h"
#include "scene/SceneLight.h"
#include "scene/SceneLocation.h"
#include "scene/SceneMobil.h"
#include "scene/SceneNodList.h"
#include "scene/ScenePath.h"
#include "scene/SceneSector.h"
#include "scene/SceneSoundSource.h"

#include <cstdio>

MW_REGISTER_CLASS(CScene3d, CScene)

namespace
{
constexpr u32 ListRead = MwAccess_Read;
constexpr u32 SetByClass = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

constexpr CMwMemberInfoContainer NodList(u32 memberId, const char* name, const SMwFieldRef& field,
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
                      MwAccess_Read, MwToolFlags_Default, nullptr);
    static inline CMwMemberInfoContainer TrafficPaths =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_TrafficPaths,
                          "TrafficPaths", MW_FIELD(C, m_TrafficPaths), "Traffic Paths", ListRead,
                          MwToolFlags_Default, MwAccess_Read, "TrafficPath");
    static inline CMwMemberInfo CameraFarZ = MwMemberValue(
        EMwType_Real, Member_CameraFarZ, "CameraFarZ", MW_FIELD(C, m_CameraFarZ), "Camera FarZ", SetByClass);
    static inline CMwMemberInfo CameraClearColor =
        MwMemberValue(EMwType_Color, Member_CameraClearColor, "CameraClearColor",
                      MW_FIELD(C, m_CameraClearColor), "Camera Clear Color", SetByClass);
    static inline CMwMemberInfoClass SceneFx =
        MwMemberClass(Member_SceneFx, "SceneFx", MW_FIELD(C, m_SceneFx), "Scene Fx", SetByClass,
                      MwToolFlags_Default, nullptr);
    static inline CMwMemberInfo* Table[] = {
        &Sectors,      &Lights,       &Gates,      &Locations,        &Paths,  &Sounds, &Fields,
        &TrafficGraph, &TrafficPaths, &CameraFarZ, &CameraClearColor, &SceneFx};
};
MW_REGISTER_MEMBERS(CScene3d, CScene3d::SMwMembers::Table)

CScene3d::CScene3d()
{
    m_CameraLocation.SetIdentity();
    m_Cmds.AddFastCall(this, &CScene3d::UpdateGatesAndPortals, EMwScheme_SceneContacts);
    m_Cmds.InstallAll();
}

CScene3d::~CScene3d()
{
    SceneListReleaseAll(m_TrafficPaths, [](CMwNod*) {});
    MwStoreRef(m_TrafficGraph, nullptr);
    m_Cmds.UninstallAll();
    SceneListReleaseAll(m_Gates, [](CSceneGate*) {});
    // A sector that outlives the scene forgets it; one that dies here takes
    // its mobils out of the scene first.
    while (m_Sectors.GetCount() > 0)
    {
        CMwNodRef<CSceneSector> sector = SceneListTake(m_Sectors, 0);
        if (sector->GetRefCount() > 1)
            sector->SetScene(nullptr);
    }
    // A placed object that outlives the scene forgets it.
    auto forget = [this](CSceneObject* object)
    {
        if (object->GetScene() == this)
            object->SetScene(nullptr);
    };
    SceneListReleaseAll(m_Lights, forget);
    SceneListReleaseAll(m_Paths, [](CMwNod*) {});
    SceneListReleaseAll(m_Locations, forget);
    SceneListReleaseAll(m_Sounds, forget);
    SceneListReleaseAll(m_Fields, forget);
    MwStoreRef(m_Moods, nullptr);
    MwStoreRef(m_SceneFx, nullptr);
}

CSceneSector* CScene3d::GetSector(u32 index) const
{
    return index < m_Sectors.GetCount() ? m_Sectors[index] : nullptr;
}

CSceneSector* CScene3d::AddNewSector(u32 flags)
{
    CMwNodRef<CSceneSector> sector(new CSceneSector);
    sector->CreateZone();
    AddSector(sector.Get(), flags);
    return sector.Get();
}

void CScene3d::AddSector(CSceneSector* sector, u32 flags)
{
    if (!sector)
        return;
    SceneListAdd(m_Sectors, sector);
    sector->SetScene(this);
    MwId* id = sector->GetMwIdPtr();
    if (id && id->IsUnassigned())
    {
        char name[32];
        std::snprintf(name, sizeof(name), "Sector%u", static_cast<unsigned>(m_SectorCounter));
        sector->SetIdName(name);
        ++m_SectorCounter;
    }
    if (flags & SectorFlag_AmbientLight)
    {
        CMwNodRef<CSceneLight> light(new CSceneLight);
        light->CreateAmbient({0.35f, 0.35f, 0.35f});
        GmIso4 identity;
        identity.SetIdentity();
        sector->AddObject(light.Get(), identity);
    }
}

void CScene3d::AddGate(CSceneGate* gate)
{
    if (gate)
        SceneListAdd(m_Gates, gate);
}

void CScene3d::AddPath(CScenePath* path)
{
    if (path && SceneListIndexOf(m_Paths, path) < 0)
        SceneListAdd<CMwNod>(m_Paths, path);
}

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
    CFastBuffer<CSceneObject*>* list = ListOfKind(object);
    const s32 index = list ? SceneListIndexOf(*list, object) : -1;
    if (index < 0)
        return;
    CMwNodRef<CSceneObject> held(object);
    object->OnRemovedFromScene();
    (void)SceneListTake(*list, static_cast<u32>(index));
}

void CScene3d::DetachObject(CSceneObject* object)
{
    if (!object)
        return;
    if (object->IsKindOf(CSceneMobil::ClassId))
    {
        DetachMobil(static_cast<CSceneMobil*>(object));
        return;
    }
    if (CSceneSector* sector = object->GetSector())
        object->ClearSector(sector);
    RemoveObject(object);
}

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
    item->DetachFromZones();
    mobil->ClearSector(sector);
    RemoveMobil(mobil);
}

void CScene3d::UpdateCameras()
{
    for (u32 i = 0; i < m_Cameras.GetCount(); ++i)
        m_Cameras[i]->ApplySceneSettings();
}

void CScene3d::UpdateGatesAndPortals()
{
    for (u32 i = 0; i < m_Gates.GetCount(); ++i)
        m_Gates[i]->Update();
    for (u32 i = 0; i < m_Sectors.GetCount(); ++i)
        if (CHmsZone* zone = m_Sectors[i]->GetZone())
            zone->UpdatePortalCrossings();
}

void CScene3d::OnLoaded()
{
    CScene::OnLoaded();
    SetTrafficFlag(m_TrafficFlag);
}

u32 CScene3d::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (GxCurrentMemberId(path))
    {
    case Member_CameraFarZ:
        if (!GxTakeValue(path, value, m_CameraFarZ))
            return MwParam_NullOrRange;
        UpdateCameras();
        return MwParam_Ok;
    case Member_CameraClearColor:
        if (!GxTakeValue(path, value, m_CameraClearColor))
            return MwParam_NullOrRange;
        UpdateCameras();
        return MwParam_Ok;
    case Member_SceneFx:
    {
        u32 result = MwParam_Ok;
        if (GxForwardPastNod(path, m_SceneFx, result, [&](CMwNod& fx) { return fx.ParamSet(path, value); }))
            return result;
        // The new effect taking over the cameras of the current one comes
        // with the screen effects.
        MwStoreRef(m_SceneFx, static_cast<CMwNod*>(const_cast<void*>(value)));
        return MwParam_Ok;
    }
    default:
        return CScene::VirtualSet(path, value);
    }
}

u32 CScene3d::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The chunk bodies come with the scene archives: until then each chunk
    // of the list carries nothing.
    if (chunkId >= ClassId && chunkId <= ClassId + 0x11)
        return 0;
    return CScene::ArchiveChunk(ar, chunkId);
}
