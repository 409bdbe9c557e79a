/*
 * Implements the abstract scene's counted lists of mobils and cameras and its audio actions.
 * AddMobil and AddCamera take a reference and append, the remove calls unlist, and the destructor
 * clears each object's scene link before letting it go. The nine audio members have no field:
 * VirtualSet runs them on the audio engine's global port, VirtualGet answers no node, and Add or
 * Sub on them does nothing, while Mobils accepts an Add but keeps nothing. Chunk ClassId + 2
 * writes the mobils and reads them back through their sectors, with the entry count checked
 * against the bytes left before the loop.
 */
#include "scene/Scene.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/engine/MwEngineTable.h"
#include "geometry/GmIso4.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneNodList.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

MW_REGISTER_ABSTRACT(CScene, CMwNod)

namespace
{
// Every access bit is included, virtual ones too, because the action members have no field and are
// answered by the Virtual* overrides below.
constexpr u32 ActionAccess = MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub |
                             MwAccess_VirtualGet | MwAccess_VirtualSet | MwAccess_VirtualAdd |
                             MwAccess_VirtualSub;

constexpr CMwMemberInfoClass Action(u32 memberId, const char* name, const char* label,
                                    const CMwClassInfo* info)
{
    return MwMemberClass(memberId, name, MW_NO_FIELD, label, ActionAccess, MwToolFlags_Default, info);
}

// The node as a T when it is of that class, else none.
template <class T>
T* NodAs(CMwNod* nod)
{
    // A null node gives null.
    return nod && nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
}

bool IsAudioAction(u32 memberId)
{
    // This relies on the nine audio ids being consecutive, ClassId + 1 to ClassId + 9, so a member
    // added inside that range would be treated as an action.
    return memberId >= CScene::Member_PlaySound && memberId <= CScene::Member_StopInteractiveMusic;
}
} // namespace

