// The DirectSound port on the headless device: its Init sequence and which
// failures shut it down, the master volumes, the listener threshold, and the
// per-frame update (ended sounds, audibility, the soft 3D volume and pan).
#include "audio/AudioPortFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// A port whose music system or composer cannot be made.
class CAudioPortNoMusic : public CAudioPortDx8
{
public:
    // Set before Init; each makes the matching override below report failure, so one test can fail
    // the music system or only the composer.
    bool m_MusicFails = false;
    bool m_ComposerFails = false;

protected:
    // Returning false stands for the creation step failing; neither override calls the base
    // version.
    bool CreateMusicSystem() override { return !m_MusicFails; }
    bool CreateComposer() override { return !m_ComposerFails; }
};
} // namespace

using AudioPortDx8 = CAudioPortFixture;

// The fixture's constructor already ran Init and SwitchOn, so the device record shows one open in
// exclusive mode and one primary buffer with the set-primary flag, started once as a looping play.
TEST_F(AudioPortDx8, InitOpensTheDeviceAndItsPrimaryBuffer)
{
    const SSoundDeviceRecord& record = m_Device->GetRecord();
    EXPECT_EQ(record.m_Opens, 1u);
    EXPECT_EQ(record.m_CooperativeLevel, u32(SoundCooperative_Exclusive));
    EXPECT_EQ(record.m_PrimaryBuffers, 1u);
    const SSoundBufferRecord* primary = m_Device->FindRecord(record.m_PrimaryId);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->m_Description.m_Flags, u32(SoundBuffer_PrimarySet));
    EXPECT_EQ(primary->m_LoopingPlays, 1u);
    EXPECT_TRUE(m_Port->IsReady());
    EXPECT_TRUE(m_Port->HasMusicSystem());
    EXPECT_TRUE(m_Port->HasComposer());
    EXPECT_TRUE(record.m_MusicVolumes.empty()) << "SetMusicVolume(0) on a volume already 0 calls nothing";
}

// Each row makes the headless device fail one call and checks the log line Init writes: the first
// four failures shut the port down, while a failed Play of the primary buffer only warns and
// leaves the port ready.
TEST(AudioPortDx8Init, FailuresShutTheDeviceDownOrLeaveThePortReady)
{
    const struct
    {
        ESoundCall m_Call;
        const char* m_Line;
        bool m_Ready;
    } cases[] = {
        {ESoundCall::Open, "AudioPort error : Unable to initialize sound card\r\n", false},
        {ESoundCall::SetCooperativeLevel, "AudioPort error : Unable to initialize sound card\r\n", false},
        {ESoundCall::CreatePrimaryBuffer, "AudioPort error : Unable to create primary sound buffer\r\n",
         false},
        {ESoundCall::GetListener, "AudioPort error : Unable to create sound listener.\r\n", false},
        {ESoundCall::Play, "AudioPort warning : Primary buffer cannot play continuously.\r\n", true},
    };
    for (const auto& c : cases)
    {
        // A fresh device per row is installed as the startup device before the port is made, so
        // Init meets this row's injected failure.
        CSoundRef<CSoundDeviceHeadless> device =
            CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
        // Injects SoundErr_Generic for the row's call before Init reaches it.
        device->FailCall(c.m_Call, SoundErr_Generic, 1);
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(device.Get()));
        CLogCapture log;
        CMwNodRef<CAudioPortDx8> port(new CAudioPortDx8);
        port->Init(nullptr);
        EXPECT_EQ(log.Text(), c.m_Line) << SoundCallName(c.m_Call);
        EXPECT_EQ(port->IsReady(), c.m_Ready) << SoundCallName(c.m_Call);
        EXPECT_EQ(port->GetDevice() != nullptr, c.m_Ready);
        EXPECT_EQ(CPlugAudio::AudioObjectHook != nullptr, c.m_Ready) << "a failed Init shuts the port down";
        // Silent without a device: the operations do nothing.
        port->SwitchOn();
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        EXPECT_EQ(port->PlaySound(sound.Get(), nullptr), false);
        port->SetSoundVolume(-100);
        port->Update();
        // Cleared each row, so the next row's device takes its place and no device stays installed
        // after the loop.
        SetSoundStartupDevice(nullptr);
    }
}

