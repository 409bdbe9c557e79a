// The sound resource: its members and defaults, setters and change codes,
// the 3D type, zone notices, instances, sample data and chunks.
#include "audio/PlugSound.h"
#include "AudioWavFixture.h"
#include "audio/PlugAudioTestUtil.h"
#include "audio/PlugFileWav.h"
#include "audio/SoundSample.h"
#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "plug/PlugFuzzSeed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A WAV sample file of that many channels, 8 bits at 22050 samples a second.
CMwNodRef<CPlugFileWav> WavFile(u16 channels, u32 bytes = 100)
{
    // The file name carries both arguments, so a call with 2 channels and the default 100 bytes
    // writes sound2_100.wav and fixtures of different shapes get different names.
    SWavFixture fixture;
    fixture.m_Channels = channels;
    fixture.m_Data = SWavFixture::Pattern(bytes);
    const std::string path =
        fixture.Write("sound" + std::to_string(channels) + "_" + std::to_string(bytes) + ".wav");
    // The WAV is imported straight into a new file node rather than loaded through an engine, so
    // each call gives a separate sample file.
    CMwNodRef<CPlugFileWav> file(new CPlugFileWav);
    file->ImportFromFile(CFastString(path.c_str()));
    return file;
}

// A fresh sound bound to a fresh sample file of the given channel count, used where a test needs a
// sound with real sample data.
CMwNodRef<CPlugSound> SoundWith(u16 channels)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    sound->SetSampleFile(WavFile(channels).Get());
    return sound;
}

// Records the zone and the previous zone at each notice.
class CZoneWatcher : public CMwNod
{
public:
    // The zones are read while the notice is being sent, so the previous zone is seen here even
    // though the sound clears it later; the cast holds only because the watcher is added to sounds
    // alone.
    void OnNodChanged(const u32* code, CMwNod* sender, const void*) override
    {
        auto* sound = static_cast<CPlugSound*>(sender);
        m_Seen.push_back({*code, sound->GetZone(), sound->GetPreviousZone()});
    }
    struct SSeen
    {
        u32 m_Code;
        CMwNod* m_Zone;
        CMwNod* m_Previous;
    };
    std::vector<SSeen> m_Seen;
};
} // namespace

TEST(PlugSound, MembersAndDefaults)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    // The member ids derive from the class id: Sound Kind's id 0x0901A015 is the class id plus
    // 0x15, and each change code below uses the same 0x0901A0xx range.
    EXPECT_EQ(CPlugSound::ClassId, 0x0901A000u);
    EXPECT_EQ(sound->GetMemberCount(), 36u);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugSound::Member_Type3d)->m_Label, "3d Type");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugSound::Member_Mode3d)->m_Label, "Mode 3d");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugSound::Member_SoundKind)->m_Label, "Sound Kind");
    EXPECT_EQ(CMwMemberInfo::FromMemberId(CPlugSound::Member_SoundKind)->m_MemberId, 0x0901A015u);
    EXPECT_TRUE(sound->IsAudible());
    EXPECT_FALSE(sound->IsMood());
    EXPECT_EQ(sound->GetType3d(), 0u);
    EXPECT_EQ(sound->GetInsideConeAngle(), 360u);
    EXPECT_EQ(sound->GetOutsideConeAngle(), 360u);
    // The default direction points along +z, and both cone angles default to a full 360 degrees.
    EXPECT_EQ(sound->GetDirection().z, 1.0f);
    EXPECT_EQ(sound->GetMinDistance(), 1.0f);
    EXPECT_EQ(sound->GetMaxDistance(), 100.0f);
    EXPECT_EQ(sound->GetFrequency(), 0u);
    EXPECT_EQ(sound->GetFlags(), 0u);
    EXPECT_EQ(MemberGet<u32>(*sound, CPlugSound::Member_OutsideConeAngle), 360u);
    // The chunk list, and the chunks a writer writes.
    const u32 chunks[] = {0x01001000, 0x09001000, 0x0901A000, 0x0901A001, 0x0901A002, 0x0901A003,
                          0x0901A004, 0x0901A005, 0x0901A006, 0x0901A007, 0x0901A008};
    ASSERT_EQ(sound->GetChunkCount(), 11u);
    std::vector<u32> written;
    for (u32 i = 0; i < 11; ++i)
    {
        EXPECT_EQ(sound->GetChunkId(i), chunks[i]);
        // Bit 2 of a chunk's flags marks the chunks a writer writes; of the 11 listed, only five
        // carry it, so the rest are read but never written.
        if (sound->GetChunkFlags(chunks[i]) & 2u)
            written.push_back(chunks[i]);
    }
    EXPECT_EQ(written, (std::vector<u32>{0x09001000, 0x0901A000, 0x0901A002, 0x0901A003, 0x0901A008}));
}

