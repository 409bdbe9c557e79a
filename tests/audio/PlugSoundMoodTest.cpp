// The sound mood resource: its members and change codes, the copies it makes
// of the sounds given to it, removals through the member interface, and its
// chunks (the sounds read with it, malformed lists).
#include "audio/PlugSoundMood.h"
#include "AudioWavFixture.h"
#include "audio/PlugAudioFxEcho.h"
#include "audio/PlugAudioTestUtil.h"
#include "audio/PlugFileWav.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/base/PlugFile.h"
#include "script/ScriptTestUtil.h"
#include "system/KnvTestUtil.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records each change code with the node its payload names (none without).
class CMoodNoticeLog : public CMwNod
{
public:
    void OnNodChanged(const u32* code, CMwNod*, const void* payload) override
    {
        m_Seen.push_back(
            {*code, payload ? *static_cast<CMwNod* const*>(payload) : nullptr, payload != nullptr});
    }
    struct SSeen
    {
        u32 m_Code;
        CMwNod* m_Nod;
        bool m_HasPayload;
        bool operator==(const SSeen&) const = default;
    };
    std::vector<SSeen> m_Seen;
};

// A game-data folder holding mono WAV files, loaded through the engine so
// that each sample file is the node of its file (copies of a sound share it).
class PlugSoundMoodFiles : public testing::Test
{
protected:
    PlugSoundMoodFiles() : m_Engine(m_Root) { CPlugFile::InstallFileClassHook(); }

    CMwNodRef<CPlugFileWav> LoadWav(const char* name)
    {
        SWavFixture fixture;
        fixture.m_Data = SWavFixture::Pattern(40);
        const std::vector<uint8_t> bytes = fixture.Bytes();
        const std::string native = m_Root.Native() + "/GameData/" + name;
        const std::string path = m_Engine.Path(name);
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(native.c_str(), "wb"), &std::fclose);
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f.get());
        f.reset();
        CMwNod* out = nullptr;
        EXPECT_TRUE(LoadNodFromFile(path.c_str(), out, nullptr, CSystemNodArchive::LoadFlags_Load, 1));
        EXPECT_TRUE(out && out->IsKindOf(CPlugFileWav::ClassId));
        return CMwNodRef<CPlugFileWav>(static_cast<CPlugFileWav*>(out));
    }

    CMwNodRef<CPlugSound> SoundOf(CPlugFileWav* file, const char* id)
    {
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        sound->SetSampleFile(file);
        *sound->GetMwIdPtr() = MwId::CreateFromName(id);
        return sound;
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
};

// The bytes of words then node references (with their bodies), as the
// test archive writes them; MoodReadWith reads a chunk of the node from them.
std::vector<u8> MoodWordsAndNods(std::initializer_list<u32> words, std::initializer_list<CMwNod*> nods = {},
                             std::initializer_list<u32> tail = {})
{
    CScriptTestArchive ar;
    for (u32 word : words)
        ar.ArchiveNat32(&word);
    for (CMwNod* nod : nods)
        ar.ArchiveNodRef(nod);
    for (u32 word : tail)
        ar.ArchiveNat32(&word);
    return ar.Bytes();
}

bool MoodReadWith(CMwNod& nod, u32 chunkId, const std::vector<u8>& bytes)
{
    CScriptTestArchive ar(bytes, true, false);
    try
    {
        nod.ArchiveChunk(ar, chunkId);
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
    return true;
}
} // namespace