TEST(AudioPortDx8Init, WithoutMusicSystemOrComposerThePortStillPlays)
{
    // which 0 fails the music system and which 1 fails only the composer; HasComposer is false in
    // both, so no composer is made without a music system.
    for (int which = 0; which < 2; ++which)
    {
        CLogCapture log;
        CMwNodRef<CAudioPortNoMusic> port(new CAudioPortNoMusic);
        port->m_MusicFails = which == 0;
        port->m_ComposerFails = which == 1;
        port->Init(nullptr);
        EXPECT_TRUE(port->IsReady());
        EXPECT_EQ(port->HasMusicSystem(), which == 1);
        EXPECT_FALSE(port->HasComposer());
        EXPECT_EQ(log.Text(), which == 0 ? "AudioPort error : Unable to initialize DirectMusic\r\n"
                                         : "AudioPort error : Unable to initialize DirectMusicComposer\r\n");
        // Without the music system there is no performance for the music volume.
        port->SetMusicVolume(-300);
        // Starts at 1 so the check also proves GetMusicVolume writes 0 when there is no music
        // system, rather than leaving the value alone.
        s32 volume = 1;
        port->GetMusicVolume(volume);
        EXPECT_EQ(volume, which == 0 ? 0 : -300);
    }
}

TEST_F(AudioPortDx8, MasterVolumesAreHeldToTheirRanges)
{
    const SSoundBufferRecord* primary = m_Device->FindRecord(m_Device->GetRecord().m_PrimaryId);
    // Pairs of requested and applied volume: -602 is in range, -20000 is held to the floor -10000,
    // and both 300 and 0x7FFFFFFF are held to 0. Each applied value reaches the primary buffer and
    // is what GetSoundVolume returns.
    const s32 cases[][2] = {{-602, -602}, {-20000, -10000}, {300, 0}, {0x7FFFFFFF, 0}};
    for (const auto& c : cases)
    {
        m_Port->SetSoundVolume(c[0]);
        EXPECT_EQ(primary->m_Volumes.back(), c[1]) << c[0];
        EXPECT_EQ(m_Port->GetSoundVolume(), c[1]);
    }
    // The repeated -500 makes no second device call, and 5000 arrives as 1000, so the music volume
    // has a top of 1000 rather than 0.
    m_Port->SetMusicVolume(-500);
    m_Port->SetMusicVolume(-500);
    m_Port->SetMusicVolume(5000);
    EXPECT_EQ(m_Device->CountCalls(ESoundCall::SetMusicVolume), 2u) << "the same volume makes no call";
    EXPECT_EQ(m_Device->GetRecord().m_MusicVolumes, (std::vector<int32_t>{-500, 1000}));
}

TEST_F(AudioPortDx8, TheListenerMovesPastItsThresholdOnly)
{
    const SSoundDeviceRecord& record = m_Device->GetRecord();
    m_Port->SetListenerPosition({0.f, 0.f, 0.f}, true);
    EXPECT_EQ(record.m_ListenerPositions.size(), 1u) << "the first call always applies";
    // Squared distance from the last applied position: 5e-6 gives 2.5e-11, below 1e-10, so nothing
    // is sent; the next call's 2e-5 gives 4e-10, above it, so that call applies.
    m_Port->SetListenerPosition({0.f, 0.f, 5e-6f}, true);
    EXPECT_EQ(record.m_ListenerPositions.size(), 1u) << "a squared change below 1e-10";
    // The false flag sends the position with SoundApply_Deferred as its last argument instead of
    // applying it at once.
    m_Port->SetListenerPosition({0.f, 0.f, 2e-5f}, false);
    ASSERT_EQ(record.m_ListenerPositions.size(), 2u);
    EXPECT_EQ(m_Device->LastCall(ESoundCall::ListenerSetPosition)->m_Args.back(),
              double(SoundApply_Deferred));

    // The device receives the front negated, while GetListenerOrientation hands back the vectors
    // as given; the identical second call adds no record.
    m_Port->SetListenerOrientation({0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, true);
    ASSERT_EQ(record.m_ListenerOrientations.size(), 1u);
    EXPECT_EQ(record.m_ListenerOrientations[0].m_Front, (SSoundVector{0.f, 0.f, -1.f})) << "front negated";
    m_Port->SetListenerOrientation({0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, true);
    EXPECT_EQ(record.m_ListenerOrientations.size(), 1u);
    GmVec3 front, top;
    m_Port->GetListenerOrientation(front, top);
    EXPECT_EQ(front, (GmVec3{0.f, 0.f, 1.f})) << "given back negated back";
    EXPECT_EQ(top, (GmVec3{0.f, 1.f, 0.f}));

    // Update commits nothing device-side until SetListenerIn gives the port a listener.
    m_Port->Update();
    EXPECT_EQ(record.m_Commits, 0u) << "no listener, no update";
    SetListenerIn(m_Listener.Get());
    m_Port->Update();
    EXPECT_EQ(record.m_Commits, 1u);
}

TEST_F(AudioPortDx8, NoListenerNoUpdateThenEndedSoundsLeave)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("dx8_ended.wav");
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    // Step(200) moves the headless clock past the end of the short test sound, so its object
    // reports not playing while the port's list still holds it.
    m_Device->Step(200);
    ASSERT_FALSE(Object(sound.Get())->IsPlaying());
    m_Port->Update();
    EXPECT_TRUE(m_Port->IsSoundPlaying(sound.Get())) << "stays until a listener is set";
    SetListenerIn(m_Listener.Get());
    m_Port->Update();
    // With a listener, Update drops the ended sound and, as it needs no preload, lets its buffer
    // go.
    EXPECT_FALSE(m_Port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 0u);
}

TEST_F(AudioPortDx8, APreloadedSoundThatEndedPlaysAgain)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("dx8_preload.wav");
    // With Flag_NeedPreload the buffer outlives the end of the sound, so the second PlaySound
    // reuses it: two plays, one CreateBuffer.
    sound->SetFlag(CPlugSound::Flag_NeedPreload, true);
    SetListenerIn(m_Listener.Get());
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    m_Device->Step(200);
    m_Port->Update();
    EXPECT_FALSE(m_Port->IsSoundPlaying(sound.Get()));
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 1u) << "the buffer stays, filled";
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    EXPECT_EQ(Record(sound.Get())->m_Plays, 2u);
    EXPECT_EQ(m_Device->CountCalls(ESoundCall::CreateBuffer), 1u);
}