// Every set through the member interface stores the value and sends its
// own change code once; the code setters send it only when asked.
TEST(PlugSound, MemberSetsSendTheirChangeCodes)
{
    // Each case pairs a member with the raw 32-bit word written to it and the single change code
    // expected from that set.
    struct SCase
    {
        u32 m_Member;
        u32 m_Word;
        u32 m_Code;
    };
    // Float members are given as their bit patterns: 0x40000000 is 2.0f and 0x42c80001 lies one
    // step above the default 100.0f, so both differ from the defaults.
    const SCase cases[] = {
        {CPlugSound::Member_VolumeAttenuation, u32(-300), 0x0901A000},
        {CPlugSound::Member_Frequency, 44100, 0x0901A003},
        {CPlugSound::Member_Mode3d, 1, 0x0901A004},
        {CPlugSound::Member_MinDistance, 0x40000000u, 0x0901A006},
        {CPlugSound::Member_MaxDistance, 0x42c80001u, 0x0901A007},
        {CPlugSound::Member_InsideConeAngle, 90, 0x0901A009},
        {CPlugSound::Member_OutsideConeAngle, 180, 0x0901A00A},
        {CPlugSound::Member_ConeOutsideVolume, u32(-2000), 0x0901A00B},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        CMwNodRef<CAudioNoticeLog> log(new CAudioNoticeLog);
        sound->ListenerAdd(log.Get());
        EXPECT_EQ(MemberSet(*sound, c.m_Member, &c.m_Word), MwParam_Ok);
        // Reading back as u32 compares the stored bits, which works the same for float, signed and
        // unsigned members.
        EXPECT_EQ(MemberGet<u32>(*sound, c.m_Member), c.m_Word) << std::hex << c.m_Member;
        EXPECT_EQ(log->m_Codes, (std::vector<u32>{c.m_Code})) << std::hex << c.m_Member;
        sound->ListenerRemove(log.Get());
    }

    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CAudioNoticeLog> log(new CAudioNoticeLog);
    sound->ListenerAdd(log.Get());
    // Passing false to a code setter stores the value without a notice, which the empty log below
    // confirms; passing true sends the member's code.
    sound->SetVolumeAttenuation(-100, false);
    sound->SetPosition({1.0f, 2.0f, 3.0f}, false);
    sound->SetFrequency(8000, false);
    EXPECT_TRUE(log->m_Codes.empty());
    sound->SetVelocity({1.0f, 0.0f, 0.0f}, true);
    sound->SetDirection({0.0f, 1.0f, 0.0f}, true);
    // The flags and the sound kind are set without a notice.
    const u32 one = 1;
    EXPECT_EQ(MemberSet(*sound, CPlugSound::Member_NeedPreload, &one), MwParam_Ok);
    EXPECT_EQ(MemberSet(*sound, CPlugSound::Member_CanHaveObstruction, &one), MwParam_Ok);
    EXPECT_EQ(MemberSet(*sound, CPlugSound::Member_SoundKind, &one), MwParam_Ok);
    // The two flag members together give 0xC, while Sound Kind is kept outside the flags and so
    // adds nothing to this word.
    EXPECT_EQ(sound->GetFlags(), 0xCu);
    EXPECT_EQ(MemberGet<u32>(*sound, CPlugSound::Member_NeedPreload), 1u);
    EXPECT_EQ(MemberGet<u32>(*sound, CPlugSound::Member_IsStreamed), 0u);
    // Only the two code setters called with true reached the log: velocity then direction, in call
    // order.
    EXPECT_EQ(log->m_Codes, (std::vector<u32>{0x0901A002, 0x0901A008}));

    // CleanProperties resets volume, position and velocity; without sample
    // data the frequency stays.
    EXPECT_EQ(MemberSet(*sound, CPlugSound::Member_CleanProperties, nullptr), MwParam_Ok);
    EXPECT_EQ(sound->GetVolumeAttenuation(), 0);
    EXPECT_EQ(sound->GetPosition().y, 0.0f);
    EXPECT_EQ(sound->GetVelocity().x, 0.0f);
    EXPECT_EQ(sound->GetFrequency(), 8000u);
    EXPECT_EQ(log->m_Codes.back(), 0x0901A00Cu);
    EXPECT_EQ(sound->GetDuration(), 0.0f);
    EXPECT_EQ(sound->GetSampleRate(), 0u);
    sound->ListenerRemove(log.Get());
}

