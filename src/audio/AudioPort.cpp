#include "audio/AudioPort.h"

#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"

#include <cmath>
#include <utility>

MW_REGISTER_ABSTRACT(CAudioPort, CMwNod)

namespace
{
CAudioPort::ZoneSoundHook s_ZoneSoundHook = nullptr;
CAudioPort::ListenerNoticeHook s_ListenerNoticeHook = nullptr;

void RemoveAt(CFastBuffer<CMwNodRef<CMwNod>>& list, s32 index)
{
    if (index < 0)
        return;
    const u32 last = list.GetCount() - 1;
    for (u32 i = static_cast<u32>(index); i < last; ++i)
        list[i] = std::move(list[i + 1]);
    list[last].Reset();
    list.RemoveLast();
}
} // namespace

void CAudioPort::SetZoneSoundHook(ZoneSoundHook hook)
{
    s_ZoneSoundHook = hook;
}

CAudioPort::ZoneSoundHook CAudioPort::GetZoneSoundHook()
{
    return s_ZoneSoundHook;
}

void CAudioPort::SetListenerNoticeHook(ListenerNoticeHook hook)
{
    s_ListenerNoticeHook = hook;
}

CAudioPort::ListenerNoticeHook CAudioPort::GetListenerNoticeHook()
{
    return s_ListenerNoticeHook;
}

CAudioPort::CAudioPort(CSystemWindow* window) : m_Window(window) {}

CAudioPort::~CAudioPort()
{
    SetListener(nullptr);
}

void CAudioPort::SetListener(CMwNod* listener)
{
    if (listener == m_Listener)
        return;
    if (m_Listener)
    {
        m_Listener->ListenerRemove(this);
        m_Listener->DependantRemove(this);
    }
    m_Listener = listener;
    if (listener)
    {
        listener->DependantAdd(this);
        listener->ListenerAdd(this);
    }
}

void CAudioPort::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    if (sender && sender == m_Listener && memberId && s_ListenerNoticeHook)
        s_ListenerNoticeHook(*memberId, value);
    CMwNod::OnNodChanged(memberId, sender, value);
}

void CAudioPort::RemoveListener(CMwNod* listener)
{
    if (listener && listener == m_Listener)
        SetListener(nullptr);
}

void CAudioPort::OnDependencyDestroyed(CMwNod* nod)
{
    if (nod == m_Listener)
        m_Listener = nullptr;
    CMwNod::OnDependencyDestroyed(nod);
}

namespace
{
bool ChangedBeyond(const GmVec3& a, const GmVec3& b, f32 epsilon)
{
    return std::fabs(a.x - b.x) > epsilon || std::fabs(a.y - b.y) > epsilon || std::fabs(a.z - b.z) > epsilon;
}
} // namespace

void CAudioPort::SetListenerPosition(const GmVec3& position, bool)
{
    if (ChangedBeyond(position, m_ListenerPosition, ListenerEpsilon))
        m_ListenerPosition = position;
}

void CAudioPort::SetListenerOrientation(const GmVec3& front, const GmVec3& top, bool)
{
    if (ChangedBeyond(front, m_ListenerFront, ListenerEpsilon) ||
        ChangedBeyond(top, m_ListenerTop, ListenerEpsilon))
    {
        m_ListenerFront = front;
        m_ListenerTop = top;
    }
}

void CAudioPort::SwitchOn()
{
    m_IsActive = 1;
}

void CAudioPort::SwitchOff()
{
    m_IsActive = 0;
}

void CAudioPort::SetSoundVolume(s32 volume)
{
    m_SoundVolume = volume < MinVolume ? MinVolume : (volume > MaxVolume ? MaxVolume : volume);
}

s32 CAudioPort::IndexOf(const CFastBuffer<CMwNodRef<CMwNod>>& list, const CMwNod* nod)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
        if (list[i].Get() == nod)
            return static_cast<s32>(i);
    return -1;
}

bool CAudioPort::PlaySound(CPlugSound* sound, CMwNod* zone)
{
    if (!IsActive() || !sound)
        return false;
    if (IndexOf(m_PlayingSounds, sound) < 0)
        m_PlayingSounds.Add(CMwNodRef<CMwNod>(sound));
    if (zone && s_ZoneSoundHook)
        s_ZoneSoundHook(zone, sound);
    return true;
}

void CAudioPort::StopSound(CPlugSound* sound)
{
    RemoveAt(m_PlayingSounds, IndexOf(m_PlayingSounds, sound));
}

bool CAudioPort::IsSoundPlaying(CPlugSound* sound) const
{
    return sound && IndexOf(m_PlayingSounds, sound) >= 0;
}

bool CAudioPort::AcquireSoundInstance(CPlugSound* sound, CPlugSound*& instance)
{
    instance = sound;
    return sound != nullptr;
}

void CAudioPort::PlayMusic(CPlugMusic* music)
{
    if (IsActive() && music)
        m_Music.Play(music);
}

void CAudioPort::PauseMusic(CPlugMusic* music)
{
    if (IsActive())
        m_Music.Pause(music);
}

void CAudioPort::StopMusic(CPlugMusic* music)
{
    if (IsActive())
        m_Music.Stop(music);
}

void CAudioPort::PlaySoundMood(CPlugSoundMood* mood)
{
    if (IsActive() && mood && IndexOf(m_PlayingMoods, mood) < 0)
        m_PlayingMoods.Add(CMwNodRef<CMwNod>(mood));
}

void CAudioPort::StopSoundMood(CPlugSoundMood* mood)
{
    if (IsActive())
        RemoveAt(m_PlayingMoods, IndexOf(m_PlayingMoods, mood));
}

bool CAudioPort::IsSoundMoodPlaying(CPlugSoundMood* mood) const
{
    return mood && IndexOf(m_PlayingMoods, mood) >= 0;
}

void CAudioPort::PlayInteractiveMusic(CPlugInteractiveMusic* music)
{
    // The runtime makes the music's player here when it has none.
    if (IsActive() && music)
        m_InteractiveMusic.Play(music);
}

void CAudioPort::PauseInteractiveMusic(CPlugInteractiveMusic* music)
{
    if (IsActive())
        m_InteractiveMusic.Pause(music);
}

void CAudioPort::StopInteractiveMusic(CPlugInteractiveMusic* music)
{
    if (IsActive())
        m_InteractiveMusic.Stop(music);
}