TEST_F(AudioPortDx8, PausedSoundsLeaveAtTheNextUpdate)
{
    CMwNodRef<CPlugSound> sound = AudioTestSound("dx8_pause.wav");
    sound->SetIsLooping(true);
    SetListenerIn(m_Listener.Get());
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    m_Device->Step(20);
    // Paused after 20 steps, the looping sound stays in the list, so IsSoundPlaying is true and
    // PlaySound does nothing until Update takes it off.
    m_Port->PauseSound(sound.Get());
    EXPECT_TRUE(m_Port->IsSoundPlaying(sound.Get()));
    m_Port->PlaySound(sound.Get(), nullptr);
    EXPECT_EQ(Record(sound.Get())->m_Plays, 1u) << "still in the list: nothing";
    m_Port->Update();
    EXPECT_FALSE(m_Port->IsSoundPlaying(sound.Get()));
    u32 cursor = 0;
    Object(sound.Get())->GetPlayPosition(cursor);
    // 960 is where the 20 steps left the cursor; the next PlaySound starts from there and counts
    // as the buffer's second play.
    EXPECT_EQ(cursor, 960u);
    ASSERT_TRUE(m_Port->PlaySound(sound.Get(), nullptr));
    Object(sound.Get())->GetPlayPosition(cursor);
    EXPECT_EQ(cursor, 960u) << "resumed, not rewound";
    EXPECT_EQ(Record(sound.Get())->m_Plays, 2u);
}