// One component of a vector keeps the other two and notifies once.
TEST(PlugSound, OneComponentSetsKeepTheOthers)
{
    const struct
    {
        u32 m_Member;
        u32 m_Code;
        // A pointer to the getter lets one loop check each vector member through its own accessor.
        const GmVec3& (CPlugSound::*m_Get)() const;
    } cases[] = {{CPlugSound::Member_Position, 0x0901A001, &CPlugSound::GetPosition},
                 {CPlugSound::Member_Velocity, 0x0901A002, &CPlugSound::GetVelocity},
                 {CPlugSound::Member_Direction, 0x0901A008, &CPlugSound::GetDirection}};
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        const GmVec3 whole{1.0f, 2.0f, 3.0f};
        EXPECT_EQ(MemberSet(*sound, c.m_Member, &whole), MwParam_Ok);
        CMwNodRef<CAudioNoticeLog> log(new CAudioNoticeLog);
        sound->ListenerAdd(log.Get());
        const f32 y = 7.0f;
        // The trailing path {1} selects the second component, so a single float is written into y
        // alone.
        EXPECT_EQ(MemberSet(*sound, c.m_Member, &y, {1}), MwParam_Ok);
        const GmVec3& now = ((*sound).*c.m_Get)();
        EXPECT_EQ(now.x, 1.0f);
        EXPECT_EQ(now.y, 7.0f);
        EXPECT_EQ(now.z, 3.0f);
        EXPECT_EQ(log->m_Codes, (std::vector<u32>{c.m_Code}));
        sound->ListenerRemove(log.Get());
    }
}

