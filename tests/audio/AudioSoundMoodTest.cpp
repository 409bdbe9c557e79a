// The sound mood's playing object on the headless device and the scheduler:
// the requests of the mood resource, the queue switching to the next sound
// 40 ms before the end of the current one (or after it wraps, or near a
// streamed sound's end offset), event sounds, and the port's mood operations.
// The sounds are 8-bit mono at 48 kHz: one byte a frame, 40 ms = 1920 bytes.
#include "audio/AudioSoundMood.h"
#include "audio/AudioPortDx8.h"
#include "audio/AudioSound.h"
#include "audio/AudioTestSound.h"
#include "audio/FakeAudioZoneAccess.h"
#include "audio/PlugSoundMood.h"
#include "audio/SoundSample.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"
#include "system/SystemEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr u32 Margin = 1920; // 40 ms at 48000 bytes a second

class AudioSoundMood : public CSchedulerFixture
{
protected:
    AudioSoundMood()
    {
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
        m_Port = new CAudioPortDx8;
        m_Port->Init(nullptr);
        m_Port->SwitchOn();
        m_Port->SetListener(m_Listener.Get());
        m_Mood = new CPlugSoundMood;
        m_Mood->CallAudioObjectHook();
    }
    ~AudioSoundMood() override
    {
        m_Mood = nullptr;
        m_Port = nullptr;
        SetSoundStartupDevice(nullptr);
    }

    CAudioSoundMood* Object() const { return static_cast<CAudioSoundMood*>(m_Mood->GetNativeSoundMood()); }
    static CAudioSound* Of(CPlugSound* sound) { return CAudioSoundMood::SoundObjectOf(sound); }
    bool Playing(CPlugSound* sound) const { return m_Port->IsSoundPlaying(sound); }
    static u32 Cursor(CPlugSound* sound)
    {
        u32 cursor = 0;
        Of(sound)->GetPlayPosition(cursor);
        return cursor;
    }
    CMwNodRef<CPlugSound> Sound(const std::string& name, size_t bytes, bool looping)
    {
        CMwNodRef<CPlugSound> sound = AudioTestSound(name, AudioTestWav(bytes));
        sound->SetIsLooping(looping);
        return sound;
    }
    // Frames of ms until the queued sound has become current (at most
    // limit frames); the current sound's cursor before each step is kept.
    u32 RunUntilSwitch(CPlugSound* current, u32 ms, u32 limit, u32& cursorAtSwitch, bool& wasPlaying)
    {
        for (u32 frame = 1; frame <= limit; ++frame)
        {
            cursorAtSwitch = Cursor(current);
            wasPlaying = Playing(current);
            Frame(ms);
            if (Object()->GetCurrentSound() != current)
                return frame;
        }
        return 0;
    }

    CSoundRef<CSoundDeviceHeadless> m_Device =
        CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    CAudioZoneScope m_Zones;
    CMwNodRef<CMwNod> m_Listener{new CMwNod};
    CMwNodRef<CAudioPortDx8> m_Port;
    CMwNodRef<CPlugSoundMood> m_Mood;
};
} // namespace

// The port makes the object through the hook, binds it to the mood and
// depends on the mood; releasing the mood stops its sound and deletes it.
TEST_F(AudioSoundMood, ThePortMakesBindsAndDeletesTheObject)
{
    ASSERT_NE(Object(), nullptr);
    EXPECT_EQ(Object()->GetClassId(), CAudioSoundMood::ClassId);
    EXPECT_EQ(Object()->GetMood(), m_Mood.Get());
    EXPECT_EQ(Object()->GetPort(), m_Port.Get());
    EXPECT_EQ(m_Mood->GetDependantCount(), 1u);
    EXPECT_EQ(m_Port->GetMoodObjectCount(), 1u);
    m_Mood->CallAudioObjectHook();
    EXPECT_EQ(m_Port->GetMoodObjectCount(), 1u) << "one object a mood";

    CMwNodRef<CPlugSound> wind = Sound("mood_release.wav", 9600, true);
    m_Mood->PlayMood(wind.Get());
    EXPECT_TRUE(Playing(wind.Get()));
    m_Port->StopSoundMood(m_Mood.Get());
    EXPECT_TRUE(Of(wind.Get())->IsPaused());
    Frame(16); // the port's update takes the paused sound out of the playing list
    m_Port->PlaySoundMood(m_Mood.Get());
    EXPECT_FALSE(Of(wind.Get())->IsPaused());

    m_Mood = nullptr;
    EXPECT_EQ(m_Port->GetMoodObjectCount(), 0u);
    EXPECT_FALSE(Playing(wind.Get()));
    EXPECT_EQ(wind->GetRefCount(), 1u) << "the object let go of its sound";
}

