#include "audio/AudioSoundMood.h"

#include "audio/AudioPort.h"
#include "audio/AudioSound.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"
#include "audio/SoundSample.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"

#include <algorithm>
#include <utility>

MW_REGISTER_CLASS(CAudioSoundMood, CMwNod)

namespace
{
// Forty milliseconds of sound at the format's average rate, truncated.
s64 QueueMargin(const SSoundWaveFormat& format)
{
    return static_cast<s64>(static_cast<f64>(format.m_AvgBytesPerSec) * 0.04);
}
} // namespace

CAudioSoundMood::CAudioSoundMood() = default;

CAudioSoundMood::~CAudioSoundMood()
{
    Unbind();
    Clear();
}

void CAudioSoundMood::Init(CAudioPort* port, CPlugSoundMood* mood)
{
    m_Port = port;
    m_Mood = mood;
    if (!mood)
        return;
    if (port)
        mood->DependantAdd(port);
    mood->SetNativeSoundMood(this);
    mood->ListenerAdd(this);
}

void CAudioSoundMood::Unbind()
{
    if (!m_Mood)
        return;
    m_Mood->ListenerRemove(this);
    if (m_Mood->GetNativeSoundMood() == this)
        m_Mood->SetNativeSoundMood(nullptr);
    m_Mood = nullptr;
}

CAudioSound* CAudioSoundMood::SoundObjectOf(const CPlugSound* sound)
{
    CMwNod* native = sound ? sound->GetNativeSound() : nullptr;
    return native && native->IsKindOf(CAudioSound::ClassId) ? static_cast<CAudioSound*>(native) : nullptr;
}

bool CAudioSoundMood::IsQueueCommandInstalled() const
{
    return m_QueueCmd && m_QueueCmd->IsInstalled() && !m_QueueCmd->IsRemovalPending();
}

// ---------------------------------------------------------------------------
// The port's operations

void CAudioSoundMood::Play()
{
    if (!m_Current)
    {
        if (!m_Mood || m_Mood->GetMoodSounds().GetCount() == 0)
            return;
        m_Current = m_Mood->GetMoodSounds()[0];
    }
    if (CAudioSound* object = SoundObjectOf(m_Current.Get()))
        object->Play();
}

void CAudioSoundMood::Pause()
{
    if (CAudioSound* object = SoundObjectOf(m_Current.Get()))
        object->Pause();
}

void CAudioSoundMood::Clear()
{
    StopCurrent();
    DropQueueCommand();
    // Each reference goes once its entry is out of the list.
    while (m_Queue.GetCount() > 0)
    {
        CMwNodRef<CPlugSound> last = std::move(m_Queue[m_Queue.GetCount() - 1]);
        m_Queue.RemoveLast();
    }
}

void CAudioSoundMood::StopCurrent()
{
    CMwNodRef<CPlugSound> current = std::move(m_Current);
    if (CAudioSound* object = SoundObjectOf(current.Get()))
        object->Stop();
}

void CAudioSoundMood::DropQueueCommand()
{
    if (!m_QueueCmd)
        return;
    m_QueueCmd->Uninstall();
    m_QueueCmd.Reset();
}

// ---------------------------------------------------------------------------
// Requests

void CAudioSoundMood::Replace(CPlugSound* sound, bool stopCurrent)
{
    CMwNodRef<CPlugSound> incoming(sound);
    if (stopCurrent)
        StopCurrent();
    else
        m_Current.Reset();
    m_Current = std::move(incoming);
    // The position seen was the previous sound's: kept, the new sound's
    // first cursor would read as a wrap and switch to the queue at once.
    m_LastPosition = 0;
    if (CAudioSound* object = SoundObjectOf(m_Current.Get()))
        object->Play();
}

void CAudioSoundMood::Enqueue(CPlugSound* sound)
{
    m_Queue.Add(CMwNodRef<CPlugSound>(sound));
    if (m_QueueCmd)
        return;
    m_QueueCmd = new CMwCmdFastCall(this, &CAudioSoundMood::QueueStep);
    m_QueueCmd->SetScheme(EMwScheme_Update);
    m_QueueCmd->Install();
}

void CAudioSoundMood::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    if (!memberId || !sender || sender != m_Mood)
        return;
    const u32 code = *memberId;
    if (code == CPlugSoundMood::Change_StopMood)
    {
        StopCurrent();
        return;
    }
    if (code < CPlugSoundMood::Change_PlayMood || code > CPlugSoundMood::Change_StopEvent)
        return;
    CPlugSound* sound = value ? *static_cast<CPlugSound* const*>(value) : nullptr;
    // A sound the port made no playing object for cannot take part.
    CAudioSound* object = SoundObjectOf(sound);
    if (!object)
        return;
    switch (code)
    {
    case CPlugSoundMood::Change_PlayMood:
        Replace(sound, true);
        break;
    case CPlugSoundMood::Change_QueueMood:
        if (sound == m_Current.Get())
            break;
        if (m_Port && m_Current && m_Port->IsSoundPlaying(m_Current.Get()))
            Enqueue(sound);
        else
            Replace(sound, false);
        break;
    case CPlugSoundMood::Change_PlayEvent:
        object->Play();
        break;
    case CPlugSoundMood::Change_StopEvent:
        object->Stop();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The queue

void CAudioSoundMood::QueueStep()
{
    if (m_Queue.GetCount() == 0)
    {
        DropQueueCommand();
        return;
    }
    CPlugSound* current = m_Current.Get();
    CAudioSound* object = SoundObjectOf(current);
    // Nothing to follow yet: the queue waits.
    if (!object)
        return;
    u32 cursor = 0;
    bool doSwitch = false;
    if (current->IsStreamed())
    {
        // A streamed sound that stopped by itself (frames longer than the
        // margin stepped over its last 40 ms) is followed at once.
        if (!object->IsPaused() && m_Port && !m_Port->IsSoundPlaying(current))
            doSwitch = true;
        else
        {
            // The end is known from the fill that read it until the stream
            // stops there (or, looping, until the next refill of the second
            // half); it may lie behind the cursor in the buffer, so the
            // distance to it is counted in play order.
            if (!object->IsEndReached() && !object->IsStopAtEndPending())
                return;
            CSoundSample* sample = current->GetSampleData();
            const SSoundWaveFormat* format = sample ? sample->GetFormat() : nullptr;
            const s64 size = 2 * static_cast<s64>(object->GetHalfBufferSize());
            if (!format || size == 0)
                return;
            object->GetPlayPosition(cursor);
            const s64 end = std::max<s64>(object->GetStreamEndOffset(), 0) % size;
            const s64 toEnd = (end - static_cast<s64>(cursor) + size) % size;
            doSwitch = toEnd <= QueueMargin(*format);
        }
    }
    else
    {
        CSoundSample* sample = current->GetSampleData();
        const SSoundWaveFormat* format = sample ? sample->GetFormat() : nullptr;
        if (!format)
            return;
        object->GetPlayPosition(cursor);
        doSwitch =
            static_cast<s64>(cursor) > static_cast<s64>(sample->GetDataSize()) - QueueMargin(*format) ||
            cursor < m_LastPosition;
    }
    if (!doSwitch)
    {
        m_LastPosition = cursor;
        return;
    }
    CMwNodRef<CPlugSound> next = m_Queue[0];
    if (CAudioSound* nextObject = SoundObjectOf(next.Get()))
        nextObject->Play();
    StopCurrent();
    m_Current = std::move(next);
    m_Queue.RemoveAt(0);
    if (m_Queue.GetCount() == 0)
        DropQueueCommand();
    m_LastPosition = 0;
}