TEST(PlugSoundMood, MembersAndRequests)
{
    CMwNodRef<CPlugSoundMood> mood(new CPlugSoundMood);
    EXPECT_EQ(mood->GetMemberCount(), 20u);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugSoundMood::Member_PlayEvent)->m_Label, "Play Event");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CPlugSoundMood::Member_NativeSoundMood)->m_Label,
                 "Native Sound Mood");
    // The chunk list leaves out CPlugAudio's chunk, which is still read.
    ASSERT_EQ(mood->GetChunkCount(), 3u);
    EXPECT_EQ(mood->GetChunkId(0), 0x01001000u);
    EXPECT_EQ(mood->GetChunkId(1), 0x0901B000u);
    EXPECT_EQ(mood->GetChunkId(2), 0x0901B001u);
    EXPECT_EQ(mood->GetChunkFlags(0x09001000), 1u);

    CMwNodRef<CMoodNoticeLog> log(new CMoodNoticeLog);
    mood->ListenerAdd(log.Get());
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    EXPECT_EQ(MemberSet(*mood, CPlugSoundMood::Member_PlayMood, sound.Get()), MwParam_Ok);
    EXPECT_EQ(MemberSet(*mood, CPlugSoundMood::Member_QueueMood, sound.Get()), MwParam_Ok);
    EXPECT_EQ(MemberSet(*mood, CPlugSoundMood::Member_PlayEvent, sound.Get()), MwParam_Ok);
    // None asks for nothing; a node that is no sound is refused.
    for (u32 member : {CPlugSoundMood::Member_PlayMood, CPlugSoundMood::Member_QueueMood,
                       CPlugSoundMood::Member_PlayEvent})
    {
        EXPECT_EQ(MemberSet(*mood, member, nullptr), MwParam_Ok);
        EXPECT_NE(MemberSet(*mood, member, mood.Get()), MwParam_Ok);
        EXPECT_EQ(AudioGetNod(*mood, member), nullptr) << "a request reads as none";
        EXPECT_NE(AudioPathAdd(*mood, {{member}}, sound.Get()), MwParam_Ok);
        const u32 zero = 0;
        EXPECT_NE(AudioPathSub(*mood, {{member}}, &zero), MwParam_Ok);
    }
    mood->StopMood();
    mood->StopEvent(sound.Get());
    using S = CMoodNoticeLog::SSeen;
    EXPECT_EQ(log->m_Seen, (std::vector<S>{{0x0901B000, sound.Get(), true},
                                           {0x0901B001, sound.Get(), true},
                                           {0x0901B003, sound.Get(), true},
                                           {0x0901B002, nullptr, false},
                                           {0x0901B004, sound.Get(), true}}));
    EXPECT_EQ(sound->GetRefCount(), 1u);

    // The playing object's slot is set by the object only.
    CMwNodRef<CMwNod> native(new CMwNod);
    EXPECT_NE(MemberSet(*mood, CPlugSoundMood::Member_NativeSoundMood, native.Get()), MwParam_Ok);
    EXPECT_EQ(mood->GetNativeSoundMood(), nullptr);
    mood->ListenerRemove(log.Get());
}