// Play takes the first of MoodSounds when there is no current sound, and
// does nothing with an empty list.
TEST_F(AudioSoundMood, PlayStartsTheFirstMoodSound)
{
    m_Port->PlaySoundMood(m_Mood.Get());
    EXPECT_EQ(Object()->GetCurrentSound(), nullptr);
    EXPECT_EQ(m_Port->GetPlayingSoundCount(), 0u);

    CSystemEngine engine; // the mood's copies are made through the system layer
    CMwNodRef<CPlugSound> given = Sound("mood_first.wav", 9600, false);
    m_Mood->AddMoodSound(given.Get());
    m_Mood->AddMoodSound(Sound("mood_second.wav", 9600, false).Get());
    ASSERT_EQ(m_Mood->GetMoodSounds().GetCount(), 2u);
    CPlugSound* first = m_Mood->GetMoodSounds()[0];
    ASSERT_NE(Of(first), nullptr);
    // The copy of a file imported from outside the game data keeps no path.
    first->SetSampleFile(given->GetSampleFile());
    ASSERT_NE(first->GetSampleData(), nullptr);
    m_Port->PlaySoundMood(m_Mood.Get());
    EXPECT_EQ(Object()->GetCurrentSound(), first);
    EXPECT_TRUE(Playing(first));
    EXPECT_TRUE(first->IsLooping());
    Object()->Clear();
    EXPECT_FALSE(Playing(first));
    EXPECT_EQ(Object()->GetCurrentSound(), nullptr);
}

// PlayMood replaces at once; QueueMood of the current sound does nothing;
// QueueMood while the current sound does not play replaces it at once; an
// event sound plays alongside without changing the current sound; a sound
// without an audio object is ignored.
TEST_F(AudioSoundMood, RequestsReplaceQueueAndPlayEvents)
{
    CMwNodRef<CPlugSound> a = Sound("mood_a.wav", 9600, true);
    CMwNodRef<CPlugSound> b = Sound("mood_b.wav", 9600, true);
    CMwNodRef<CPlugSound> bell = Sound("mood_bell.wav", 4800, false);
    CMwNodRef<CPlugSound> silent(new CPlugSound); // no sample file: no audio object

    // Queueing with no current sound plays it at once.
    m_Mood->QueueMood(a.Get());
    EXPECT_EQ(Object()->GetCurrentSound(), a.Get());
    EXPECT_TRUE(Playing(a.Get()));
    EXPECT_EQ(Object()->GetQueueCount(), 0u);

    m_Mood->QueueMood(a.Get());
    EXPECT_EQ(Object()->GetQueueCount(), 0u);
    EXPECT_FALSE(Object()->IsQueueCommandInstalled());

    m_Mood->PlayEvent(bell.Get());
    EXPECT_TRUE(Playing(bell.Get()));
    EXPECT_TRUE(Playing(a.Get()));
    EXPECT_EQ(Object()->GetCurrentSound(), a.Get());
    m_Mood->StopEvent(bell.Get());
    EXPECT_FALSE(Playing(bell.Get()));
    EXPECT_TRUE(Playing(a.Get()));

    m_Mood->PlayMood(silent.Get());
    m_Mood->QueueMood(silent.Get());
    EXPECT_EQ(Object()->GetCurrentSound(), a.Get());
    EXPECT_EQ(Object()->GetQueueCount(), 0u);

    m_Mood->PlayMood(b.Get());
    EXPECT_EQ(Object()->GetCurrentSound(), b.Get());
    EXPECT_TRUE(Playing(b.Get()));
    EXPECT_FALSE(Playing(a.Get()));

    // The current sound paused: a queued sound replaces it at once, and the
    // paused one is let go without a stop.
    m_Port->StopSoundMood(m_Mood.Get());
    Frame(16); // the port's update drops the paused sound from the playing list
    ASSERT_FALSE(Playing(b.Get()));
    m_Mood->QueueMood(a.Get());
    EXPECT_EQ(Object()->GetCurrentSound(), a.Get());
    EXPECT_TRUE(Playing(a.Get()));
    EXPECT_TRUE(Of(b.Get())->IsPaused());
    EXPECT_EQ(Object()->GetQueueCount(), 0u);
}