TEST_F(AudioPortDx8, ThreeDSoundsOutsideTheListenersZoneAreMutedAfterTheirFirstUpdate)
{
    // Only inside is played with the listener's zone; flat is not 3D, while hard and soft are 3D
    // sounds played with no zone.
    CMwNodRef<CMwNod> zone(new CMwNod);
    SetListenerIn(zone.Get());
    CMwNodRef<CPlugSound> flat = AudioTestSound("dx8_flat.wav");
    CMwNodRef<CPlugSound> hard = AudioTestSound("dx8_hard.wav");
    CMwNodRef<CPlugSound> soft = AudioTestSound("dx8_soft.wav");
    CMwNodRef<CPlugSound> inside = AudioTestSound("dx8_inside.wav");
    ASSERT_TRUE(hard->SetType3d(CPlugSound::EType3d_Hard3d));
    ASSERT_TRUE(soft->SetType3d(CPlugSound::EType3d_Soft3d));
    ASSERT_TRUE(inside->SetType3d(CPlugSound::EType3d_Soft3d));
    // All four loop at -300 from the same position, so only their type and zone decide the volume.
    for (CPlugSound* s : {flat.Get(), hard.Get(), soft.Get(), inside.Get()})
    {
        s->SetIsLooping(true);
        s->SetVolumeAttenuation(-300, false);
        s->SetPosition({0.5f, 0.f, 0.f}, false);
    }
    ASSERT_TRUE(m_Port->PlaySound(flat.Get(), nullptr));
    ASSERT_TRUE(m_Port->PlaySound(hard.Get(), nullptr));
    ASSERT_TRUE(m_Port->PlaySound(soft.Get(), nullptr));
    ASSERT_TRUE(m_Port->PlaySound(inside.Get(), zone.Get()));
    EXPECT_EQ(m_Zones->Zone(zone.Get()).m_Sounds, (std::vector<CPlugSound*>{inside.Get()}));
    // The first update leaves every sound at -300; from the second on, the 3D sounds outside the
    // zone are set to -10000 while flat and inside keep -300.
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Port->Update();
        EXPECT_EQ(LastVolume(flat.Get()), -300) << frame;
        EXPECT_EQ(LastVolume(hard.Get()), frame == 0 ? -300 : -10000) << frame;
        EXPECT_EQ(LastVolume(soft.Get()), frame == 0 ? -300 : -10000) << frame;
        EXPECT_EQ(LastVolume(inside.Get()), -300) << frame;
    }
    // A sound that stopped leaves the zone's list at the next update.
    m_Port->StopSound(inside.Get());
    // The stopped sound is put back in the zone's list by hand to show that Update clears stopped
    // entries.
    m_Zones->AddSound(zone.Get(), inside.Get());
    m_Port->Update();
    EXPECT_TRUE(m_Zones->Zone(zone.Get()).m_Sounds.empty());
}

TEST_F(AudioPortDx8, SoftThreeDVolumeByDistance)
{
    CMwNodRef<CMwNod> zone(new CMwNod);
    SetListenerIn(zone.Get());
    // Soft3d rows: below the minimum the sound keeps its -300 attenuation, at the minimum 0, and
    // from minimum to maximum it falls to -10000. For 15 between 10 and 20 the fraction is 0.5,
    // and -10000 * 0.5^2.5 = -1767.8, truncated to -1767. Soft3dNoAttenuation keeps -300 up to the
    // maximum and is muted past it.
    const struct
    {
        u32 m_Type;
        f32 m_Distance;
        f32 m_Min;
        f32 m_Max;
        s32 m_Volume;
    } cases[] = {
        {CPlugSound::EType3d_Soft3d, 25.f, 10.f, 20.f, -10000},
        {CPlugSound::EType3d_Soft3d, 10.f, 10.f, 20.f, 0},
        {CPlugSound::EType3d_Soft3d, 9.99f, 10.f, 20.f, -300},
        {CPlugSound::EType3d_Soft3d, 15.f, 10.f, 20.f, -1767},
        {CPlugSound::EType3d_Soft3d, 20.f, 10.f, 20.f, -10000},
        {CPlugSound::EType3d_Soft3d, 10.f, 10.f, 10.f, -10000}, // both bounds at once
        {CPlugSound::EType3d_Soft3dNoAttenuation, 19.f, 10.f, 20.f, -300},
        {CPlugSound::EType3d_Soft3dNoAttenuation, 20.f, 10.f, 20.f, -300},
        {CPlugSound::EType3d_Soft3dNoAttenuation, 21.f, 10.f, 20.f, -10000},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // A new file name per row gives each case its own sound and buffer; StopSound ends it
        // before the next row.
        CMwNodRef<CPlugSound> sound = AudioTestSound("dx8_distance" + std::to_string(n++) + ".wav");
        ASSERT_TRUE(sound->SetType3d(c.m_Type));
        sound->SetIsLooping(true);
        sound->SetVolumeAttenuation(-300, false);
        sound->SetMinDistance(c.m_Min, false);
        sound->SetMaxDistance(c.m_Max, false);
        sound->SetPosition({0.f, c.m_Distance, 0.f}, false);
        ASSERT_TRUE(m_Port->PlaySound(sound.Get(), zone.Get()));
        m_Port->Update();
        EXPECT_EQ(LastVolume(sound.Get()), c.m_Volume) << c.m_Distance << " " << c.m_Min << " " << c.m_Max;
        m_Port->StopSound(sound.Get());
    }
}

