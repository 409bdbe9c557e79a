// Sound trigger tracks with their sound keys: the mobil track plays each
// key's sound at its owner through the scene access, the plain one plays
// nothing; the keys made for an owner, the keys' class and the chunk.
#include "anim/FakeMotionSceneAccess.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/MotionPlaySoundMobil.h"
#include "anim/MotionPlayer.h"
#include "audio/FuncKeysSound.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwTestPaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace MwTestPaths;

// Sound keys at the times, key i holding sound i where there is one.
CMwNodRef<CFuncKeysSound> SoundKeys(const std::vector<f32>& times, const std::vector<CPlugSound*>& sounds)
{
    CMwNodRef<CFuncKeysSound> keys = new CFuncKeysSound;
    keys->GetXs().SetCount(static_cast<u32>(times.size()));
    for (u32 i = 0; i < times.size(); ++i)
        keys->GetXs()[i] = times[i];
    keys->GetSounds().SetCount(static_cast<u32>(sounds.size()));
    for (u32 i = 0; i < sounds.size(); ++i)
        keys->GetSounds()[i] = sounds[i];
    return keys;
}

TEST(MotionPlaySound, KeyNodIsTheSound)
{
    CMwNodRef<CPlugSound> sound = new CPlugSound;
    CMwNodRef<CFuncKeysSound> keys = SoundKeys({0.5f, 0.7f}, {sound.Get()});
    const CFuncKeys& base = *keys;
    EXPECT_EQ(base.GetKeyNod(0), sound.Get());
    EXPECT_EQ(base.GetKeyNod(1), nullptr); // beyond the sounds
    EXPECT_EQ(base.GetKeyNod(0xFFFFFFFFu), nullptr);
    CMwNodRef<CFuncKeys> plain = new CFuncKeys;
    EXPECT_EQ(plain->GetKeyNod(0), nullptr);
}

TEST(MotionPlaySound, MobilTrackPlaysAtItsOwnerThroughTheAccess)
{
    CFakeMotionSceneAccess access;
    CFakeMotionSceneAccessScope scope(access);
    CMwNodRef<CMwNod> mobil = new CMwNod;
    u32 mobilTime = 0;
    access.AddMobil(mobil.Get(), &mobilTime);

    // The owner gives the track empty sound keys, made by their class id.
    CMwNodRef<CMotionPlaySoundMobil> track = new CMotionPlaySoundMobil;
    track->SetOwner(nullptr);
    EXPECT_EQ(track->GetKeysSound(), nullptr);
    track->SetOwner(mobil.Get());
    ASSERT_NE(track->GetKeysSound(), nullptr);
    EXPECT_EQ(track->GetKeysSound()->GetClassId(), CFuncKeysSound::ClassId);
    EXPECT_EQ(track->GetKeysSound()->GetKeyCount(), 0u);

    CMwNodRef<CPlugSound> first = new CPlugSound;
    CMwNodRef<CPlugSound> second = new CPlugSound;
    CMwNodRef<CFuncKeysSound> keys = SoundKeys({0.2f, 0.5f, 0.8f}, {first.Get(), second.Get()});
    track->SetKeysSound(keys.Get());
    track->SetSoundOffset({1.0f, 2.0f, 3.0f});
    track->PlayPassedKeys(0.9f, 0); // the third key has no sound: nothing for it
    ASSERT_EQ(access.m_PlayedSounds.size(), 2u);
    EXPECT_EQ(access.m_PlayedSounds[0].m_Sound, first.Get());
    EXPECT_EQ(access.m_PlayedSounds[1].m_Sound, second.Get());
    for (const CFakeMotionSceneAccess::SPlayedSound& played : access.m_PlayedSounds)
    {
        EXPECT_EQ(played.m_Mobil, mobil.Get());
        ASSERT_TRUE(played.m_HasOffset);
        EXPECT_EQ(played.m_Offset.x, 1.0f);
        EXPECT_EQ(played.m_Offset.y, 2.0f);
        EXPECT_EQ(played.m_Offset.z, 3.0f);
    }

    // An owner that is not a mobil plays nothing.
    CMwNodRef<CMwNod> other = new CMwNod;
    CMwNodRef<CMotionPlaySoundMobil> elsewhere = new CMotionPlaySoundMobil;
    elsewhere->SetOwner(other.Get());
    elsewhere->SetKeysSound(keys.Get());
    elsewhere->PlayPassedKeys(0.9f, 0);
    EXPECT_EQ(access.m_PlayedSounds.size(), 2u);

    // The plain sound track holds the keys and plays nothing.
    CMwNodRef<CMotionPlaySound> silent = new CMotionPlaySound;
    silent->SetOwner(mobil.Get());
    EXPECT_EQ(silent->GetKeysSound(), nullptr);
    silent->SetKeysSound(keys.Get());
    silent->PlayPassedKeys(0.9f, 0);
    EXPECT_EQ(silent->GetLastPlayedKey(), 2u);
    EXPECT_EQ(access.m_PlayedSounds.size(), 2u);
}

