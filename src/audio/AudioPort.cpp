/*
 * Keeps the audio port's registry of audio objects and implements the parts that need no device:
 * the volume bodies only store clamped values, the listener bodies answer zero vectors and Update
 * does nothing. Init makes CreateAudioObject the global audio hook, which dispatches a new
 * resource by class to NewSound, NewMusic or NewSoundMood. Sound objects live in m_AllSounds and,
 * while playing, in m_PlayingSounds; music objects in m_AllMusics and, while playing, in m_Musics;
 * mood objects in m_Moods. SwitchOn installs the per-frame update command, and Shutdown tears
 * everything down in a fixed order and leaves each resource as dependant.
 */
#include "audio/AudioPort.h"

#include "audio/AudioLog.h"
#include "audio/AudioMusic.h"
#include "audio/AudioSound.h"
#include "audio/AudioSoundMood.h"
#include "audio/AudioZoneAccess.h"
#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"

#include <algorithm>
#include <utility>

MW_REGISTER_CLASS(CAudioPort, CMwNod)

namespace
{
// The port whose CreateAudioObject is the audio hook now.
CAudioPort* s_HookPort = nullptr;

// ByNod members are read and written through VirtualGet and VirtualSet; CalledByNod procedures are
// write-only and handled in VirtualSet.
constexpr u32 ByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
constexpr u32 CalledByNod = MwAccess_Write | MwAccess_VirtualSet;
const char* const s_Quality3dNames[] = {"NoHrtf", "HrtfLight", "HrtfFull"};
// The zone argument is any node: the zone class lives above this module.
const u32 s_PlayArgTypes[] = {CPlugSound::ClassId, CMwNod::ClassId};
const char* const s_PlayArgNames[] = {"Sound", "Zone"};
const u8 s_PlayArgDirections[] = {MwArg_In, MwArg_In};
const u32 s_StopArgTypes[] = {CPlugSound::ClassId};
const char* const s_StopArgNames[] = {"Stop"};
const u8 s_StopArgDirections[] = {MwArg_In};

// Linear search by pointer; -1 when absent, which RemoveKeepingOrder takes as nothing to remove.
template <class List, class T>
s32 IndexIn(const List& list, const T* item)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
        if (list[i].Get() == item)
            return static_cast<s32>(i);
    return -1;
}

// Takes the entry out, order kept.
template <class List>
void RemoveKeepingOrder(List& list, s32 index)
{
    if (index < 0)
        return;
    const u32 last = list.GetCount() - 1;
    // The removed reference is held until the function returns, so the object stays alive while
    // later entries slide down one place. Example: removing index 1 from A, B, C leaves A, C.
    auto removed = std::move(list[static_cast<u32>(index)]);
    for (u32 i = static_cast<u32>(index); i < last; ++i)
        list[i] = std::move(list[i + 1]);
    list[last].Reset();
    list.RemoveLast();
}
} // namespace