// A queued sound starts within the last 40 ms of a non-looping current
// sound, which is stopped then; the queue command goes with the queue.
TEST_F(AudioSoundMood, TheQueueSwitchesFortyMillisecondsBeforeTheEnd)
{
    CMwNodRef<CPlugSound> a = Sound("mood_end_a.wav", 9600, false);
    CMwNodRef<CPlugSound> b = Sound("mood_end_b.wav", 9600, true);
    m_Mood->PlayMood(a.Get());
    m_Mood->QueueMood(b.Get());
    EXPECT_EQ(Object()->GetQueueCount(), 1u);
    EXPECT_TRUE(Object()->IsQueueCommandInstalled());
    EXPECT_EQ(Object()->GetCurrentSound(), a.Get());

    u32 cursor = 0;
    bool wasPlaying = false;
    const u32 frame = RunUntilSwitch(a.Get(), 16, 40, cursor, wasPlaying);
    ASSERT_GT(frame, 0u);
    EXPECT_TRUE(wasPlaying) << "the current sound had not ended";
    EXPECT_GT(cursor, 9600u - Margin);
    EXPECT_LE(cursor, 9600u - Margin + 768u) << "the first step within the margin switches";
    EXPECT_EQ(Object()->GetCurrentSound(), b.Get());
    EXPECT_TRUE(Playing(b.Get()));
    EXPECT_FALSE(Playing(a.Get()));
    EXPECT_EQ(Object()->GetQueueCount(), 0u);
    EXPECT_FALSE(Object()->IsQueueCommandInstalled());
    EXPECT_EQ(Object()->GetLastPlayPosition(), 0u);
}

// Frames of 50 ms step over the last 40 ms of a looping sound: the switch
// comes on the step after the cursor wrapped to the start.
TEST_F(AudioSoundMood, TheQueueSwitchesAfterALoopingSoundWraps)
{
    CMwNodRef<CPlugSound> a = Sound("mood_wrap_a.wav", 9600, true);
    CMwNodRef<CPlugSound> b = Sound("mood_wrap_b.wav", 9600, true);
    CMwNodRef<CPlugSound> c = Sound("mood_wrap_c.wav", 9600, true);
    m_Mood->PlayMood(a.Get());
    m_Mood->QueueMood(b.Get());
    m_Mood->QueueMood(c.Get());
    EXPECT_EQ(Object()->GetQueueCount(), 2u);

    u32 cursor = 0;
    bool wasPlaying = false;
    const u32 frame = RunUntilSwitch(a.Get(), 50, 10, cursor, wasPlaying);
    EXPECT_EQ(frame, 5u) << "cursors 0, 2400, 4800, 7200, then 0 again";
    EXPECT_LT(cursor, 2400u) << "wrapped";
    EXPECT_EQ(Object()->GetCurrentSound(), b.Get());
    EXPECT_FALSE(Playing(a.Get()));
    ASSERT_EQ(Object()->GetQueueCount(), 1u);
    EXPECT_EQ(Object()->GetQueuedSound(0), c.Get());
    EXPECT_TRUE(Object()->IsQueueCommandInstalled()) << "the queue is not empty yet";
}