// The lists hold the mood's own copies: looping or not, 2D, one per sample
// file; the given sound is never held.
TEST_F(PlugSoundMoodFiles, AddMakesCopiesOnePerSampleFile)
{
    CMwNodRef<CPlugFileWav> wind = LoadWav("Wind.wav");
    CMwNodRef<CPlugFileWav> gull = LoadWav("Gull.wav");
    CMwNodRef<CPlugSound> sound = SoundOf(wind.Get(), "Wind");
    ASSERT_TRUE(sound->SetType3d(CPlugSound::EType3d_Hard3d));
    sound->SetIsLooping(false);
    CMwNodRef<CPlugSoundMood> mood(new CPlugSoundMood);

    mood->AddMoodSound(sound.Get());
    ASSERT_EQ(mood->GetMoodSounds().GetCount(), 1u);
    CPlugSound* copy = mood->GetMoodSounds()[0];
    EXPECT_NE(copy, sound.Get());
    EXPECT_EQ(copy->GetRefCount(), 1u);
    EXPECT_EQ(copy->GetSampleFile(), wind.Get());
    EXPECT_TRUE(copy->IsLooping());
    EXPECT_EQ(copy->GetType3d(), 0u);
    EXPECT_FALSE(copy->IsMood());
    EXPECT_EQ(sound->GetRefCount(), 1u);
    EXPECT_EQ(sound->GetType3d(), 1u) << "the given sound is left as it was";

    // A sound with a sample file already listed, or with none, adds nothing.
    mood->AddMoodSound(sound.Get());
    CMwNodRef<CPlugSound> sameFile = SoundOf(wind.Get(), "Other");
    mood->AddMoodSound(sameFile.Get());
    CMwNodRef<CPlugSound> noFile(new CPlugSound);
    mood->AddMoodSound(noFile.Get());
    EXPECT_EQ(mood->GetMoodSounds().GetCount(), 1u);
    EXPECT_EQ(sameFile->GetRefCount(), 1u);

    // The same sound as an event: another copy, not looping.
    mood->AddEventSound(sound.Get());
    ASSERT_EQ(mood->GetEventSounds().GetCount(), 1u);
    CPlugSound* event = mood->GetEventSounds()[0];
    EXPECT_NE(event, copy);
    EXPECT_FALSE(event->IsLooping());

    // Changing the given sound leaves the copies.
    sound->SetMinDistance(9.0f, false);
    EXPECT_EQ(copy->GetMinDistance(), 1.0f);
    EXPECT_EQ(mood->FindMoodSound(MwId::CreateFromName("Wind")), copy);
    EXPECT_EQ(mood->FindEventSound(MwId::CreateFromName("Wind")), event);
    EXPECT_EQ(mood->FindMoodSound(MwId::CreateFromName("Gull")), nullptr);

    // The member interface: an add with no further path copies; a removal
    // at or past the count removes nothing; one in range keeps the order.
    CMwNodRef<CPlugSound> gullSound = SoundOf(gull.Get(), "Gull");
    EXPECT_EQ(AudioPathAdd(*mood, {{CPlugSoundMood::Member_MoodSounds}}, gullSound.Get()), MwParam_Ok);
    ASSERT_EQ(mood->GetMoodSounds().GetCount(), 2u);
    EXPECT_EQ(mood->GetMoodSounds()[1]->GetSampleFile(), gull.Get());
    const u32 past = 2;
    EXPECT_NE(AudioPathSub(*mood, {{CPlugSoundMood::Member_MoodSounds}}, &past), MwParam_Ok);
    EXPECT_NE(AudioPathSub(*mood, {{CPlugSoundMood::Member_EventSounds}, AudioIndex(1)}, nullptr),
              MwParam_Ok);
    EXPECT_EQ(mood->GetMoodSounds().GetCount(), 2u);
    EXPECT_EQ(mood->GetEventSounds().GetCount(), 1u);
    // A longer path sets a member of the listed sound.
    const f32 distance = 4.0f;
    EXPECT_EQ(
        AudioPathSet(*mood,
                     {{CPlugSoundMood::Member_MoodSounds}, AudioIndex(1), {CPlugSound::Member_MinDistance}},
                     &distance),
        MwParam_Ok);
    EXPECT_EQ(mood->GetMoodSounds()[1]->GetMinDistance(), 4.0f);
    CMwNodRef<CPlugSound> removed(copy);
    const u32 first = 0;
    EXPECT_EQ(AudioPathSub(*mood, {{CPlugSoundMood::Member_MoodSounds}}, &first), MwParam_Ok);
    ASSERT_EQ(mood->GetMoodSounds().GetCount(), 1u);
    EXPECT_EQ(mood->GetMoodSounds()[0]->GetSampleFile(), gull.Get());
    EXPECT_EQ(removed->GetRefCount(), 1u);
}