struct CScene::SMwMembers
{
    using C = CScene;
    static inline CMwMemberInfoContainer Mobils =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Mobils, "Mobils",
                          MW_FIELD(C, m_Mobils), "Mobils", MwAccess_Read | MwAccess_Add | MwAccess_VirtualAdd,
                          MwToolFlags_Default, MwAccess_Read, "Mobil", &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass PlaySound =
        Action(Member_PlaySound, "PlaySound", "Play Sound", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass PlaySoundMood =
        Action(Member_PlaySoundMood, "PlaySoundMood", "Play Sound Mood", &CPlugSoundMood::s_MwClassInfo);
    static inline CMwMemberInfoClass StopSoundMood =
        Action(Member_StopSoundMood, "StopSoundMood", "Stop Sound Mood", &CPlugSoundMood::s_MwClassInfo);
    static inline CMwMemberInfoClass PlayMusic =
        Action(Member_PlayMusic, "PlayMusic", "Play Music", &CPlugMusic::s_MwClassInfo);
    static inline CMwMemberInfoClass PauseMusic =
        Action(Member_PauseMusic, "PauseMusic", "Pause Music", &CPlugMusic::s_MwClassInfo);
    static inline CMwMemberInfoClass StopMusic =
        Action(Member_StopMusic, "StopMusic", "Stop Music", &CPlugMusic::s_MwClassInfo);
    static inline CMwMemberInfoClass PlayInteractiveMusic =
        Action(Member_PlayInteractiveMusic, "PlayInteractiveMusic", "Play InteractiveMusic",
               &CPlugInteractiveMusic::s_MwClassInfo);
    static inline CMwMemberInfoClass PauseInteractiveMusic =
        Action(Member_PauseInteractiveMusic, "PauseInteractiveMusic", "Pause InteractiveMusic",
               &CPlugInteractiveMusic::s_MwClassInfo);
    static inline CMwMemberInfoClass StopInteractiveMusic =
        Action(Member_StopInteractiveMusic, "StopInteractiveMusic", "Stop InteractiveMusic",
               &CPlugInteractiveMusic::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {
        &Mobils,     &PlaySound, &PlaySoundMood,        &StopSoundMood,         &PlayMusic,
        &PauseMusic, &StopMusic, &PlayInteractiveMusic, &PauseInteractiveMusic, &StopInteractiveMusic};
};
MW_REGISTER_MEMBERS(CScene, CScene::SMwMembers::Table)

CScene::CScene() = default;

CScene::~CScene()
{
    // Each callback runs before its element is let go; cameras only lose their scene link.
    SceneListReleaseAll(m_Cameras, [](CSceneCamera* camera) { camera->SetScene(nullptr); });
    // A sector that still names this scene (one the scene did not list, as
    // a load that failed half-way leaves) forgets it.
    SceneListReleaseAll(m_Mobils,
                        [this](CSceneMobil* mobil)
                        {
                            mobil->SetScene(nullptr);
                            CSceneSector* sector = mobil->GetSector();
                            // Only a sector still naming this scene is cleared, so one that moved
                            // to another scene keeps its link.
                            if (sector && sector->GetScene() == this)
                                sector->SetScene(nullptr);
                        });
}

bool CScene::HasMobil(const CSceneMobil* mobil) const
{
    return SceneListIndexOf(m_Mobils, mobil) >= 0;
}

void CScene::AddMobil(CSceneMobil* mobil)
{
    if (!mobil)
        return;
    // The scene link is set before the duplicate check, so a mobil that is already listed still
    // gets this scene, without a second OnAddedToScene.
    mobil->SetScene(this);
    if (HasMobil(mobil))
        return;
    // The reference is taken before OnAddedToScene so the mobil stays alive through that call, and
    // Detach passes it on to the counted list.
    CMwNodRef<CSceneMobil> held(mobil);
    mobil->OnAddedToScene();
    m_Mobils.Add(held.Detach());
}

void CScene::RemoveMobil(CSceneMobil* mobil)
{
    if (!mobil)
        return;
    CMwNodRef<CSceneMobil> held(mobil); // the list may hold the last reference
    // OnRemovedFromScene runs even for a mobil this scene does not list, and the scene link is
    // cleared last in every case.
    mobil->OnRemovedFromScene();
    const s32 index = SceneListIndexOf(m_Mobils, mobil);
    if (index >= 0)
        (void)SceneListTake(m_Mobils, static_cast<u32>(index));
    mobil->SetScene(nullptr);
}

void CScene::DetachMobil(CSceneMobil* mobil)
{
    RemoveMobil(mobil);
}

void CScene::DetachObject(CSceneObject* object)
{
    // Objects that are not mobils are ignored at this level.
    if (CSceneMobil* mobil = NodAs<CSceneMobil>(object))
        DetachMobil(mobil);
}

void CScene::AddCamera(CSceneCamera* camera)
{
    if (!camera || SceneListIndexOf(m_Cameras, camera) >= 0)
        return;
    CMwNodRef<CSceneCamera> held(camera);
    CScene* other = camera->GetScene();
    // Another scene loses the camera only when it really lists it; a stale link is simply
    // overwritten below.
    if (other && other != this && SceneListIndexOf(other->m_Cameras, camera) >= 0)
        other->RemoveCamera(camera);
    // ApplySceneSettings comes after the scene is set, so the camera reads this scene's settings.
    m_Cameras.Add(held.Detach());
    camera->SetScene(this);
    camera->ApplySceneSettings();
}

void CScene::RemoveCamera(CSceneCamera* camera)
{
    const s32 index = SceneListIndexOf(m_Cameras, camera);
    if (index < 0)
        return;
    // An unlisted camera returned early above and keeps whatever scene link it has.
    camera->SetScene(nullptr);
    (void)SceneListTake(m_Cameras, static_cast<u32>(index));
}

void CScene::SetFirstCallback(void* user, Callback function)
{
    m_FirstUser = user;
    m_FirstCallback = function;
}

void CScene::SetSecondCallback(void* user, Callback function)
{
    m_SecondUser = user;
    m_SecondCallback = function;
}

void CScene::PlaySound(CMwNod* sound)
{
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    // Nothing happens without a global port, or for a node that is not a sound.
    if (!port || !sound || !sound->IsKindOf(CPlugSound::ClassId))
        return;
    CPlugSound* instance = nullptr;
    // The call gives up quietly when the port yields no instance.
    if (!port->AcquireSoundInstance(static_cast<CPlugSound*>(sound), instance) || !instance)
        return;
    instance->SetType3d(CPlugSound::EType3d_Standard2d);
    port->PlaySound(instance, nullptr);
}

void CScene::RunAudioAction(u32 memberId, CMwNod* nod)
{
    // PlaySound is kept apart because it checks the class itself and plays an acquired instance
    // rather than the node.
    if (memberId == Member_PlaySound)
    {
        PlaySound(nod);
        return;
    }
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    if (!port || !nod)
        return;
    // All three casts are tried up front and each case uses the one its member expects, so a node
    // of the wrong class does nothing and raises no error.
    auto* mood = NodAs<CPlugSoundMood>(nod);
    auto* music = NodAs<CPlugMusic>(nod);
    auto* interactive = NodAs<CPlugInteractiveMusic>(nod);
    switch (memberId)
    {
    case Member_PlaySoundMood:
        if (mood)
            port->PlaySoundMood(mood);
        break;
    case Member_StopSoundMood:
        if (mood)
            port->StopSoundMood(mood);
        break;
    case Member_PlayMusic:
        if (music)
            port->PlayMusic(music);
        break;
    case Member_PauseMusic:
        if (music)
            port->PauseMusic(music);
        break;
    case Member_StopMusic:
        if (music)
            port->StopMusic(music);
        break;
    case Member_PlayInteractiveMusic:
        if (interactive)
            port->PlayInteractiveMusic(interactive);
        break;
    case Member_PauseInteractiveMusic:
        if (interactive)
            port->PauseInteractiveMusic(interactive);
        break;
    case Member_StopInteractiveMusic:
        if (interactive)
            port->StopInteractiveMusic(interactive);
        break;
    default:
        break;
    }
}

u32 CScene::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Reading an action member answers no node, because the actions hold no state.
    if (IsAudioAction(MwCurrentMemberId(path)))
        return MwAnswerNod(path, out, nullptr);
    return CMwNod::VirtualGet(path, out);
}

u32 CScene::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    if (!IsAudioAction(memberId))
        return CMwNod::VirtualSet(path, value);
    // Pop moves past the action's id, so anything left is a path into the value.
    path->Pop(nullptr);
    if (path->HasCurrent())
        return MwParam_Ok; // a deeper path does nothing
    // A null node, or one of the wrong class, is ignored by RunAudioAction and still answers Ok.
    RunAudioAction(memberId, static_cast<CMwNod*>(const_cast<void*>(value)));
    return MwParam_Ok;
}