// Hardware 3D needs a mono sample, and a sound without a sample file cannot have it either.
TEST(PlugSound, Type3dNeedsAMonoSampleForHardware)
{
    CMwNodRef<CPlugSound> stereo = SoundWith(2);
    CMwNodRef<CAudioNoticeLog> log(new CAudioNoticeLog);
    stereo->ListenerAdd(log.Get());
    const std::string before = LogText();
    const u32 hard = CPlugSound::EType3d_Hard3d;
    // The member interface reports success even though the value is refused; the refusal shows
    // only in the log and the unchanged type.
    EXPECT_EQ(MemberSet(*stereo, CPlugSound::Member_Type3d, &hard), MwParam_Ok);
    EXPECT_FALSE(stereo->SetType3d(CPlugSound::EType3d_Hard3d));
    EXPECT_EQ(stereo->GetType3d(), 0u);
    // Each refused attempt, through the member interface and through the setter, writes the
    // message once, hence two lines.
    EXPECT_EQ(LogText(), before + "Cannot set hardware 3D sound => stereo sound.\r\n" +
                             "Cannot set hardware 3D sound => stereo sound.\r\n");
    EXPECT_TRUE(log->m_Codes.empty());
    // Values past the named types are not checked here; only the old chunks below turn a type
    // above 3 into 0.
    EXPECT_TRUE(stereo->SetType3d(7)); // stored as given
    EXPECT_EQ(stereo->GetType3d(), 7u);
    stereo->ListenerRemove(log.Get());

    CMwNodRef<CPlugSound> mono = SoundWith(1);
    mono->ListenerAdd(log.Get());
    log->m_Codes.clear();
    EXPECT_TRUE(mono->SetType3d(CPlugSound::EType3d_Hard3d));
    // Setting the type it already has sends no second notice, so one 0x0901A005 is logged for the
    // two calls.
    EXPECT_TRUE(mono->SetType3d(CPlugSound::EType3d_Hard3d));
    EXPECT_EQ(log->m_Codes, (std::vector<u32>{0x0901A005}));
    EXPECT_EQ(mono->GetType3d(), 1u);
    mono->ListenerRemove(log.Get());

    CMwNodRef<CPlugSound> none(new CPlugSound);
    // With no sample file, hardware 3D is refused but software 3D is accepted.
    EXPECT_FALSE(none->SetType3d(CPlugSound::EType3d_Hard3d));
    EXPECT_TRUE(none->SetType3d(CPlugSound::EType3d_Soft3d));
}

TEST(PlugSound, ZoneChangeAndForbiddenNativeSound)
{
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CZoneWatcher> watcher(new CZoneWatcher);
    CMwNodRef<CMwNod> a(new CMwNod), b(new CMwNod);
    sound->ListenerAdd(watcher.Get());
    sound->SetZone(a.Get());
    // Setting the current zone again sends nothing, so the two recorded notices are for a and then
    // b.
    sound->SetZone(a.Get());
    sound->SetZone(b.Get());
    ASSERT_EQ(watcher->m_Seen.size(), 2u);
    EXPECT_EQ(watcher->m_Seen[1].m_Code, 0x0901A00Du);
    EXPECT_EQ(watcher->m_Seen[1].m_Zone, b.Get());
    EXPECT_EQ(watcher->m_Seen[1].m_Previous, a.Get());
    // The previous zone is only visible during the notice and is cleared once it has been sent.
    EXPECT_EQ(sound->GetPreviousZone(), nullptr);

    const std::string before = LogText();
    CMwNodRef<CMwNod> other(new CMwNod);
    // Setting the native sound through the member interface returns Ok but stores nothing and logs
    // the forbidden operation.
    EXPECT_EQ(MemberSet(*sound, CPlugSound::Member_NativeSound, other.Get()), MwParam_Ok);
    EXPECT_EQ(sound->GetNativeSound(), nullptr);
    EXPECT_EQ(LogText(), before + "Forbidden operation : Tried to set native sound in CPlugSound\r\n");
    sound->ListenerRemove(watcher.Get());
}

