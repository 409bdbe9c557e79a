// The audio engine and the device-independent side of the port: the one
// port, the classes served, the operations' conditions and log lines, the
// listener and its reverbs, audibility through portals, ducking, the
// frequency factor and the release of a playing resource.
#include "audio/AudioEngine.h"
#include "audio/AudioMusicInteractive.h"
#include "audio/AudioMusicMidi.h"
#include "audio/AudioMusicMp3.h"
#include "audio/AudioPortFixture.h"
#include "audio/AudioSoundMood.h"
#include "audio/PlugFileMidi.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSoundMood.h"
#include "foundation/MwMemberTestUtil.h"
#include "system/SystemWindow.h"

#include <gtest/gtest.h>

#include <string>

// GetAudioPort makes the port on the first call, with the first window, and returns the same port
// afterwards. The engine holds its only reference; the port is ready but not switched on and
// installs CreateAudioObject as the CPlugAudio hook until Shutdown removes it.
TEST(AudioEngine, MakesOnePortForTheFirstWindowAndKeepsItsOneReference)
{
    CAudioEngine engine;
    EXPECT_EQ(engine.GetPort(), nullptr);
    CMwNodRef<CSystemWindow> first(new CSystemWindow);
    CMwNodRef<CSystemWindow> second(new CSystemWindow);
    CAudioPort* port = engine.GetAudioPort(first.Get());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(engine.GetAudioPort(second.Get()), port) << "two windows, one port";
    EXPECT_EQ(port->GetWindow(), first.Get());
    EXPECT_EQ(port->GetClassId(), CAudioPortDx8::ClassId);
    EXPECT_TRUE(port->IsReady()) << "initialised on the headless device";
    EXPECT_FALSE(port->IsActive());
    EXPECT_EQ(port->GetRefCount(), 1u) << "callers take no reference";
    EXPECT_EQ(CPlugAudio::AudioObjectHook, &CAudioPort::CreateAudioObject);
    engine.Shutdown();
    EXPECT_EQ(engine.GetPort(), nullptr);
    EXPECT_EQ(CPlugAudio::AudioObjectHook, nullptr) << "the port's shutdown removes the hook";
}

TEST(AudioEngine, ServesItsSixClassIds)
{
    CAudioEngine engine;
    // The factory table lists these ids in this order; the loops below check that six classes can
    // be made and that three others cannot.
    const u32 served[] = {0x10001000, 0x10005000, 0x10006000, 0x10008000, 0x10009000, 0x1000A000};
    ASSERT_EQ(CAudioEngine::GetFactoryCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(CAudioEngine::GetFactoryTable()[i].m_ClassId, served[i]);
    // The port classes, the mood and the music players are linked.
    for (u32 id : {CAudioPort::ClassId, CAudioPortDx8::ClassId, CAudioSoundMood::ClassId, CAudioMusicMidi::ClassId,
                   CAudioMusicMp3::ClassId, CAudioMusicInteractive::ClassId})
    {
        CMwNod* out = nullptr;
        CMwNodRef<CMwNod> made(engine.CreateNodByClassId(id, &out));
        ASSERT_NE(made.Get(), nullptr) << std::hex << id;
        EXPECT_EQ(out, made.Get());
        EXPECT_EQ(made->GetClassId(), id);
    }
    for (u32 id : {CAudioSound::ClassId, 0x10002000u, CAudioMusic::ClassId})
    {
        // out starts non-null so the check proves CreateNodByClassId clears it when no node is
        // made.
        CMwNod* out = &engine;
        EXPECT_EQ(engine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr);
    }
}

using AudioPort = CAudioPortFixture;

TEST_F(AudioPort, PlaysOnlyReadyActiveAndOnceWithALine)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("port_once.wav");
    CMwNodRef<CPlugSound> bare(new CPlugSound);
    ASSERT_NE(Object(sound.Get()), nullptr) << "the hook made its object";
    CLogCapture log;

    // Switched off, PlaySound fails without a log line and creates no buffer.
    m_Port->SwitchOff();
    EXPECT_FALSE(m_Port->PlaySound(sound.Get(), nullptr));
    EXPECT_EQ(log.Text(), "") << "switched off: silent, no line";
    EXPECT_EQ(m_Device->CountCalls(ESoundCall::CreateBuffer), 0u);

    m_Port->SwitchOn();
    // A sound with no sample has no native object to play, so it fails even with the port on.
    EXPECT_FALSE(m_Port->PlaySound(bare.Get(), nullptr)) << "no sample, no object";
    EXPECT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    EXPECT_TRUE(m_Port->IsSoundPlaying(sound.Get()));
    // A second PlaySound while the sound plays returns true but only logs the line; the buffer
    // keeps one play and the list one sound.
    EXPECT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    EXPECT_EQ(log.Text(), "Trying to play a sound which is already playing\r\n");
    EXPECT_EQ(Record(sound.Get())->m_Plays, 1u);
    EXPECT_EQ(m_Port->GetPlayingSoundCount(), 1u);

    m_Port->StopSound(sound.Get());
    EXPECT_FALSE(m_Port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 0u) << "a sound that needs no preload lets its buffer go";
}