// A streamed current sound switches once its end has been read, 40 ms of
// sound before its end offset in play order (the end lies in the first half
// while the cursor still plays the second).
TEST_F(AudioSoundMood, AStreamedSoundSwitchesAtItsEndOffset)
{
    CMwNodRef<CPlugSound> a = Sound("mood_stream_a.wav", 60000, false);
    a->SetFlag(CPlugSound::Flag_IsStreamed, true);
    CMwNodRef<CPlugSound> b = Sound("mood_stream_b.wav", 9600, true);
    m_Mood->PlayMood(a.Get());
    m_Mood->QueueMood(b.Get());

    u32 cursor = 0;
    bool wasPlaying = false;
    const u32 frame = RunUntilSwitch(a.Get(), 16, 200, cursor, wasPlaying);
    ASSERT_GT(frame, 0u);
    EXPECT_TRUE(wasPlaying);
    // 60000 bytes through a buffer of 48000: the data ends at 12000.
    EXPECT_EQ(Of(a.Get())->GetStreamEndOffset(), -1) << "reset by the stop";
    EXPECT_GE(cursor, 12000u - Margin);
    EXPECT_LT(cursor, 12000u - Margin + 768u) << "the first step within the margin switches";
    EXPECT_EQ(Object()->GetCurrentSound(), b.Get());
    EXPECT_TRUE(Playing(b.Get()));
    EXPECT_FALSE(Playing(a.Get()));
}

// Stopping the current sound keeps the queue and its command; the queue
// waits without a current sound, and follows the next one played.
TEST_F(AudioSoundMood, TheQueueWaitsWithoutACurrentSound)
{
    CMwNodRef<CPlugSound> a = Sound("mood_wait_a.wav", 9600, true);
    CMwNodRef<CPlugSound> b = Sound("mood_wait_b.wav", 9600, true);
    CMwNodRef<CPlugSound> c = Sound("mood_wait_c.wav", 9600, false);
    m_Mood->PlayMood(a.Get());
    m_Mood->QueueMood(b.Get());
    m_Mood->StopMood();
    EXPECT_EQ(Object()->GetCurrentSound(), nullptr);
    EXPECT_FALSE(Playing(a.Get()));
    for (int i = 0; i < 20; ++i)
        Frame(16);
    EXPECT_EQ(Object()->GetQueueCount(), 1u);
    EXPECT_TRUE(Object()->IsQueueCommandInstalled());
    EXPECT_FALSE(Playing(b.Get()));

    m_Mood->PlayMood(c.Get());
    u32 cursor = 0;
    bool wasPlaying = false;
    ASSERT_GT(RunUntilSwitch(c.Get(), 16, 40, cursor, wasPlaying), 0u);
    EXPECT_EQ(Object()->GetCurrentSound(), b.Get());
    EXPECT_TRUE(Playing(b.Get()));
}

// A sound played at once while the queue waits is followed from its own
// start: the position seen on the sound before does not read as a wrap.
TEST_F(AudioSoundMood, AReplacedSoundIsNotTakenForAWrap)
{
    CMwNodRef<CPlugSound> a = Sound("mood_replace_a.wav", 9600, true);
    CMwNodRef<CPlugSound> b = Sound("mood_replace_b.wav", 9600, true);
    CMwNodRef<CPlugSound> c = Sound("mood_replace_c.wav", 9600, true);
    m_Mood->PlayMood(a.Get());
    m_Mood->QueueMood(b.Get());
    for (int i = 0; i < 6; ++i)
        Frame(16);
    ASSERT_GT(Object()->GetLastPlayPosition(), 0u);
    m_Mood->PlayMood(c.Get());
    for (int i = 0; i < 3; ++i)
        Frame(16);
    EXPECT_EQ(Object()->GetCurrentSound(), c.Get());
    EXPECT_EQ(Object()->GetQueueCount(), 1u);
    EXPECT_TRUE(Playing(c.Get()));
}

// A mood destroyed outright (not released) takes its object with it; the
// object lets go of its sound without touching the mood.
TEST_F(AudioSoundMood, AMoodDestroyedOutrightTakesItsObject)
{
    CMwNodRef<CPlugSound> wind = Sound("mood_destroyed.wav", 9600, true);
    auto* mood = new CPlugSoundMood;
    mood->CallAudioObjectHook();
    ASSERT_EQ(m_Port->GetMoodObjectCount(), 2u);
    mood->PlayMood(wind.Get());
    ASSERT_TRUE(Playing(wind.Get()));
    delete mood;
    EXPECT_EQ(m_Port->GetMoodObjectCount(), 1u);
    EXPECT_FALSE(Playing(wind.Get()));
    EXPECT_EQ(wind->GetRefCount(), 1u);
}
