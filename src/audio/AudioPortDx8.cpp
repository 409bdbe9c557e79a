/*
 * Implements the sound device side of the port. Init opens a device, takes it in exclusive mode,
 * and makes the primary buffer and its 3D listener, then the music system (a sound-font lookup)
 * and the composer; Shutdown releases all of these and resets the flags. The listener setters skip
 * changes smaller than a threshold and remember the last applied values. Update runs once per
 * frame: it advances the device clock, marks sounds audible, drops stopped sounds, sets soft 3D
 * volume and pan, retires ended musics and commits deferred listener settings. NewSound and
 * NewMusic make a playing object for each resource, chosen by the resource's kind or file.
 */
#include "audio/AudioPortDx8.h"

#include "audio/AudioLog.h"
#include "audio/AudioMusic.h"
#include "audio/AudioMusicInteractive.h"
#include "audio/AudioMusicMidi.h"
#include "audio/AudioMusicMp3.h"
#include "audio/AudioSoundDx8.h"
#include "audio/AudioZoneAccess.h"
#include "audio/PlugFileMidi.h"
#include "audio/PlugFileMp3.h"
#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "platform/sound/SoundStartup.h"
#include "system/SystemWindow.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CAudioPortDx8, CAudioPort)

namespace
{
// The squared length is compared directly, so ListenerThreshold is a squared distance, not a
// distance.
bool PastThreshold(const GmVec3& a, const GmVec3& b)
{
    return (a - b).GetSquaredLength() >= CAudioPortDx8::ListenerThreshold;
}

ESoundApply Apply(bool immediate)
{
    return immediate ? SoundApply_Immediate : SoundApply_Deferred;
}

// Cross product a × b. For example, top (0,1,0) × front (0,0,1) gives (1,0,0).
GmVec3 Cross(const GmVec3& a, const GmVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

CAudioPortDx8::CAudioPortDx8() = default;

// The qualified call releases the device objects and runs the base Shutdown before the base
// destructor runs.
CAudioPortDx8::~CAudioPortDx8()
{
    CAudioPortDx8::Shutdown();
}

// The caps are reset before the query, so without a device the result is default-constructed. The
// device's return code is ignored.
const SSoundCaps& CAudioPortDx8::GetCaps()
{
    m_Caps = SSoundCaps{};
    if (m_Device)
        m_Device->GetCaps(m_Caps);
    return m_Caps;
}

// Every failure below calls Shutdown, which leaves the port not ready and holding no device
// objects. A failed music system returns with the port already ready, so sounds still play but no
// performance exists.
void CAudioPortDx8::Init(CSystemWindow* window)
{
    CAudioPort::Init(window);
    if (!m_Device)
    {
        m_Device = SoundCreateDevice();
        if (!m_Device || SoundFailed(m_Device->Open()))
        {
            AudioLogLine("AudioPort error : Unable to initialize sound card");
            Shutdown();
            return;
        }
    }
    // A null window gives a null handle.
    auto* handle = static_cast<PlatformWindowHandle>(window ? window->GetHwnd() : nullptr);
    if (SoundFailed(m_Device->SetCooperativeLevel(handle, SoundCooperative_Exclusive)))
    {
        AudioLogLine("AudioPort error : Unable to initialize sound card");
        Shutdown();
        return;
    }
    GetCaps();
    SSoundBufferDescription primary;
    primary.m_Flags = SoundBuffer_PrimarySet;
    if (SoundFailed(m_Device->CreateSoundBuffer(primary, m_Primary)) || !m_Primary)
    {
        AudioLogLine("AudioPort error : Unable to create primary sound buffer");
        Shutdown();
        return;
    }
    if (SoundFailed(m_Primary->GetListener(m_Listener3d)) || !m_Listener3d)
    {
        AudioLogLine("AudioPort error : Unable to create sound listener.");
        Shutdown();
        return;
    }
    // A primary buffer that cannot loop is only a warning; the port still becomes ready.
    if (SoundFailed(m_Primary->Play(SoundPlay_Looping)))
        AudioLogLine("AudioPort warning : Primary buffer cannot play continuously.");
    m_IsReady = 1;
    if (!CreateMusicSystem())
    {
        AudioLogLine("AudioPort error : Unable to initialize DirectMusic");
        return;
    }
    m_HasMusicSystem = true;
    if (CreateComposer())
        m_HasComposer = true;
    else
        AudioLogLine("AudioPort error : Unable to initialize DirectMusicComposer");
    // This must come before SetMusicVolume, which returns early while m_HasPerformance is false.
    m_HasPerformance = true;
    SetMusicVolume(0);
}

void CAudioPortDx8::Shutdown()
{
    // The base part runs first, so the sound objects are destroyed before the device they were
    // made on. The cleared Has flags make the next Init's listener setters apply their first
    // values regardless of the threshold.
    CAudioPort::Shutdown();
    m_Primary = nullptr;
    m_Listener3d = nullptr;
    m_Device = nullptr;
    m_HasPerformance = false;
    m_HasComposer = false;
    m_HasMusicSystem = false;
    m_SoundFontPath.clear();
    m_HasPosition = false;
    m_HasVelocity = false;
    m_HasOrientation = false;
    m_IsReady = 0;
}

void CAudioPortDx8::GetSoundVolume(s32& out)
{
    // On failure or when not ready, out keeps the caller's value. The header's convenience read
    // seeds it with m_SoundVolume.
    int32_t volume = 0;
    if (IsReady() && m_Primary && SoundSucceeded(m_Primary->GetVolume(volume)))
        out = volume;
}

void CAudioPortDx8::SetSoundVolume(s32 volume)
{
    if (!IsReady() || !m_Primary)
        return;
    // Whatever level the caller computed (an infinite one, one past full),
    // the device is given a value of the member's range.
    volume = std::clamp(volume, MinVolume, MaxVolume);
    // The stored volume changes only when the device accepts it.
    if (SoundSucceeded(m_Primary->SetVolume(volume)))
        m_SoundVolume = volume;
}

void CAudioPortDx8::GetMusicVolume(s32& out)
{
    if (IsReady())
        out = m_MusicVolume;
}

void CAudioPortDx8::SetMusicVolume(s32 volume)
{
    // Clamping before the comparison makes repeated out-of-range requests no-ops: 5000 and 3000
    // both become 1000.
    volume = std::clamp(volume, MinVolume, MaxMusicVolume);
    if (!IsReady() || volume == m_MusicVolume || !m_HasPerformance)
        return;
    if (SoundFailed(m_Device->SetMusicVolume(volume)))
        return;
    m_MusicVolume = volume;
    // Only mp3 musics are re-leveled, and they never get a positive level: 1000 gives 0, while
    // -2500 stays -2500.
    for (u32 i = 0; i < m_Musics.GetCount(); ++i)
        if (m_Musics[i]->IsKindOf(CAudioMusicMp3::ClassId))
            m_Musics[i]->ApplyVolume(std::min(volume, 0));
}

void CAudioPortDx8::SetListenerPosition(const GmVec3& position, bool immediate)
{
    // The first call always applies. After that, the position is compared with the last applied
    // value, so slow drift builds up until it passes the threshold.
    if (!IsReady() || !m_Listener3d || (m_HasPosition && !PastThreshold(position, m_ListenerPosition)))
        return;
    m_Listener3d->SetPosition(position.x, position.y, position.z, Apply(immediate));
    m_ListenerPosition = position;
    m_HasPosition = true;
}

void CAudioPortDx8::SetListenerVelocity(const GmVec3& velocity, u32)
{
    if (!IsReady() || !m_Listener3d || (m_HasVelocity && !PastThreshold(velocity, m_ListenerVelocity)))
        return;
    // Velocity is always applied immediately; the second parameter is ignored.
    m_Listener3d->SetVelocity(velocity.x, velocity.y, velocity.z, SoundApply_Immediate);
    m_ListenerVelocity = velocity;
    m_HasVelocity = true;
}

void CAudioPortDx8::SetListenerOrientation(const GmVec3& front, const GmVec3& top, bool immediate)
{
    if (!IsReady() || !m_Listener3d)
        return;
    // The orientation is reapplied when either vector has moved past the threshold.
    if (m_HasOrientation && !PastThreshold(front, m_ListenerFront) && !PastThreshold(top, m_ListenerTop))
        return;
    // Front is negated on the way to the device. GetListenerOrientation negates it back, so a get
    // after a set returns the values given.
    m_Listener3d->SetOrientation(-front.x, -front.y, -front.z, top.x, top.y, top.z, Apply(immediate));
    m_ListenerFront = front;
    m_ListenerTop = top;
    m_HasOrientation = true;
}

void CAudioPortDx8::GetListenerPosition(GmVec3& out)
{
    SSoundVector v;
    if (IsReady() && m_Listener3d && SoundSucceeded(m_Listener3d->GetPosition(v)))
        out = {v.m_X, v.m_Y, v.m_Z};
}

void CAudioPortDx8::GetListenerVelocity(GmVec3& out)
{
    SSoundVector v;
    if (IsReady() && m_Listener3d && SoundSucceeded(m_Listener3d->GetVelocity(v)))
        out = {v.m_X, v.m_Y, v.m_Z};
}

void CAudioPortDx8::GetListenerOrientation(GmVec3& front, GmVec3& top)
{
    SSoundVector f, t;
    if (IsReady() && m_Listener3d && SoundSucceeded(m_Listener3d->GetOrientation(f, t)))
    {
        front = {-f.m_X, -f.m_Y, -f.m_Z};
        top = {t.m_X, t.m_Y, t.m_Z};
    }
}

// Null sounds and sounds that already have an object are ignored. Becoming a dependant lets the
// sound's release reach OnDependencyReleased.
void CAudioPortDx8::NewSound(CPlugSound* sound)
{
    if (!sound || SoundObjectOf(sound))
        return;
    CMwNodRef<CAudioSoundDx8> object(new CAudioSoundDx8);
    object->Init(this, sound);
    // The all-sounds list keeps a counted reference, so the object outlives the local reference.
    AddSoundObject(object.Get());
    sound->DependantAdd(this);
}

namespace
{
std::string& SoundFontFolder()
{
    // A function-local static, made on first use and shared by every port.
    static std::string folder = "/usr/share/sounds/sf2";
    return folder;
}
} // namespace

void CAudioPortDx8::SetSoundFontFolder(const char* folder)
{
    // A null folder sets an empty string.
    SoundFontFolder() = folder ? folder : "";
}

const char* CAudioPortDx8::GetSoundFontFolder()
{
    return SoundFontFolder().c_str();
}

bool CAudioPortDx8::CreateMusicSystem()
{
    // The music system amounts to finding a sound font. An empty path makes Init leave
    // m_HasMusicSystem false, so no MIDI objects are made.
    m_SoundFontPath = MidiFindSoundFont(SoundFontFolder().c_str());
    return !m_SoundFontPath.empty();
}

void CAudioPortDx8::NewMusic(CPlugMusicType* music)
{
    if (!music || !IsReady())
        return;
    // A music whose file changed gets a new object.
    if (MusicObjectOf(music))
    {
        DeleteMusicObject(music);
        music->DependantRemoveIfPresent(this);
    }
    if (music->IsKindOf(CPlugMusic::ClassId))
    {
        auto* resource = static_cast<CPlugMusic*>(music);
        CPlugFileMusic* file = resource->GetMusicFile();
        // MIDI needs the music system; mp3 does not. Any other file kind, or no file, gets no
        // object.
        if (file && file->IsKindOf(CPlugFileMidi::ClassId) && m_HasMusicSystem)
        {
            CMwNodRef<CAudioMusicMidi> object(new CAudioMusicMidi);
            AddMusicObject(object.Get());
            object->Init(this, m_SoundFontPath.c_str(), m_Device.Get(), resource);
        }
        else if (file && file->IsKindOf(CPlugFileMp3::ClassId))
        {
            CMwNodRef<CAudioMusicMp3> object(new CAudioMusicMp3);
            AddMusicObject(object.Get());
            object->Init(this, nullptr, resource);
        }
    }
    else if (music->IsKindOf(CPlugInteractiveMusic::ClassId))
        NewInteractiveMusic(music);
}

void CAudioPortDx8::Update()
{
    if (!IsReady())
        return;
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    if (m_Device && core)
        m_Device->Advance(core->GetTimer().GetFrameSeconds());
    // Without a listener only the clock advances: no audibility, no stopped-sound cleanup and no
    // commit.
    if (!m_Listener)
        return;
    CAudioZoneAccess* access = GetAudioZoneAccess();

    // The sounds registered in the listener's zone are heard; those that no
    // longer play leave the zone.
    CMwNod* zone = access ? access->GetListenerZone(m_Listener) : nullptr;
    if (zone)
    {
        // The index advances only when the sound stays or its removal did not shrink the count.
        // For example, with three sounds and the first one stopped, the count drops to 2, i stays
        // 0, and the next sound shifts into place.
        for (u32 i = 0; i < access->GetSoundCount(zone);)
        {
            CPlugSound* sound = access->GetSound(zone, i);
            CAudioSound* object = SoundObjectOf(sound);
            if (object && FindPlayingSound(object) >= 0)
            {
                sound->SetIsAudible(true);
                ++i;
            }
            else
            {
                const u32 before = access->GetSoundCount(zone);
                access->RemoveSound(zone, sound);
                if (access->GetSoundCount(zone) >= before)
                    ++i;
            }
        }
    }
    // 2D sounds are heard regardless of zone.
    for (u32 i = 0; i < m_PlayingSounds.GetCount(); ++i)
    {
        CPlugSound* sound = m_PlayingSounds[i]->GetSound();
        if (sound && sound->GetType3d() == CPlugSound::EType3d_Standard2d)
            sound->SetIsAudible(true);
    }

    const GmIso4* location = access ? access->GetListenerLocation(m_Listener) : nullptr;
    // Without a location, the last applied listener position stands in.
    const GmVec3 listener = location ? location->m_Trans : m_ListenerPosition;
    for (u32 i = 0; i < m_PlayingSounds.GetCount();)
    {
        // The local counted copy keeps the object alive across RemovePlayingSound and OnStopped.
        CMwNodRef<CAudioSound> object = m_PlayingSounds[i];
        CPlugSound* sound = object->GetSound();
        if (!object->IsPlaying())
        {
            // A sound with a primary is an instance and is handed back.
            if (sound && sound->GetPrimary())
                sound->ReleaseInstance();
            if (object->IsPaused())
                RemovePlayingSound(object.Get());
            else
                object->OnStopped();
            // Whatever happened, the sound is out of the list now.
            if (i < m_PlayingSounds.GetCount() && m_PlayingSounds[i].Get() == object.Get())
                RemovePlayingSound(object.Get());
            continue;
        }
        // The index advances only for sounds that keep playing; a removed one shifts the next
        // sound into i.
        ++i;
        if (!sound || !object->GetBuffer())
            continue;
        const u32 type = sound->GetType3d();
        if (!sound->IsAudible())
            object->GetBuffer()->SetVolume(MinVolume);
        else if (type == CPlugSound::EType3d_Soft3d || type == CPlugSound::EType3d_Soft3dNoAttenuation)
            UpdateSoft3d(object.Get(), listener, location);
        if (type == CPlugSound::EType3d_Standard2d || type == CPlugSound::EType3d_Hard3d)
        {
            if (sound->GetSoundKind() == 1)
                object->ApplyPosition();
            object->ApplyVolume();
        }
        // Audibility is cleared every frame, so the zone pass must set it again before the next
        // volume pass.
        sound->SetIsAudible(false);
    }
    // The running musics that ended leave the list, but a looping mp3 music
    // is rewound in place.
    for (u32 i = 0; i < m_Musics.GetCount();)
    {
        CMwNodRef<CAudioMusic> music = m_Musics[i];
        if (music->IsPlaying())
        {
            ++i;
            continue;
        }
        CPlugMusicType* resource = music->GetMusic();
        // A looping mp3 is rewound and stays in the list instead of being stopped.
        if (music->IsKindOf(CAudioMusicMp3::ClassId) && resource && resource->IsLooping())
        {
            static_cast<CAudioMusicMp3*>(music.Get())->Rewind();
            ++i;
            continue;
        }
        music->OnStopped();
        RemoveMusic(music.Get());
    }
    // Listener changes made with immediate false take effect here, once per frame.
    if (m_Listener3d)
        m_Listener3d->CommitDeferredSettings();
}

void CAudioPortDx8::UpdateSoft3d(CAudioSound* object, const GmVec3& listener, const GmIso4* location)
{
    CPlugSound* sound = object->GetSound();
    CSoundBuffer* buffer = object->GetBuffer();
    const u32 type = sound->GetType3d();
    const GmVec3 offset = sound->GetPosition() - listener;
    const f32 d = offset.GetLength();
    const f32 min = sound->GetMinDistance();
    const f32 max = sound->GetMaxDistance();
    s32 volume;
    // With min 10, max 110 and d 60: (50/100)^2.5 ≈ 0.1768, times -10000 gives -1767 (truncated
    // toward zero). Beyond max the sound is silent; inside min, or with no attenuation, it uses
    // the sound's own attenuation.
    if (d > max)
        volume = MinVolume;
    else if (d < min || type == CPlugSound::EType3d_Soft3dNoAttenuation)
        volume = sound->GetVolumeAttenuation();
    else if (!(max > min))
        volume = MinVolume; // at a distance that is both bounds
    else
        volume = static_cast<s32>(-10000.0f * std::pow((d - min) / (max - min), 2.5f));
    buffer->SetVolume(std::clamp(DuckedVolume(sound, volume), MinVolume, MaxVolume));

    // Pan applies only to Soft3d sounds on mono buffers.
    if (type != CPlugSound::EType3d_Soft3d || buffer->GetDescription().m_Format.m_Channels != 1)
        return;
    // Without a location, the side axis is top × front; the default vectors give (1,0,0).
    const GmVec3 side = location ? location->m_Rot.GetColumn(0) : Cross(m_ListenerTop, m_ListenerFront);
    // c is the cosine between the side axis and either the sound's direction (kind 1) or the unit
    // offset. A source almost at the listener keeps c at 0, the centre.
    f32 c = 0.f;
    if (sound->GetSoundKind() == 1)
        c = side.Dot(sound->GetDirection());
    else if (d > 0.00001f)
        c = side.Dot(offset * (1.0f / d));
    // |c| above 1 (a direction longer than one unit) would pass the range.
    const f32 pan = c > 0.f ? -10000.0f * c * c : 10000.0f * c * c;
    buffer->SetPan(static_cast<s32>(std::clamp(pan, -10000.0f, 10000.0f)));
}

void CAudioPortDx8::NewInteractiveMusic(CPlugMusicType* music)
{
    // The composition engine's objects need the music system and its composer.
    if (!HasMusicSystem() || !HasComposer())
        return;
    CMwNodRef<CAudioMusicInteractive> object(new CAudioMusicInteractive);
    // Unlike MIDI and mp3, the interactive object is initialised before the port keeps it.
    object->Init(this, GetInteractiveMusicBackend(), static_cast<CPlugInteractiveMusic*>(music));
    AddMusicObject(object.Get());
}