TEST_F(AudioPort, InstancesAndTheirWarning)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("port_instance.wav");
    CLogCapture log;
    CPlugSound* first = nullptr;
    // An instance is a new sound whose primary is the source and which gets its own native object;
    // acquiring from an instance still yields an instance of the primary, but logs a warning.
    ASSERT_TRUE(m_Port->AcquireSoundInstance(sound.Get(), first));
    EXPECT_EQ(first->GetPrimary(), sound.Get());
    EXPECT_NE(Object(first), nullptr) << "an instance gets its own object";
    EXPECT_EQ(log.Text(), "");
    CPlugSound* sibling = nullptr;
    ASSERT_TRUE(m_Port->AcquireSoundInstance(first, sibling));
    EXPECT_EQ(sibling->GetPrimary(), sound.Get());
    EXPECT_EQ(log.Text(), "Warning : Retrieving valid sound from non-primary sound.\r\n");

    // An instance that ends is given back to the free list.
    SetListenerIn(m_Listener.Get());
    ASSERT_TRUE(m_Port->PlaySound(first, nullptr));
    m_Device->Step(200);
    m_Port->Update();
    EXPECT_FALSE(m_Port->IsSoundPlaying(first));
    EXPECT_EQ(sound->GetFreeInstanceCount(), 1u);
    m_Port->StopSoundAndInstances(sound.Get());
}

TEST_F(AudioPort, PlayMusicTurnsLoopingOnFirst)
{
    CMwNodRef<CPlugMusic> music(new CPlugMusic);
    ASSERT_FALSE(music->IsLooping());
    m_Port->SwitchOff();
    // PlayMusic does nothing while the port is off, so looping stays false; once on, it sets
    // looping even though the music has no file and therefore no object to play.
    m_Port->PlayMusic(music.Get());
    EXPECT_FALSE(music->IsLooping()) << "needs the port active";
    m_Port->SwitchOn();
    m_Port->PlayMusic(music.Get());
    EXPECT_TRUE(music->IsLooping());
    // No music object: the other operations do nothing.
    EXPECT_FALSE(m_Port->IsMusicPlaying(music.Get()));
    m_Port->PauseMusic(music.Get());
    m_Port->FadeOutMusic(music.Get());
    m_Port->StopMusic(music.Get());
    EXPECT_EQ(m_Port->GetMusicCount(), 0u);
    // A reference count of 1 shows the port kept no reference to the music it was asked to play.
    EXPECT_EQ(music->GetRefCount(), 1u);

    // A music whose file is set to none asks the hook too: it gets no
    // object (no player is bound to a music without MIDI or mp3 file).
    CMwNodRef<CPlugFileMidi> midi(new CPlugFileMidi);
    music->SetMusicFile(midi.Get());
    music->SetMusicFile(nullptr);
    EXPECT_EQ(music->GetNativeMusic(), nullptr);
    EXPECT_EQ(music->GetDependantCount(), 0u);
}