TEST(MotionPlaySound, NoAccessPlaysNothing)
{
    CMwNodRef<CMwNod> owner = new CMwNod;
    CMwNodRef<CPlugSound> first = new CPlugSound;
    CMwNodRef<CPlugSound> second = new CPlugSound;
    CMwNodRef<CMotionPlaySoundMobil> track = new CMotionPlaySoundMobil;
    track->SetOwner(owner.Get());
    // Without the sound keys' class the owner would leave the track without keys.
    ASSERT_NE(track->GetKeysSound(), nullptr);
    track->SetKeysSound(SoundKeys({0.1f, 0.5f}, {first.Get(), second.Get()}).Get());
    track->PlayPassedKeys(0.3f, 0);
    EXPECT_EQ(track->GetLastPlayedKey(), 0u);
    // An access installed later hears the keys from then on.
    CFakeMotionSceneAccess access;
    CFakeMotionSceneAccessScope scope(access);
    u32 time = 0;
    access.AddMobil(owner.Get(), &time);
    track->PlayPassedKeys(0.6f, 0);
    ASSERT_EQ(access.m_PlayedSounds.size(), 1u);
    EXPECT_EQ(access.m_PlayedSounds[0].m_Sound, second.Get());
}

TEST(MotionPlaySound, KeysOfTheSoundClassOnly)
{
    CMwNodRef<CMotionPlaySoundMobil> track = new CMotionPlaySoundMobil;
    CMwNodRef<CFuncKeysSound> keys = SoundKeys({0.5f}, {});
    CMwNodRef<CFuncKeys> other = new CFuncKeys;
    track->SetKeysSound(other.Get());
    EXPECT_EQ(track->GetKeysSound(), nullptr);
    CMwMemberPath path;
    Fill(path, {M(CMotionPlaySound::MemberKeysSound)});
    ASSERT_EQ(track->ParamSet(&path, keys.Get()), 0u);
    EXPECT_EQ(track->GetKeysSound(), keys.Get());
    EXPECT_EQ(keys->GetRefCount(), 2u);
    f32 duration = 0.0f;
    ASSERT_TRUE(track->GetDuration(duration));
    EXPECT_EQ(duration, 0.5f);

    // Setting none uninstalls the track first.
    track->InstallAll();
    Fill(path, {M(CMotionPlaySound::MemberKeysSound)});
    ASSERT_EQ(track->ParamSet(&path, nullptr), 0u);
    EXPECT_FALSE(track->IsActive());
    EXPECT_EQ(keys->GetRefCount(), 1u);
}

TEST(MotionPlaySound, SoundKeysThroughFiles)
{
    CFuncRoundTrip files;
    CMwNodRef<CPlugSound> sound = new CPlugSound;
    CMwNodRef<CFuncKeysSound> keys = SoundKeys({0.25f, 0.75f}, {sound.Get(), nullptr});
    for (u32 classId : {CMotionPlaySound::ClassId, CMotionPlaySoundMobil::ClassId})
        for (bool text : {false, true})
        {
            CMwNodRef<CMotionPlaySound> track =
                classId == CMotionPlaySound::ClassId ? new CMotionPlaySound : new CMotionPlaySoundMobil;
            track->SetKeysSound(keys.Get());
            const std::vector<u8> bytes = files.Save(track.Get(), text);
            if (classId == CMotionPlaySoundMobil::ClassId)
                WriteFuzzSeed(text ? "motion_play_sound_mobil_text" : "motion_play_sound_mobil_binary",
                              bytes);
            CMwNodRef<CMwNod> loaded = files.Load(bytes);
            ASSERT_TRUE(loaded && loaded->GetClassId() == classId) << text;
            CFuncKeys* copy = static_cast<CMotionPlaySound*>(loaded.Get())->GetKeysSound();
            ASSERT_TRUE(copy && copy->IsKindOf(CFuncKeysSound::ClassId));
            EXPECT_EQ(copy->GetKeyCount(), 2u);
            EXPECT_NE(copy->GetKeyNod(0), nullptr);
            EXPECT_EQ(copy->GetKeyNod(1), nullptr);
        }

    // Keys of another class fail the read: the sound keys' class and values
    // chunk turned into those of real keys (no value).
    CMwNodRef<CMotionPlaySound> bare = new CMotionPlaySound;
    bare->SetKeysSound(SoundKeys({0.5f}, {}).Get());
    std::vector<u8> bytes = files.Save(bare.Get(), false);
    ASSERT_TRUE(files.Load(bytes));
    ASSERT_GT(ReplaceClassId(bytes, CFuncKeysSound::ClassId, 0x0501A000), 0u);
    EXPECT_FALSE(files.Load(bytes));
}
} // namespace
