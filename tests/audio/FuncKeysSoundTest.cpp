/*
 * Tests a sound's duration and sample-file name, the per-key hooks of sound keys, and their file
 * round trip. SoundOf writes a fixture WAV to the temp folder, imports it as a WAV file and
 * attaches it to a new sound, so each duration follows from the data size divided by the header's
 * bytes per second.
 */
#include "audio/FuncKeysSound.h"
#include "AudioWavFixture.h"
#include "anim/FuncEngine.h"
#include "anim/FuncKeysRoundTrip.h"
#include "audio/PlugFileWav.h"
#include "audio/PlugMusicScheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A sound whose WAV file holds dataBytes at avgBytes a second.
CPlugSound* SoundOf(u32 dataBytes, u32 avgBytes)
{
    SWavFixture fixture;
    fixture.m_Data = SWavFixture::Pattern(dataBytes);
    fixture.m_AvgBytesPerSec = avgBytes;
    // A zero m_AvgBytesPerSec on its own means computed from rate and block align, so the force
    // flag is what puts a real 0 in the header.
    fixture.m_ForceZeroAvgBytes = avgBytes == 0;
    // The name carries the data size, so sounds of different sizes use different files, while two
    // calls with the same size overwrite one file.
    const std::string path = fixture.Write("keys" + std::to_string(dataBytes) + ".wav");
    // Returned raw; the caller takes ownership through a CMwNodRef or a key's sound slot.
    CPlugSound* sound = new CPlugSound;
    CPlugFileWav* wav = new CPlugFileWav;
    wav->ImportFromFile(CFastString(path.c_str()));
    sound->SetSampleFile(wav);
    return sound;
}

TEST(PlugSound, DurationAndFileName)
{
    // 88200 data bytes at 44100 bytes a second: 88200 / 44100 = 2.0 seconds.
    CMwNodRef<CPlugSound> sound = SoundOf(88200, 44100);
    EXPECT_FLOAT_EQ(sound->GetDuration(), 2.0f);
    // With a sample file, the duration still comes from the file after SetDuration(5.0f).
    sound->SetDuration(5.0f);
    EXPECT_FLOAT_EQ(sound->GetDuration(), 2.0f);
    CFastString name("kept");
    EXPECT_TRUE(sound->GetSampleFileName(name)); // a sample file: its name
    CFastString none("kept");
    EXPECT_FALSE(CMwNodRef<CPlugSound>(new CPlugSound)->GetSampleFileName(none));
    EXPECT_STREQ(none.GetText(), "kept");
    CMwNodRef<CPlugSound> empty = new CPlugSound;
    EXPECT_EQ(empty->GetDuration(), 0.0f);
    // A header claiming 0 bytes a second yields a duration of 0 rather than a division by zero.
    CMwNodRef<CPlugSound> noRate = SoundOf(100, 0);
    EXPECT_EQ(noRate->GetDuration(), 0.0f);
}

TEST(FuncKeysSound, KeyHooksAnswerForEachSound)
{
    CFuncEngine engine;
    CMwNodRef<CMwNod> made = engine.CreateNodByClassId(CFuncKeysSound::ClassId, nullptr);
    ASSERT_TRUE(made);
    CFuncKeysSound* keys = static_cast<CFuncKeysSound*>(made.Get());
    EXPECT_TRUE(keys->HasKeyDurations());
    // Three keys but only two sound slots, with slot 1 left null, so keys 1 and 2 cover both
    // missing cases.
    keys->GetXs().SetCount(3);
    keys->GetSounds().SetCount(2);
    keys->GetSounds()[0] = SoundOf(88200, 44100);
    EXPECT_FLOAT_EQ(keys->GetKeyDuration(0), 2.0f);
    // A null sound and a key beyond the sounds answer as missing.
    for (u32 key : {1u, 2u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(keys->GetKeyDuration(key), 0.0f) << key;
        CFastString name("kept");
        EXPECT_FALSE(keys->GetKeyName(key, name)) << key;
        // Setting a duration on a missing key must leave everything intact; no result is checked.
        keys->SetKeyDuration(key, 1.0f);
    }
}

TEST(FuncKeysSound, RoundTripsAndRefusesOtherClasses)
{
    CFuncRoundTrip roundTrip;
    CMwNodRef<CFuncKeysSound> keys = new CFuncKeysSound;
    keys->GetXs().SetCount(2);
    keys->GetXs()[0] = 0.0f;
    keys->GetXs()[1] = 1.0f;
    keys->GetSounds().SetCount(2);
    keys->GetSounds()[1] = new CPlugSound;
    for (bool text : {false, true})
    {
        CMwNodRef<CFuncKeysSound> back = roundTrip.Copy(keys.Get(), text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->GetSound(0), nullptr);
        ASSERT_NE(back->GetSound(1), nullptr);
        // Checked in binary and in text: a null slot stays null, and a count of 1 means only the
        // copy's key array holds the reread sound.
        EXPECT_EQ(back->GetSound(1)->GetRefCount(), 1u);
    }
    std::vector<u8> bytes = roundTrip.Save(keys.Get(), false);
    // ReplaceClassId returns how many ids it swapped; at least one must change so that the load
    // sees a non-sound in a sound slot and fails.
    ASSERT_GE(ReplaceClassId(bytes, CPlugSound::ClassId, CPlugMusicScheme::ClassId), 1u);
    EXPECT_FALSE(roundTrip.Load(bytes));
    EXPECT_EQ(CPlugMusicScheme::ClassId, 0x09055000u);
}
} // namespace