TEST(PlugSound, InstancesAreReusedLastInFirstOut)
{
    CMwNodRef<CPlugSound> primary = SoundWith(1);
    primary->SetType3d(CPlugSound::EType3d_Hard3d);
    primary->SetMinDistance(5.0f, false);
    CPlugSound* first = primary->AcquireInstance();
    CPlugSound* second = primary->AcquireInstance();
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(primary->GetInstanceCount(), 2u);
    // An instance keeps a link to its primary but starts with every default, not the primary's
    // settings.
    EXPECT_EQ(first->GetPrimary(), primary.Get());
    // A new instance has every default whatever the primary has.
    EXPECT_EQ(first->GetType3d(), 0u);
    EXPECT_EQ(first->GetMinDistance(), 1.0f);
    EXPECT_EQ(first->GetMaxDistance(), 100.0f);
    EXPECT_EQ(first->GetFrequency(), 0u);
    EXPECT_EQ(first->GetRefCount(), 1u);

    first->SetVolumeAttenuation(-500, false);
    first->ReleaseInstance();
    // A second release of the same instance adds nothing, and releasing the primary itself is
    // ignored, leaving one free instance.
    first->ReleaseInstance();
    primary->ReleaseInstance(); // not an instance: nothing
    EXPECT_EQ(primary->GetFreeInstanceCount(), 1u);
    // The most recently freed instance is handed out again without being reset, so the volume set
    // before its release is still there.
    EXPECT_EQ(primary->AcquireInstance(), first);
    EXPECT_EQ(first->GetVolumeAttenuation(), -500); // as it was left
    EXPECT_EQ(primary->GetInstanceCount(), 2u);

    // A sibling made from an instance belongs to the same primary.
    CPlugSound* sibling = second->AcquireInstance();
    EXPECT_EQ(sibling->GetPrimary(), primary.Get());
    EXPECT_EQ(primary->GetInstanceCount(), 3u);

    // The sample comes from the primary, whose Frequency it fills.
    ASSERT_NE(sibling->GetSampleData(), nullptr);
    EXPECT_EQ(primary->GetFrequency(), 22050u);
    EXPECT_EQ(sibling->GetFrequency(), 0u);
    // The fixture is mono at 8 bits, so 100 bytes are 100 samples, and at 22050 samples a second
    // that is about 4.5 milliseconds.
    EXPECT_FLOAT_EQ(sibling->GetDuration(), 100.0f / 22050.0f);
    // On a sound with sample data, CleanProperties resets the frequency to the sample rate instead
    // of keeping it.
    sibling->CleanProperties();
    EXPECT_EQ(sibling->GetFrequency(), 22050u);
    sibling->SetSampleFile(nullptr); // an instance ignores it
    EXPECT_NE(primary->GetSampleFile(), nullptr);

    // An instance held elsewhere outlives its primary, detached.
    CMwNodRef<CPlugSound> kept(second);
    primary.Reset();
    EXPECT_EQ(kept->GetPrimary(), nullptr);
    EXPECT_EQ(kept->GetSampleData(), nullptr);
    EXPECT_EQ(kept->GetRefCount(), 1u);
}

TEST(PlugSound, SampleFileHookAndDataRelease)
{
    // A static, because the hook is a lambda with no captures and must still reach the vector.
    static std::vector<CPlugAudio*> s_Asked;
    s_Asked.clear();
    CPlugAudio::AudioObjectHook = [](CPlugAudio* resource) -> s32
    {
        s_Asked.push_back(resource);
        return 0;
    };
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    CMwNodRef<CPlugFileWav> file = WavFile(1);
    sound->SetSampleFile(file.Get());
    // Setting the same sample file again does not ask the hook a second time, but acquiring an
    // instance asks it once for the instance.
    sound->SetSampleFile(file.Get());
    EXPECT_EQ(s_Asked, (std::vector<CPlugAudio*>{sound.Get()}));
    CPlugSound* instance = sound->AcquireInstance();
    EXPECT_EQ(s_Asked.size(), 2u);
    EXPECT_EQ(s_Asked[1], instance);
    // The hook is cleared here so that it does not run in tests that follow.
    CPlugAudio::AudioObjectHook = nullptr;

    ASSERT_NE(sound->GetSampleData(), nullptr);
    EXPECT_NE(file->GetOpenSample(), nullptr);
    sound->SetFlag(CPlugSound::Flag_NeedPreload, true);
    sound->ReleaseData();
    // ReleaseData keeps the sample open while NeedPreload is set and closes it only once the flag
    // is cleared.
    EXPECT_NE(file->GetOpenSample(), nullptr) << "kept while it must stay preloaded";
    sound->SetFlag(CPlugSound::Flag_NeedPreload, false);
    sound->ReleaseData();
    EXPECT_EQ(file->GetOpenSample(), nullptr);
    EXPECT_NE(sound->GetSampleData(), nullptr) << "loaded again on the next use";
    // CleanData closes the sample again after the reopen above.
    EXPECT_EQ(MemberSet(*sound, CPlugSound::Member_CleanData, nullptr), MwParam_Ok);
    EXPECT_EQ(file->GetOpenSample(), nullptr);
}