u32 CScene::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MwCurrentMemberId(path);
    if (memberId == Member_Mobils)
    {
        // A 3D scene takes its mobils through its sectors: an element added
        // here is only held and let go.
        path->Pop(nullptr);
        CMwNodRef<CMwNod> passing(static_cast<CMwNod*>(const_cast<void*>(value)));
        return MwParam_Ok;
    }
    // Add and Sub on an action member are accepted and ignored.
    if (!IsAudioAction(memberId))
        return CMwNod::VirtualAdd(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CScene::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (!IsAudioAction(MwCurrentMemberId(path)))
        return CMwNod::VirtualSub(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Archive

namespace
{
// Least bytes of one mobil entry in binary: the model or mobil reference,
// the sector reference and the twelve reals.
constexpr u32 MobilEntryBytes = 4 + 4 + 12 * 4;

// The sector that owns the zone, or none.
CSceneSector* SectorOfZone(CHmsZone* zone)
{
    // A zone with no owner, or one whose owner is not a sector, gives none.
    CMwNod* owner = zone ? zone->GetOwner() : nullptr;
    return owner && owner->IsKindOf(CSceneSector::ClassId) ? static_cast<CSceneSector*>(owner) : nullptr;
}
} // namespace

void CScene::ArchiveLocation(CClassicArchive& ar, GmIso4& location)
{
    // ArchiveReal serves both reading and writing, so this one helper is used on both sides of
    // ArchiveMobils.
    ar.ArchiveReal(location.m_Rot.m, 9);
    ar.ArchiveReal(&location.m_Trans.x, 3);
}

void CScene::CheckReadCount(CClassicArchive& ar, u32 count, u32 entryBytes)
{
    const CClassicBuffer* stream = ar.GetBuffer();
    // Writing needs no check.
    if (ar.IsWriting())
        return;
    // The product is taken in u64 so it cannot wrap. Example: a count of 0x20000000 times 56 bytes
    // is 30064771072, which fails here, but in u32 it would wrap to 0 and pass. A missing buffer
    // fails as well.
    const u64 least = static_cast<u64>(count) * (ar.IsText() ? 1u : entryBytes);
    if (!stream || least > stream->GetRemaining())
        RefuseRead("Scene: a count beyond the bytes that remain");
}

void CScene::RefuseRead(const char* reason)
{
    throw CClassicBufferException(0, CFastString(reason));
}

void CScene::ArchiveMobils(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        // The count is computed first because it precedes the entries, and this filter must match
        // the one in the loop or a reader would lose its place.
        u32 count = 0;
        for (u32 i = 0; i < m_Mobils.GetCount(); ++i)
            count += m_Mobils[i]->IsKeptInSceneFile() ? 1u : 0u;
        ar.WriteNat32(&count);
        for (u32 i = 0; i < m_Mobils.GetCount(); ++i)
        {
            if (!m_Mobils[i]->IsKeptInSceneFile())
                continue;
            CSceneMobil* mobil = m_Mobils[i];
            CSceneMobil::ArchiveInstance(mobil, ar);
            // The sector and location of the mobil's first corpus.
            CHmsCorpus* first = m_Mobils[i]->GetItem()->GetCorpus(0);
            CMwNod* sector = first ? SectorOfZone(first->GetZone()) : nullptr;
            // A mobil with no corpus is written with no sector and the identity location, so it is
            // skipped when read back.
            GmIso4 location;
            location.SetIdentity();
            if (first)
                location = first->GetLocation();
            ar.ArchiveNodRef(sector);
            ArchiveLocation(ar, location);
        }
        return;
    }

    u32 count = 0;
    // The count is checked before the loop, so a corrupt count fails at once instead of reading
    // past the entries.
    ar.ReadNat32(&count);
    CheckReadCount(ar, count, MobilEntryBytes);
    CVisionEngine* vision = MwGetGlobalEngine<CVisionEngine>();
    // Preloading is optional: without a vision engine or viewport, the mobils are still placed.
    CVisionViewportDx8* viewport = vision ? vision->GetFirstViewport() : nullptr;
    for (u32 i = 0; i < count; ++i)
    {
        CSceneMobil* read = nullptr;
        CSceneMobil::ArchiveInstance(read, ar);
        // A mobil made from its model belongs to nobody yet.
        CMwNodRef<CSceneMobil> mobil(read);
        // Every entry's sector and location are read even when the entry is skipped, so the stream
        // stays aligned for the next entry.
        CMwNod* sectorNod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, sectorNod, CSceneSector::ClassId);
        GmIso4 location;
        location.SetIdentity();
        ArchiveLocation(ar, location);

        auto* sector = static_cast<CSceneSector*>(sectorNod);
        // Nowhere to place it in this scene, or placed already (a file that
        // names it twice): read and skipped.
        if (!mobil || !sector || sector->GetScene() != this || HasMobil(mobil.Get()) ||
            mobil->GetItem()->GetCorpusCount() > 0)
            continue;
        sector->AddMobil(mobil.Get(), location);
        mobil->SettleStaticFlags();
        // Only solid items are preloaded, and PreloadCommit runs once after the loop, even when
        // nothing was placed.
        if (viewport && mobil->GetItem()->GetSolid())
            viewport->PreloadTree(mobil->GetTree());
    }
    if (viewport)
        viewport->PreloadCommit();
}

u32 CScene::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ClassId || chunkId == ClassId + 1)
        return 0; // older chunks that carry nothing
    if (chunkId == ClassId + 2)
    {
        ArchiveMobils(ar);
        return 0;
    }
    // Any other chunk goes to CMwNod.
    return CMwNod::ArchiveChunk(ar, chunkId);
}