TEST_F(AudioPortDx8, SoftThreeDPanAlongTheSideAxis)
{
    CMwNodRef<CMwNod> zone(new CMwNod);
    SetListenerIn(zone.Get());
    // Each sound is placed at (1, 2, 3) plus the row's offset, the same translation given to the
    // zone's location.
    m_Zones->m_Location.SetTranslation(1.f, 2.f, 3.f);
    // Kind 0 pans by the offset's side: +5 on x gives -10000, -5 gives 10000, and no offset or one
    // straight ahead gives 0. Kind 1 rows put the offset on y and get their pan from the
    // direction: x -0.5 gives 2500, and x 2 gives the range end -10000. A stereo buffer gets no
    // pan.
    const struct
    {
        GmVec3 m_Offset;
        u32 m_Kind;
        GmVec3 m_Direction;
        u16 m_Channels;
        s32 m_Pan; // 1: no pan set
    } cases[] = {
        {{0.f, 0.f, 0.f}, 0, {0.f, 0.f, 1.f}, 1, 0},
        {{5.f, 0.f, 0.f}, 0, {0.f, 0.f, 1.f}, 1, -10000},
        {{-5.f, 0.f, 0.f}, 0, {0.f, 0.f, 1.f}, 1, 10000},
        {{0.f, 0.f, 5.f}, 0, {0.f, 0.f, 1.f}, 1, 0},
        {{0.f, 3.f, 0.f}, 1, {-0.5f, 0.f, 0.8660254f}, 1, 2500},
        {{0.f, 3.f, 0.f}, 1, {2.f, 0.f, 0.f}, 1, -10000}, // |c| above 1: held to the range
        {{5.f, 0.f, 0.f}, 0, {0.f, 0.f, 1.f}, 2, 1},      // stereo: distance only
    };
    int n = 0;
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugSound> sound =
            AudioTestSound("dx8_pan" + std::to_string(n++) + ".wav", AudioTestWav(4800, c.m_Channels));
        ASSERT_TRUE(sound->SetType3d(CPlugSound::EType3d_Soft3d));
        sound->SetIsLooping(true);
        sound->SetSoundKind(c.m_Kind);
        sound->SetDirection(c.m_Direction, false);
        sound->SetPosition(GmVec3{1.f, 2.f, 3.f} + c.m_Offset, false);
        ASSERT_TRUE(m_Port->PlaySound(sound.Get(), zone.Get()));
        m_Port->Update();
        EXPECT_EQ(LastPan(sound.Get()), c.m_Pan) << n;
        if (c.m_Channels == 2)
        {
            // A stereo sound still gets the distance volume, the same 2.5 power curve with 4/99 as
            // the fraction.
            EXPECT_EQ(LastVolume(sound.Get()), static_cast<s32>(-10000.f * std::pow(4.f / 99.f, 2.5f)));
        }
        m_Port->StopSound(sound.Get());
    }
}

TEST_F(AudioPortDx8, ASoundOnTheSideAxisIsHeardOnOneSideAsSoftAndAsHardThreeD)
{
    CMwNodRef<CMwNod> zone(new CMwNod);
    SetListenerIn(zone.Get());
    // The listener as the scene's sets it: front the third column, top the second.
    const GmIso4& location = m_Zones->m_Location;
    m_Port->SetListenerPosition(location.m_Trans, true);
    m_Port->SetListenerOrientation(location.m_Rot.GetColumn(2), location.m_Rot.GetColumn(1), true);
    // Column 0 of the rotation is the side axis, so each sound sits 5 units to one side of the
    // listener.
    const GmVec3 side = location.m_Rot.GetColumn(0);
    for (u32 type : {u32(CPlugSound::EType3d_Soft3d), u32(CPlugSound::EType3d_Hard3d)})
    {
        for (f32 sign : {1.f, -1.f})
        {
            CMwNodRef<CPlugSound> sound =
                AudioTestSound("dx8_side" + std::to_string(type) + (sign > 0 ? "a" : "b") + ".wav");
            ASSERT_TRUE(sound->SetType3d(type));
            sound->SetIsLooping(true);
            sound->SetPosition(side * (5.f * sign), false);
            ASSERT_TRUE(m_Port->PlaySound(sound.Get(), zone.Get()));
            m_Port->Update();
            float left = 0.f, right = 0.f;
            // Soft3d and Hard3d must agree: a sound on the positive side is more than ten times
            // louder in the left gain and one on the negative side in the right, which matches the
            // pan test giving -10000 for +x.
            ASSERT_TRUE(m_Device->GetGains(Object(sound.Get())->GetBuffer(), left, right));
            if (sign > 0)
                EXPECT_GT(left, 10.f * right) << "type " << type;
            else
                EXPECT_GT(right, 10.f * left) << "type " << type;
            m_Port->StopSound(sound.Get());
        }
    }
}