struct CAudioPort::SMwMembers
{
    using C = CAudioPort;
    static inline CMwMemberInfoAction SwitchOn =
        MwMemberAction(Member_SwitchOn, "SwitchOn", MW_ACTION(C, SwitchOn), "SwitchOn", MwAccess_Write);
    static inline CMwMemberInfoAction SwitchOff =
        MwMemberAction(Member_SwitchOff, "SwitchOff", MW_ACTION(C, SwitchOff), "SwitchOff", MwAccess_Write);
    static inline CMwMemberInfo IsActive = MwMemberValue(EMwType_Bool, Member_IsActive, "IsActive",
                                                         MW_FIELD(C, m_IsActive), "IsActive", MwAccess_Read);
    static inline CMwMemberInfoContainer PlayingSounds = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_PlayingSounds, "PlayingSounds",
        MW_FIELD(C, m_PlayingSounds).m_Ref, "Playing Sounds", MwAccess_Read, MwToolFlags_Default,
        MwAccess_Read, "Sound", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass Listener =
        MwMemberClass(Member_Listener, "Listener", MW_FIELD(C, m_Listener), "Listener", MwAccess_Read,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    // The ranges given to reflection are the same limits the setters clamp to.
    static inline CMwMemberInfoIntegerRange SoundVolume =
        MwMemberIntegerRange(Member_SoundVolume, "SoundVolume", MW_FIELD(C, m_SoundVolume), "Sound Volume",
                             ByNod, MwToolFlags_Default, MinVolume, MaxVolume);
    static inline CMwMemberInfoIntegerRange MusicVolume =
        MwMemberIntegerRange(Member_MusicVolume, "MusicVolume", MW_FIELD(C, m_MusicVolume), "Music Volume",
                             ByNod, MwToolFlags_Default, MinVolume, MaxMusicVolume);
    static inline CMwMemberInfoEnum Quality3d =
        MwMemberEnum(Member_Quality3d, "Quality3d", MW_FIELD(C, m_Quality3d), "Quality 3d",
                     MwAccess_Read | MwAccess_Write, MwToolFlags_Default, "", s_Quality3dNames);
    static inline CMwMemberInfoRealRange SoundMaxLifeTime = MwMemberRealRange(
        Member_SoundMaxLifeTime, "SoundMaxLifeTime", MW_FIELD(C, m_SoundMaxLifeTime), "Sound Max LifeTime",
        MwAccess_Read | MwAccess_Write, MwToolFlags_Default, 1.0f, 10.0f);
    static inline CMwMemberInfoProc Play =
        MwMemberProc(Member_Play, "Play", MW_VIRTUAL_HANDLER_PROC, "Play", CalledByNod, MwToolFlags_Default,
                     s_PlayArgTypes, s_PlayArgNames, s_PlayArgDirections);
    static inline CMwMemberInfoProc Stop =
        MwMemberProc(Member_Stop, "Stop", MW_VIRTUAL_HANDLER_PROC, "Stop", CalledByNod, MwToolFlags_Default,
                     s_StopArgTypes, s_StopArgNames, s_StopArgDirections);
    static inline CMwMemberInfo* const Table[] = {
        &SwitchOn,    &SwitchOff, &IsActive,         &PlayingSounds, &Listener, &SoundVolume,
        &MusicVolume, &Quality3d, &SoundMaxLifeTime, &Play,          &Stop};
};
MW_REGISTER_MEMBERS(CAudioPort, CAudioPort::SMwMembers::Table)

// ---------------------------------------------------------------------------
// Life

CAudioPort::CAudioPort() : m_UpdateCmd(new CMwCmdFastCall(this, &CAudioPort::Update))
{
    // The update command is made once here and runs in the render scheme; it is installed only by
    // SwitchOn.
    m_UpdateCmd->SetScheme(EMwScheme_Render);
}

CAudioPort::~CAudioPort()
{
    // Uninstalled before it is released, so the command cannot call Update on a port being
    // destroyed.
    if (m_UpdateCmd)
        m_UpdateCmd->Uninstall();
    m_UpdateCmd.Reset();
    // The qualified call runs CAudioPort's own Shutdown.
    CAudioPort::Shutdown();
}

void CAudioPort::Init(CSystemWindow* window)
{
    // Init on a ready port shuts it down first, so re-initialising drops every object.
    if (IsReady())
        Shutdown();
    m_Window = window;
    // The hook is global: this port takes it over from any other port.
    s_HookPort = this;
    CPlugAudio::AudioObjectHook = &CAudioPort::CreateAudioObject;
}

void CAudioPort::Shutdown()
{
    // Switching off first uninstalls the update, so no frame runs while the objects are torn down.
    SwitchOff();
    // The moods first: they stop their sounds through the sound objects.
    while (m_Moods.GetCount() > 0)
    {
        // Each entry is copied into a local reference before its slot is reset, so the object
        // outlives its removal; working from the end needs no shifting.
        CMwNodRef<CAudioSoundMood> mood = m_Moods[m_Moods.GetCount() - 1];
        CPlugSoundMood* resource = mood->GetMood();
        mood->Clear();
        mood->Unbind();
        m_Moods[m_Moods.GetCount() - 1].Reset();
        m_Moods.RemoveLast();
        // The resource was read before the object was cleared and unbound, so the port can still
        // leave it as dependant.
        if (resource)
            resource->DependantRemoveIfPresent(this);
    }
    while (m_AllSounds.GetCount() > 0)
    {
        CMwNodRef<CAudioSound> sound = m_AllSounds[m_AllSounds.GetCount() - 1];
        CPlugSound* resource = sound->GetSound();
        sound->Destroy();
        m_AllSounds[m_AllSounds.GetCount() - 1].Reset();
        m_AllSounds.RemoveLast();
        if (resource)
            resource->DependantRemoveIfPresent(this);
    }
    // The sound objects are already destroyed; this only drops the remaining references.
    while (m_PlayingSounds.GetCount() > 0)
        RemoveKeepingOrder(m_PlayingSounds, 0);
    while (m_AllMusics.GetCount() > 0)
    {
        // DeleteMusicObject stops the music and takes its entry out of m_Musics and m_AllMusics;
        // an entry without a resource is dropped directly.
        CPlugMusicType* resource = m_AllMusics[m_AllMusics.GetCount() - 1]->GetMusic();
        if (resource)
        {
            DeleteMusicObject(resource);
            resource->DependantRemoveIfPresent(this);
        }
        else
        {
            m_AllMusics[m_AllMusics.GetCount() - 1].Reset();
            m_AllMusics.RemoveLast();
        }
    }
    while (m_Musics.GetCount() > 0)
        RemoveKeepingOrder(m_Musics, 0);
    // The hook is cleared only if no other port has taken it since.
    if (s_HookPort == this)
    {
        s_HookPort = nullptr;
        CPlugAudio::AudioObjectHook = nullptr;
    }
    // The listener goes last; SetListener(nullptr) removes the port as its dependant and listener.
    SetListener(nullptr);
}

// ---------------------------------------------------------------------------
// Base bodies of the device operations

void CAudioPort::GetSoundVolume(s32& out)
{
    out = m_SoundVolume;
}

void CAudioPort::SetSoundVolume(s32 volume)
{
    // Values outside the range are clamped, not rejected; the base only stores them.
    m_SoundVolume = std::clamp(volume, MinVolume, MaxVolume);
}

void CAudioPort::GetMusicVolume(s32& out)
{
    out = m_MusicVolume;
}

void CAudioPort::SetMusicVolume(s32 volume)
{
    m_MusicVolume = std::clamp(volume, MinVolume, MaxMusicVolume);
}

void CAudioPort::GetListenerOrientation(GmVec3& front, GmVec3& top)
{
    // With no device the listener has no orientation, position or velocity: the getters answer
    // zero vectors and the setters ignore their arguments.
    front = {0.f, 0.f, 0.f};
    top = {0.f, 0.f, 0.f};
}

void CAudioPort::SetListenerOrientation(const GmVec3&, const GmVec3&, bool) {}

void CAudioPort::GetListenerPosition(GmVec3& out)
{
    out = {0.f, 0.f, 0.f};
}

void CAudioPort::SetListenerPosition(const GmVec3&, bool) {}

void CAudioPort::GetListenerVelocity(GmVec3& out)
{
    out = {0.f, 0.f, 0.f};
}

void CAudioPort::SetListenerVelocity(const GmVec3&, u32) {}

// Update does nothing here, and NewSound and NewMusic create no objects.
void CAudioPort::Update() {}

void CAudioPort::NewSound(CPlugSound*) {}

void CAudioPort::NewMusic(CPlugMusicType*) {}

void CAudioPort::NewSoundMood(CPlugSoundMood* mood)
{
    // A mood that already has a native object gets no second one.
    if (!mood || mood->GetNativeSoundMood())
        return;
    CMwNodRef<CAudioSoundMood> object(new CAudioSoundMood);
    // Init binds the object to the mood; m_Moods holds the port's reference.
    object->Init(this, mood);
    m_Moods.Add(object);
}

void CAudioPort::DeleteMoodObject(CPlugSoundMood* mood)
{
    // The object is found through the mood's native pointer; when the port does not hold it, that
    // pointer is cleared so the mood names no object the port does not hold.
    CMwNod* native = mood ? mood->GetNativeSoundMood() : nullptr;
    const s32 index = IndexIn(m_Moods, native);
    if (index < 0)
    {
        if (mood)
            mood->SetNativeSoundMood(nullptr);
        return;
    }
    // The local reference keeps the object alive across Clear, Unbind and its removal from
    // m_Moods.
    CMwNodRef<CAudioSoundMood> object = m_Moods[static_cast<u32>(index)];
    object->Clear();
    object->Unbind();
    RemoveKeepingOrder(m_Moods, index);
}

void CAudioPort::UpdateAudibility(CPlugSound* sound, CMwNod* zone)
{
    // Without a listener the sound's audibility is left as it was.
    if (!IsReady() || !sound || !m_Listener)
        return;
    CAudioZoneAccess* access = GetAudioZoneAccess();
    CMwNod* listenerZone = access ? access->GetListenerZone(m_Listener) : nullptr;
    // Same zone as the listener: audible. Otherwise the sound starts inaudible and becomes audible
    // only through a portal of its zone that lets sound through and links to the listener's zone,
    // so audibility reaches one portal away.
    if (zone && zone == listenerZone)
    {
        sound->SetIsAudible(true);
        return;
    }
    sound->SetIsAudible(false);
    // With no zone access, or no zone on either side, the sound stays inaudible.
    if (!access || !zone || !listenerZone)
        return;
    const u32 count = access->GetPortalCount(zone);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* portal = access->GetPortal(zone, i);
        if (portal && access->SoundCanPassThrough(portal) &&
            access->GetLinkedPortalZone(portal) == listenerZone)
        {
            sound->SetIsAudible(true);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The hook and the objects

s32 CAudioPort::CreateAudioObject(CPlugAudio* resource)
{
    // The hook is static and reaches the port through s_HookPort; with no port it does nothing. It
    // returns 0 in every case.
    CAudioPort* port = s_HookPort;
    if (!port || !resource)
        return 0;
    // A resource of none of the three classes gets no object.
    if (resource->IsKindOf(CPlugSound::ClassId))
        port->NewSound(static_cast<CPlugSound*>(resource));
    else if (resource->IsKindOf(CPlugMusicType::ClassId))
        port->NewMusic(static_cast<CPlugMusicType*>(resource));
    else if (resource->IsKindOf(CPlugSoundMood::ClassId))
        port->NewSoundMood(static_cast<CPlugSoundMood*>(resource));
    return 0;
}

CAudioSound* CAudioPort::SoundObjectOf(const CPlugSound* sound)
{
    // The resource's native object counts only when it is a CAudioSound; anything else answers
    // null.
    CMwNod* native = sound ? sound->GetNativeSound() : nullptr;
    return native && native->IsKindOf(CAudioSound::ClassId) ? static_cast<CAudioSound*>(native) : nullptr;
}

void CAudioPort::AddSoundObject(CAudioSound* sound)
{
    m_AllSounds.Add(CMwNodRef<CAudioSound>(sound));
}

void CAudioPort::DeleteSoundObject(CPlugSound* sound)
{
    // The local reference keeps the object alive through its removal from both lists until
    // Destroy.
    CMwNodRef<CAudioSound> object(SoundObjectOf(sound));
    if (!object)
        return;
    object->Pause();
    const s32 index = IndexIn(m_AllSounds, object.Get());
    if (index >= 0)
    {
        // m_AllSounds keeps no order: the last entry fills the hole. Example: removing B from A,
        // B, C leaves A, C; m_PlayingSounds keeps its order instead.
        const u32 last = m_AllSounds.GetCount() - 1;
        m_AllSounds[static_cast<u32>(index)] = m_AllSounds[last];
        m_AllSounds[last].Reset();
        m_AllSounds.RemoveLast();
    }
    RemovePlayingSound(object.Get());
    object->Destroy();
}

CAudioMusic* CAudioPort::MusicObjectOf(const CPlugMusicType* music)
{
    CMwNod* native = music ? music->GetNativeMusic() : nullptr;
    return native && native->IsKindOf(CAudioMusic::ClassId) ? static_cast<CAudioMusic*>(native) : nullptr;
}

void CAudioPort::AddMusicObject(CAudioMusic* music)
{
    // Adding the same music twice keeps one entry.
    if (music && IndexIn(m_AllMusics, music) < 0)
        m_AllMusics.Add(CMwNodRef<CAudioMusic>(music));
}

void CAudioPort::DeleteMusicObject(CPlugMusicType* music)
{
    CMwNodRef<CAudioMusic> object(MusicObjectOf(music));
    if (!object)
        return;
    // Stopped first, then taken off the playing list, unlinked from its resource in both
    // directions, and dropped from m_AllMusics.
    object->Stop();
    RemoveKeepingOrder(m_Musics, IndexIn(m_Musics, object.Get()));
    music->SetNativeMusic(nullptr);
    object->SetResource(nullptr);
    RemoveKeepingOrder(m_AllMusics, IndexIn(m_AllMusics, object.Get()));
}

s32 CAudioPort::FindMusic(const CAudioMusic* music) const
{
    return IndexIn(m_Musics, music);
}

void CAudioPort::AddMusic(CAudioMusic* music)
{
    // m_Musics is the list IsMusicPlaying reads.
    if (music && FindMusic(music) < 0)
        m_Musics.Add(CMwNodRef<CAudioMusic>(music));
}

void CAudioPort::RemoveMusic(CAudioMusic* music)
{
    RemoveKeepingOrder(m_Musics, FindMusic(music));
}

s32 CAudioPort::FindPlayingSound(const CAudioSound* sound) const
{
    return IndexIn(m_PlayingSounds, sound);
}

void CAudioPort::AddPlayingSound(CAudioSound* sound)
{
    if (!sound || FindPlayingSound(sound) >= 0)
        return;
    // When full, the capacity grows by half and by at least one: 8 becomes 12, 1 becomes 2, 0
    // becomes 1.
    if (m_PlayingSounds.GetCount() == m_PlayingSounds.GetCapacity())
        m_PlayingSounds.Reserve(
            std::max<u32>(m_PlayingSounds.GetCount() + 1,
                          m_PlayingSounds.GetCapacity() + m_PlayingSounds.GetCapacity() / 2));
    m_PlayingSounds.Add(CMwNodRef<CAudioSound>(sound));
}

void CAudioPort::RemovePlayingSound(CAudioSound* sound)
{
    RemoveKeepingOrder(m_PlayingSounds, FindPlayingSound(sound));
}

// ---------------------------------------------------------------------------
// Switch

void CAudioPort::SwitchOn()
{
    // SwitchOn and SwitchOff only act on a change, so the command is installed or uninstalled
    // once.
    if (IsActive())
        return;
    m_IsActive = 1;
    if (m_UpdateCmd)
        m_UpdateCmd->Install();
}

void CAudioPort::SwitchOff()
{
    if (!IsActive())
        return;
    m_IsActive = 0;
    if (m_UpdateCmd)
        m_UpdateCmd->Uninstall();
}

// ---------------------------------------------------------------------------
// Sounds

bool CAudioPort::PlaySound(CPlugSound* sound, CMwNod* zone)
{
    // Playing needs a ready, active port and a sound with an object and sample data.
    if (!IsReady() || !IsActive() || !sound)
        return false;
    CAudioSound* object = SoundObjectOf(sound);
    if (!object || !sound->GetSampleData())
        return false;
    // A sound already playing is logged and reported as playing, without a restart.
    if (FindPlayingSound(object) >= 0)
    {
        AudioLogLine("Trying to play a sound which is already playing");
        return true;
    }
    // The zone is stored on the sound before Play; the answer is read back from m_PlayingSounds
    // rather than assumed.
    sound->SetZone(zone);
    object->Play();
    return FindPlayingSound(object) >= 0;
}

void CAudioPort::StopSound(CPlugSound* sound)
{
    // Stop and pause need no active port, so a switched-off port can still stop its sounds.
    if (!IsReady())
        return;
    if (CAudioSound* object = SoundObjectOf(sound))
        object->Stop();
}

void CAudioPort::PauseSound(CPlugSound* sound)
{
    if (!IsReady())
        return;
    if (CAudioSound* object = SoundObjectOf(sound))
        object->Pause();
}

void CAudioPort::StopSoundAndInstances(CPlugSound* sound)
{
    if (!sound)
        return;
    StopSound(sound);
    // The instances share the primary's instance list.
    CPlugSound* primary = sound->GetPrimary() ? sound->GetPrimary() : sound;
    // Example: for instance B of primary A with instances B and C, B is stopped first and then C;
    // A is stopped only when it is the sound passed.
    for (u32 i = 0; i < primary->GetInstanceCount(); ++i)
        if (CPlugSound* instance = primary->GetInstance(i); instance && instance != sound)
            StopSound(instance);
}

bool CAudioPort::IsSoundPlaying(CPlugSound* sound) const
{
    CAudioSound* object = SoundObjectOf(sound);
    return object && FindPlayingSound(object) >= 0;
}

bool CAudioPort::AcquireSoundInstance(CPlugSound* sound, CPlugSound*& instance)
{
    instance = nullptr;
    if (!sound)
        return false;
    // An instance is acquired even from a non-primary sound; only a warning is logged.
    instance = sound->AcquireInstance();
    if (sound->GetPrimary())
        AudioLogLine("Warning : Retrieving valid sound from non-primary sound.");
    return instance != nullptr;
}

// ---------------------------------------------------------------------------
// Music and moods: the operations reach a resource's audio object when it
// has one.

void CAudioPort::PlayMusic(CPlugMusicType* music)
{
    if (!IsReady() || !IsActive() || !music)
        return;
    // Music played through the port is set to loop.
    music->SetIsLooping(true);
    if (CAudioMusic* object = MusicObjectOf(music))
        object->Play();
}

void CAudioPort::StopMusic(CPlugMusicType* music)
{
    if (!IsReady())
        return;
    if (CAudioMusic* object = MusicObjectOf(music))
        object->Stop();
}

void CAudioPort::PauseMusic(CPlugMusicType* music)
{
    if (!IsReady())
        return;
    if (CAudioMusic* object = MusicObjectOf(music))
        object->Pause();
}

void CAudioPort::FadeInMusic(CPlugMusicType* music)
{
    // Fades need neither a ready nor an active port, only a music object.
    if (CAudioMusic* object = MusicObjectOf(music))
        object->FadeIn(FadeAlpha, FadeBeta);
}

void CAudioPort::FadeOutMusic(CPlugMusicType* music)
{
    if (CAudioMusic* object = MusicObjectOf(music))
        object->FadeOut(FadeAlpha, FadeBeta);
}

bool CAudioPort::IsMusicPlaying(CPlugMusicType* music) const
{
    CAudioMusic* object = MusicObjectOf(music);
    // A music counts as playing while its object is in m_Musics.
    return object && FindMusic(object) >= 0;
}

void CAudioPort::PlayInteractiveMusic(CPlugInteractiveMusic* music)
{
    if (!IsReady() || !music)
        return;
    // An interactive music with schemes and no object is handed to NewMusic here; one without
    // schemes gets no object.
    if (!music->GetNativeMusic() && music->GetSchemes().GetCount() > 0)
        NewMusic(music);
    if (CAudioMusic* object = MusicObjectOf(music))
        object->Play();
}

void CAudioPort::PauseInteractiveMusic(CPlugInteractiveMusic* music)
{
    PauseMusic(music);
}

void CAudioPort::StopInteractiveMusic(CPlugInteractiveMusic* music)
{
    StopMusic(music);
}

void CAudioPort::PlaySoundMood(CPlugSoundMood* mood)
{
    // A mood plays and stops through its object; stopping a mood pauses it.
    CMwNod* native = mood ? mood->GetNativeSoundMood() : nullptr;
    if (native && native->IsKindOf(CAudioSoundMood::ClassId))
        static_cast<CAudioSoundMood*>(native)->Play();
}

void CAudioPort::StopSoundMood(CPlugSoundMood* mood)
{
    CMwNod* native = mood ? mood->GetNativeSoundMood() : nullptr;
    if (native && native->IsKindOf(CAudioSoundMood::ClassId))
        static_cast<CAudioSoundMood*>(native)->Pause();
}

// ---------------------------------------------------------------------------
// Listener

void CAudioPort::SetListener(CMwNod* listener)
{
    // The old listener loses, in the same order the new one gains them, the port as dependant, the
    // zone switch, the port as listener and its zone's reverb; without zone access only the
    // dependant and listener steps run.
    CAudioZoneAccess* access = GetAudioZoneAccess();
    if (m_Listener)
    {
        CMwNod* old = m_Listener;
        old->DependantRemoveIfPresent(this);
        if (access)
            access->SwitchListener(old, false);
        old->ListenerRemove(this);
        if (CMwNod* zone = access ? access->GetListenerZone(old) : nullptr)
            access->SetReverbActive(zone, false);
    }
    m_Listener = listener;
    if (listener)
    {
        listener->DependantAdd(this);
        if (access)
            access->SwitchListener(listener, true);
        listener->ListenerAdd(this);
        if (CMwNod* zone = access ? access->GetListenerZone(listener) : nullptr)
            access->SetReverbActive(zone, true);
    }
}

void CAudioPort::RemoveListener(CMwNod* listener)
{
    // Only the current listener is removed; unlike SetListener, its zone's reverb is left as it
    // is.
    if (!listener || listener != m_Listener)
        return;
    if (CAudioZoneAccess* access = GetAudioZoneAccess())
        access->SwitchListener(listener, false);
    listener->ListenerRemove(this);
    listener->DependantRemoveIfPresent(this);
    m_Listener = nullptr;
}

void CAudioPort::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    CAudioZoneAccess* access = GetAudioZoneAccess();
    // Only changes of the current listener matter, and only with zone access; a change that
    // crossed a portal turns off the reverb of the zone left and turns on that of the zone
    // entered.
    if (!sender || sender != m_Listener || !memberId || !access)
        return;
    CMwNod* portal = access->GetCrossedPortal(sender, *memberId, value);
    if (!portal)
        return;
    if (CMwNod* left = access->GetPortalZone(portal))
        access->SetReverbActive(left, false);
    if (CMwNod* entered = access->GetLinkedPortalZone(portal))
        access->SetReverbActive(entered, true);
}

void CAudioPort::OnDependencyDestroyed(CMwNod* nod)
{
    // A destroyed listener is only forgotten: no calls are made on it.
    if (nod && nod == m_Listener)
    {
        m_Listener = nullptr;
        return;
    }
    // A mood destroyed outright: its object forgets it (nothing of the mood
    // is touched any more) and goes.
    for (u32 i = 0; nod && i < m_Moods.GetCount(); ++i)
    {
        if (m_Moods[i]->GetMood() != nod)
            continue;
        // The mood is forgotten before Clear, so Clear reaches nothing of it; only the first
        // matching object is removed.
        CMwNodRef<CAudioSoundMood> object = m_Moods[i];
        object->ForgetMood();
        object->Clear();
        RemoveKeepingOrder(m_Moods, static_cast<s32>(i));
        return;
    }
    CMwNod::OnDependencyDestroyed(nod);
}

void CAudioPort::OnDependencyReleased(CMwNod* nod)
{
    if (!nod)
        return;
    // A released listener is left as listener, then the dependency is removed and collected.
    if (nod == m_Listener)
    {
        nod->ListenerRemove(this);
        m_Listener = nullptr;
        nod->DependantRemoveAndCollect(this);
        return;
    }
    // Sound, music and mood resources lose their objects and are then left as dependant; any other
    // node goes to the base.
    if (nod->IsKindOf(CPlugSound::ClassId))
        DeleteSoundObject(static_cast<CPlugSound*>(nod));
    else if (nod->IsKindOf(CPlugMusicType::ClassId))
    {
        DeleteMusicObject(static_cast<CPlugMusicType*>(nod));
    }
    else if (nod->IsKindOf(CPlugSoundMood::ClassId))
        DeleteMoodObject(static_cast<CPlugSoundMood*>(nod));
    else
    {
        CMwNod::OnDependencyReleased(nod);
        return;
    }
    nod->DependantRemoveAndCollect(this);
}

// ---------------------------------------------------------------------------
// Ducking and frequency

s32 CAudioPort::DuckedVolume(const CPlugAudio* resource, s32 v) const
{
    if (!IsDucking())
        return v;
    for (const CPlugAudio* exempt : m_DuckExempt)
        if (exempt == resource)
            return v;
    // The volume is shifted by 10000, scaled and shifted back. Example: v = -2000 with factor 0.5
    // gives 8000 * 0.5 - 10000 = -6000; exempt resources and a port not ducking keep v.
    return static_cast<s32>((static_cast<f32>(v) + 10000.0f) * m_DuckFactor - 10000.0f);
}

void CAudioPort::ReapplyPlayingVolumes()
{
    for (u32 i = 0; i < m_PlayingSounds.GetCount(); ++i)
        m_PlayingSounds[i]->ApplyVolume();
}

void CAudioPort::BeginDucking(const CFastBuffer<CPlugAudio*>& exempt, f32 factor)
{
    // BeginDucking while ducking is ignored, its exemptions and factor included.
    if (IsDucking())
        return;
    m_DuckExempt.Clear();
    for (CPlugAudio* resource : exempt)
        m_DuckExempt.Add(resource);
    // Factor 1 leaves volumes as they are; factor 0 takes them to -10000.
    m_DuckFactor = std::clamp(factor, 0.0f, 1.0f);
    m_IsDucking = 1;
    // Playing sounds reapply their own volume, which goes through DuckedVolume; musics that are
    // not exempt update theirs.
    ReapplyPlayingVolumes();
    for (u32 i = 0; i < m_Musics.GetCount(); ++i)
    {
        CAudioMusic* music = m_Musics[i].Get();
        if (std::find(m_DuckExempt.begin(), m_DuckExempt.end(), music->GetResource()) == m_DuckExempt.end())
            music->UpdateVolume();
    }
}

void CAudioPort::EndDucking()
{
    if (!IsDucking())
        return;
    // The flag is cleared before reapplying, so DuckedVolume passes volumes through; non-exempt
    // musics get their resource's volume directly, and the exemption list is cleared only after
    // the loop has read it.
    m_IsDucking = 0;
    ReapplyPlayingVolumes();
    for (u32 i = 0; i < m_Musics.GetCount(); ++i)
    {
        CAudioMusic* music = m_Musics[i].Get();
        CPlugMusicType* resource = music->GetMusic();
        if (resource &&
            std::find(m_DuckExempt.begin(), m_DuckExempt.end(), music->GetResource()) == m_DuckExempt.end())
            music->ApplyVolume(resource->GetVolume());
    }
    m_DuckExempt.Clear();
}

void CAudioPort::SetFrequencyFactor(f32 factor)
{
    // The factor is stored and every playing sound reapplies its frequency.
    m_FrequencyFactor = factor;
    for (u32 i = 0; i < m_PlayingSounds.GetCount(); ++i)
        m_PlayingSounds[i]->ApplyFrequency();
}

// ---------------------------------------------------------------------------
// Reflection

u32 CAudioPort::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_SoundVolume:
        // The getter fills the field first, so the answer is whatever GetSoundVolume reports.
        GetSoundVolume(m_SoundVolume);
        return MwAnswerValue<s32>(path, out, m_SoundVolume);
    case Member_MusicVolume:
        GetMusicVolume(m_MusicVolume);
        return MwAnswerValue<s32>(path, out, m_MusicVolume);
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CAudioPort::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_SoundVolume:
    {
        s32 v = 0;
        // A value that does not convert answers NotFound; an accepted one goes through the
        // clamping setter.
        if (!MwTakeValue(path, value, v))
            return MwParam_NotFound;
        SetSoundVolume(v);
        return MwParam_Ok;
    }
    case Member_MusicVolume:
    {
        s32 v = 0;
        if (!MwTakeValue(path, value, v))
            return MwParam_NotFound;
        SetMusicVolume(v);
        return MwParam_Ok;
    }
    case Member_Play:
    {
        // The member is popped, then the arguments are read by position, sharing one cache.
        path->Pop(nullptr);
        s32 cache = -1;
        auto* sound = static_cast<CMwNod**>(path->GetProcArg(0, MwPathKind_ArgNod, cache));
        auto* zone = static_cast<CMwNod**>(path->GetProcArg(1, MwPathKind_ArgNod, cache));
        CMwNod* zoneNod = zone ? *zone : nullptr;
        CAudioZoneAccess* access = GetAudioZoneAccess();
        // Play needs a sound node, and a zone, when given, must be a zone for the zone access;
        // otherwise nothing plays. Ok is answered either way.
        if (sound && *sound && (*sound)->IsKindOf(CPlugSound::ClassId) &&
            (!zoneNod || (access && access->IsZone(zoneNod))))
            PlaySound(static_cast<CPlugSound*>(*sound), zoneNod);
        return MwParam_Ok;
    }
    case Member_Stop:
    {
        path->Pop(nullptr);
        s32 cache = -1;
        auto* sound = static_cast<CMwNod**>(path->GetProcArg(0, MwPathKind_ArgNod, cache));
        // Stop likewise answers Ok even when the argument is not a sound.
        if (sound && *sound && (*sound)->IsKindOf(CPlugSound::ClassId))
            StopSound(static_cast<CPlugSound*>(*sound));
        return MwParam_Ok;
    }
    default:
        return CMwNod::VirtualSet(path, value);
    }
}