TEST_F(AudioPort, TheListenerSwitchesAndItsReverbs)
{
    CMwNodRef<CMwNod> a(new CMwNod), b(new CMwNod), portal(new CMwNod);
    // An open portal from a to b; SetListenerIn then switches a's reverb on and records one switch
    // with true.
    m_Zones->AddPortal(portal.Get(), a.Get(), b.Get(), true);
    SetListenerIn(a.Get());
    EXPECT_EQ(m_Port->GetListener(), m_Listener.Get());
    EXPECT_TRUE(m_Zones->Zone(a.Get()).m_Reverb) << "the listener's zone's reverb";
    ASSERT_EQ(m_Zones->m_Switches.size(), 1u);
    EXPECT_TRUE(m_Zones->m_Switches[0].second);

    // A crossing notice: the portal's zone off, the linked one on.
    m_Listener->NotifyListeners(CFakeAudioZoneAccess::CrossedCode, portal.Get());
    EXPECT_FALSE(m_Zones->Zone(a.Get()).m_Reverb);
    EXPECT_TRUE(m_Zones->Zone(b.Get()).m_Reverb);
    // Another sender's notice is ignored.
    CMwNodRef<CMwNod> other(new CMwNod);
    // The port listens to other as well, so the notice reaches it, and it is ignored because other
    // is not the listener node.
    other->ListenerAdd(m_Port.Get());
    m_Zones->Zone(b.Get()).m_Reverb = false;
    other->NotifyListeners(CFakeAudioZoneAccess::CrossedCode, portal.Get());
    EXPECT_FALSE(m_Zones->Zone(b.Get()).m_Reverb);
    other->ListenerRemove(m_Port.Get());

    m_Zones->m_ListenerZone = b.Get();
    m_Zones->Zone(b.Get()).m_Reverb = true;
    // Clearing the listener turns off the reverb of the current listener zone, records a false
    // switch and leaves no link between the port and the listener node.
    m_Port->SetListener(nullptr);
    EXPECT_FALSE(m_Zones->Zone(b.Get()).m_Reverb);
    EXPECT_FALSE(m_Zones->m_Switches.back().second);
    EXPECT_EQ(m_Listener->GetDependantCount(), 0u);
    EXPECT_EQ(m_Listener->GetListenerCount(), 0u);

    m_Port->SetListener(m_Listener.Get());
    // RemoveListener clears the listener only when given the current one.
    m_Port->RemoveListener(other.Get());
    EXPECT_EQ(m_Port->GetListener(), m_Listener.Get()) << "not the current one";
    m_Port->RemoveListener(m_Listener.Get());
    EXPECT_EQ(m_Port->GetListener(), nullptr);
}

TEST_F(AudioPort, AudibilityLooksThroughOnePortal)
{
    CMwNodRef<CMwNod> a(new CMwNod), b(new CMwNod), c(new CMwNod);
    CMwNodRef<CMwNod> ab(new CMwNod), bc(new CMwNod), shut(new CMwNod);
    CMwNodRef<CPlugSound> sound(new CPlugSound);

    // No listener: IsAudible is left as it is.
    sound->SetIsAudible(false);
    m_Port->UpdateAudibility(sound.Get(), a.Get());
    EXPECT_FALSE(sound->IsAudible());
    sound->SetIsAudible(true);
    m_Port->UpdateAudibility(sound.Get(), c.Get());
    EXPECT_TRUE(sound->IsAudible());

    m_Zones->AddPortal(ab.Get(), b.Get(), a.Get(), true); // from b into the listener's zone a
    m_Zones->AddPortal(bc.Get(), c.Get(), b.Get(), true); // from c into b only
    m_Zones->AddPortal(shut.Get(), c.Get(), a.Get(), false);
    SetListenerIn(a.Get());
    const struct
    {
        CMwNod* m_Zone;
        bool m_Audible;
    } cases[] = {{a.Get(), true}, {b.Get(), true}, {c.Get(), false}, {nullptr, false}};
    for (const auto& k : cases)
    {
        sound->SetIsAudible(!k.m_Audible);
        m_Port->UpdateAudibility(sound.Get(), k.m_Zone);
        EXPECT_EQ(sound->IsAudible(), k.m_Audible);
    }
}