// The chunks written come back; the old chunk 0x0901A007 clears NeedPreload
// and a Type3d above 3 reads as 0.
TEST(PlugSound, ChunksRoundTripAndOldChunks)
{
    CMwNodRef<CPlugSound> sound = SoundWith(1);
    sound->SetMinDistance(2.0f, false);
    sound->SetMaxDistance(50.0f, false);
    sound->SetInsideConeAngle(30, false);
    sound->SetOutsideConeAngle(60, false);
    sound->SetConeOutsideVolume(-700, false);
    sound->SetVolumeAttenuation(-200, false);
    sound->SetSoundKind(1);
    // 0x100 is a bit with no name of its own; it survives the round trip along with IsStreamed,
    // giving 0x101.
    sound->SetFlag(CPlugSound::Flag_IsStreamed | 0x100, true);
    ASSERT_TRUE(sound->SetType3d(CPlugSound::EType3d_Soft3d));
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*sound, "audio_sound");
    ASSERT_TRUE(back && back->GetClassId() == CPlugSound::ClassId);
    auto* read = static_cast<CPlugSound*>(back.Get());
    EXPECT_EQ(read->GetMinDistance(), 2.0f);
    EXPECT_EQ(read->GetMaxDistance(), 50.0f);
    EXPECT_EQ(read->GetInsideConeAngle(), 30u);
    EXPECT_EQ(read->GetOutsideConeAngle(), 60u);
    EXPECT_EQ(read->GetConeOutsideVolume(), -700);
    EXPECT_EQ(read->GetVolumeAttenuation(), -200);
    EXPECT_EQ(read->GetSoundKind(), 1u);
    EXPECT_EQ(read->GetFlags(), 0x101u);
    // Soft3d is type 2 and is kept through the chunks.
    EXPECT_EQ(read->GetType3d(), 2u);
    ASSERT_NE(read->GetSampleFile(), nullptr);
    EXPECT_EQ(read->GetSampleFile()->GetClassId(), CPlugFileWav::ClassId);

    CMwNodRef<CPlugSound> old(new CPlugSound);
    // Chunk 0x0901A007 with type 7: a type above 3 reads as 0, and the flags word 0xF comes back
    // as 0x7 with NeedPreload dropped.
    ASSERT_TRUE(AudioReadChunk(*old, CPlugSound::ClassId + 7, AudioWords({7, u32(-100), 1, 0xF})));
    EXPECT_EQ(old->GetType3d(), 0u);
    EXPECT_EQ(old->GetVolumeAttenuation(), -100);
    EXPECT_EQ(old->GetFlags(), 0x7u);
    // Chunk 0x0901A008 keeps a type of 3, since it is not above 3, and keeps NeedPreload from the
    // same flags word.
    ASSERT_TRUE(AudioReadChunk(*old, CPlugSound::ClassId + 8, AudioWords({3, 0, 0, 0xF})));
    EXPECT_EQ(old->GetType3d(), 3u);
    EXPECT_TRUE(old->NeedPreload());
    // Chunk 0x0901A006 reads type 9 as 0, and its last word of 1 sets IsStreamed.
    ASSERT_TRUE(AudioReadChunk(*old, CPlugSound::ClassId + 6, AudioWords({9, 1, u32(-5), 1})));
    EXPECT_EQ(old->GetType3d(), 0u);
    EXPECT_TRUE(old->IsStreamed());
    EXPECT_EQ(old->GetVolumeAttenuation(), -5);
}