// Sounds read with a mood are the mood's: IsMood, 2D, looping as their list
// says. The effect chain is not written; the hook is asked once loaded.
TEST(PlugSoundMood, ChunksMarkTheSoundsRead)
{
    CSystemEngine engine; // the copies are made through the system layer
    auto soundOf = [](const char* name)
    {
        SWavFixture fixture;
        fixture.m_Data = SWavFixture::Pattern(20);
        CMwNodRef<CPlugFileWav> file(new CPlugFileWav);
        file->ImportFromFile(CFastString(fixture.Write(name).c_str()));
        CMwNodRef<CPlugSound> sound(new CPlugSound);
        sound->SetSampleFile(file.Get());
        return sound;
    };
    CMwNodRef<CPlugSoundMood> mood(new CPlugSoundMood);
    *mood->GetMwIdPtr() = MwId::CreateFromName("Harbour");
    mood->AddMoodSound(soundOf("mood_wind.wav").Get());
    mood->AddEventSound(soundOf("mood_bell.wav").Get());
    ASSERT_EQ(mood->GetMoodSounds().GetCount(), 1u);
    ASSERT_EQ(mood->GetEventSounds().GetCount(), 1u);
    ASSERT_TRUE(mood->GetMoodSounds()[0]->SetType3d(CPlugSound::EType3d_Soft3d));
    mood->GetEventSounds()[0]->SetIsLooping(true);
    mood->SetCanHaveFx(true);
    CMwNodRef<CPlugAudioFx> echo(new CPlugAudioFxEcho);
    echo->SetIsPersistent(true);
    mood->AddFx(echo.Get());

    static std::vector<CPlugAudio*> s_Asked;
    s_Asked.clear();
    CPlugAudio::AudioObjectHook = [](CPlugAudio* resource) -> s32
    {
        if (resource->IsKindOf(CPlugSoundMood::ClassId))
            s_Asked.push_back(resource);
        return 0;
    };
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*mood, "audio_sound_mood");
    CPlugAudio::AudioObjectHook = nullptr;
    ASSERT_TRUE(back && back->GetClassId() == CPlugSoundMood::ClassId);
    auto* read = static_cast<CPlugSoundMood*>(back.Get());
    EXPECT_EQ(s_Asked, (std::vector<CPlugAudio*>{read}));
    EXPECT_STREQ(read->GetMwIdPtr()->GetName().GetText(), "Harbour");
    EXPECT_EQ(read->GetFxCount(), 0u);
    ASSERT_EQ(read->GetMoodSounds().GetCount(), 1u);
    ASSERT_EQ(read->GetEventSounds().GetCount(), 1u);
    CPlugSound* moodSound = read->GetMoodSounds()[0];
    CPlugSound* eventSound = read->GetEventSounds()[0];
    EXPECT_NE(moodSound->GetSampleFile(), nullptr);
    EXPECT_TRUE(moodSound->IsMood());
    EXPECT_EQ(moodSound->GetType3d(), 0u);
    EXPECT_TRUE(moodSound->IsLooping());
    EXPECT_TRUE(eventSound->IsMood());
    EXPECT_FALSE(eventSound->IsLooping());
    EXPECT_EQ(moodSound->GetRefCount(), 1u);

    // A mood file that holds an effect chain is still read.
    EXPECT_TRUE(AudioReadChunk(*read, CPlugAudio::ClassId, AudioWords({1, 0})));
    EXPECT_TRUE(read->CanHaveFx());
}

// Malformed sound lists fail the read and leave the lists as they were.
TEST(PlugSoundMood, MalformedChunksFail)
{
    CMwNodRef<CPlugSoundMood> mood(new CPlugSoundMood);
    CMwNodRef<CPlugSound> kept(new CPlugSound);
    ASSERT_TRUE(MoodReadWith(*mood, CPlugSoundMood::Chunk_Sounds, MoodWordsAndNods({1}, {kept.Get()}, {0})));
    // The sound read is held by the mood's list: the one written is a copy.
    ASSERT_EQ(mood->GetMoodSounds().GetCount(), 1u);
    CPlugSound* listed = mood->GetMoodSounds()[0];
    EXPECT_TRUE(listed->IsLooping());

    CMwNodRef<CPlugAudioFx> echo(new CPlugAudioFxEcho);
    CMwNodRef<CPlugSound> sound(new CPlugSound);
    const struct
    {
        const char* m_Name;
        std::vector<u8> m_Bytes;
    } cases[] = {
        {"mood count beyond the bytes", MoodWordsAndNods({0x40000000})},
        {"event count beyond the bytes", MoodWordsAndNods({0, 0x10000000, 0})},
        {"an effect among the mood sounds", MoodWordsAndNods({1}, {echo.Get()})},
        {"an effect among the event sounds", MoodWordsAndNods({0, 2}, {sound.Get(), echo.Get()})},
        {"cut short", MoodWordsAndNods({0})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        EXPECT_FALSE(MoodReadWith(*mood, CPlugSoundMood::Chunk_Sounds, c.m_Bytes));
        ASSERT_EQ(mood->GetMoodSounds().GetCount(), 1u);
        EXPECT_EQ(mood->GetMoodSounds()[0], listed);
        EXPECT_EQ(mood->GetEventSounds().GetCount(), 0u);
    }
}