TEST_F(AudioPort, DuckingClampsItsFactorAndSparesTheExempt)
{
    CMwNodRef<CPlugSound> ducked = AudioTestSound("port_duck.wav");
    CMwNodRef<CPlugSound> exempt = AudioTestSound("port_exempt.wav");
    ducked->SetVolumeAttenuation(-1000, false);
    exempt->SetVolumeAttenuation(-1000, false);
    ASSERT_TRUE(m_Port->PlaySound(ducked.Get(), nullptr));
    ASSERT_TRUE(m_Port->PlaySound(exempt.Get(), nullptr));
    CFastBuffer<CPlugAudio*> list;
    list.Add(exempt.Get());

    const struct
    {
        f32 m_Factor;
        s32 m_Ducked;
    } cases[] = {{1.5f, -1000}, {0.f, -10000}, {0.5f, -5500}, {0.333f, -7003}};
    for (const auto& c : cases)
    {
        m_Port->BeginDucking(list, c.m_Factor);
        EXPECT_TRUE(m_Port->IsDucking());
        EXPECT_EQ(LastVolume(ducked.Get()), c.m_Ducked) << c.m_Factor;
        EXPECT_EQ(LastVolume(exempt.Get()), -1000) << c.m_Factor;
        m_Port->BeginDucking(list, 0.9f); // already ducking: nothing
        EXPECT_EQ(LastVolume(ducked.Get()), c.m_Ducked);
        m_Port->EndDucking();
        EXPECT_EQ(LastVolume(ducked.Get()), -1000);
    }
}

TEST_F(AudioPort, TheFrequencyFactorReachesEveryPlayingSound)
{
    CMwNodRef<CPlugSound> a = AudioTestSound("port_freq_a.wav");
    CMwNodRef<CPlugSound> b = AudioTestSound("port_freq_b.wav", AudioTestWav(4800, 1, 22050));
    ASSERT_TRUE(m_Port->PlaySound(a.Get(), nullptr));
    ASSERT_TRUE(m_Port->PlaySound(b.Get(), nullptr));
    // Each playing sound's frequency is its own rate times the factor: 24000 for the first means
    // its rate is 48000, and the 22050 sound gets 11025.
    m_Port->SetFrequencyFactor(0.5f);
    EXPECT_EQ(Record(a.Get())->m_Frequencies.back(), 24000u);
    EXPECT_EQ(Record(b.Get())->m_Frequencies.back(), 11025u);
}

TEST_F(AudioPort, AReleasedPlayingResourceIsStoppedAndDestroyedFirst)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("port_release.wav");
    sound->SetIsLooping(true);
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    // The id is kept because the record is looked up again after the sound goes, and the headless
    // device still finds it then.
    const u32 id = Record(sound.Get())->m_Id;
    ASSERT_EQ(m_Port->GetSoundObjectCount(), 1u);
    ASSERT_EQ(sound->GetDependantCount(), 1u);
    // Dropping the last reference to the playing sound makes the port stop it, destroy its buffer
    // and remove it from its counts.
    sound.Reset();
    const SSoundBufferRecord* record = m_Device->FindRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_GE(record->m_Stops, 1u) << "paused before it went";
    EXPECT_FALSE(record->m_IsAlive);
    EXPECT_EQ(m_Port->GetPlayingSoundCount(), 0u);
    EXPECT_EQ(m_Port->GetSoundObjectCount(), 0u);
}

TEST_F(AudioPort, ShutdownDestroysTheObjectsAndLetsTheResourcesLive)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("port_shutdown.wav");
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    // Shutdown drops each native object and dependant link while the sound itself lives on;
    // PlaySound then fails because the port is no longer ready.
    m_Port->Shutdown();
    EXPECT_FALSE(m_Port->IsReady());
    EXPECT_FALSE(m_Port->IsActive());
    EXPECT_EQ(sound->GetNativeSound(), nullptr);
    EXPECT_EQ(sound->GetDependantCount(), 0u);
    EXPECT_EQ(m_Port->GetPlayingSoundCount(), 0u);
    EXPECT_FALSE(m_Port->PlaySound(sound.Get(), nullptr));
}

TEST_F(AudioPort, ReflectedVolumesAndProcedures)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("port_members.wav");
    // CAudioPort reflects 11 members; setting Member_SoundVolume through reflection reaches the
    // primary buffer like SetSoundVolume does.
    EXPECT_EQ(CAudioPort::s_MwClassInfo.GetMemberCount(), 11u);
    const s32 volume = -602;
    EXPECT_EQ(MemberSet(*m_Port, CAudioPort::Member_SoundVolume, &volume), MwParam_Ok);
    EXPECT_EQ(MemberGet<s32>(*m_Port, CAudioPort::Member_SoundVolume), -602);
    EXPECT_EQ(m_Device->FindRecord(m_Device->GetRecord().m_PrimaryId)->m_Volumes.back(), -602);
    EXPECT_FLOAT_EQ(m_Port->GetSoundMaxLifeTime(), 5.0f);
}
