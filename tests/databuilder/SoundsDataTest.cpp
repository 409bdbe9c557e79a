// The game's sounds as the builder made them, loaded from a copy of the
// built data: each sound resource plays a sample the WAV reader opens (its
// format, its length, not silent), and every page and button of the menus,
// in both languages, refers to the sounds of its part. (That two runs give
// the same bytes is DataBuilderTest's check over every product.) The menu
// music is a MIDI music the synthesizer plays, and the main menu's Music in
// both languages.
#include "BoatTables.h"
#include "BuiltData.h"
#include "DataEngines.h"
#include "MenuTables.h"
#include "RaceSounds.h"

#include "audio/PlugFileMidi.h"
#include "audio/PlugFileWav.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "platform/sound/MidiSynthFluid.h"
#include "regatta/OrqRegatta.h"
#include "scene/boat/BoatSounds.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/SystemEngine.h"
#include "system/SystemFileStream.h"
#include "system/SystemNodArchive.h"

#include "SalvorinPaths.h"
#include "TestPrecondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
class SoundsDataTest : public ::testing::Test
{
protected:
    // Each test runs on its own copy of the built data, made the working folder so relative paths
    // resolve inside it; the old folder is kept so TearDown can step out before deleting the copy.
    void SetUp() override
    {
        m_OldFolder = std::filesystem::current_path();
        m_Root = CopyBuiltData("SoundsDataTest");
        std::filesystem::current_path(m_Root);
        // If an assertion here fails, gtest skips the test body but still runs TearDown, so
        // ShutDown and the folder removal also run after a partial start.
        ASSERT_TRUE(m_Engines.StartUp());
        m_System = MwGetGlobalEngine<CSystemEngine>();
        ASSERT_NE(m_System, nullptr);
    }
    void TearDown() override
    {
        // The held nodes are released first, while the engines that loaded them are still running.
        m_Loaded.clear();
        m_Engines.ShutDown();
        // The copy is removed only after the working folder is back outside it.
        std::filesystem::current_path(m_OldFolder);
        std::filesystem::remove_all(m_Root);
    }

    // Returns the loaded node as T, or nullptr when loading fails or the node is another class, so
    // a caller's ASSERT_NE catches both cases.
    template <class T>
    T* Load(const std::string& path)
    {
        CMwNod* nod = nullptr;
        if (!LoadNodFromFile(path.c_str(), nod, m_System->GetGameDataFolder(),
                             CSystemNodArchive::LoadFlags_Load, 1) ||
            nod == nullptr)
            return nullptr;
        // Every node that loads is held until TearDown, even one of the wrong class, so the raw
        // pointers the tests get stay valid for the whole test.
        m_Loaded.emplace_back(nod);
        return nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
    }

    // The sound's file name below GameData ("" without one).
    static std::string FileOf(const CMwNod* nod)
    {
        if (!nod || !nod->GetFid())
            return "";
        const std::string full = CSystemNodArchive::GetFullName(nod->GetFid()).GetText();
        const size_t at = full.find("GameData\\");
        // The 9 skipped characters are "GameData" and its backslash, so "X\GameData\A\B" gives
        // "A\B"; a path without that folder is returned whole.
        return at == std::string::npos ? full : full.substr(at + 9);
    }

    std::filesystem::path m_OldFolder;
    std::filesystem::path m_Root;
    CDataEngines m_Engines;
    CSystemEngine* m_System = nullptr;
    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

TEST_F(SoundsDataTest, EverySoundPlaysASampleTheWaveReaderOpens)
{
    struct SCase
    {
        EMenuSound m_Sound;
        // Both the data size and the block size are twice this count, because the sample is mono
        // 16-bit; 7717 frames is about 0.35 s and 882 is 0.04 s.
        u32 m_Frames; // 22050 a second
    };
    const SCase cases[] = {{EMenuSound::Show, 7717}, {EMenuSound::UpDown, 882}, {EMenuSound::Click, 1764}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(GetMenuSoundName(c.m_Sound));
        CPlugSound* sound = Load<CPlugSound>(GetMenuSoundFile(c.m_Sound));
        ASSERT_NE(sound, nullptr);
        CPlugFileSnd* file = sound->GetSampleFile();
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->IsKindOf(CPlugFileWav::ClassId));
        EXPECT_EQ(FileOf(file), GetMenuSampleFile(c.m_Sound));
        CSoundSample* sample = file->GetData();
        ASSERT_NE(sample, nullptr) << "the WAV reader does not open it";
        const SSoundWaveFormat* format = sample->GetFormat();
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->m_FormatTag, 1u);
        EXPECT_EQ(format->m_Channels, 1u);
        EXPECT_EQ(format->m_SamplesPerSec, 22050u);
        EXPECT_EQ(format->m_BitsPerSample, 16u);
        EXPECT_EQ(format->m_BlockAlign, 2u);
        EXPECT_EQ(sample->GetDataSize(), c.m_Frames * 2);
        sample->LoadAll();
        ASSERT_EQ(sample->GetBlockSize(), c.m_Frames * 2);
        const u8* bytes = sample->GetBytes();
        ASSERT_NE(bytes, nullptr);
        int peak = 0;
        // Each frame is two little-endian bytes read as a signed 16-bit value: bytes 0x00 then
        // 0x80 give -32768, whose absolute value is 32768.
        for (u32 i = 0; i < c.m_Frames; ++i)
            peak = std::max(peak, std::abs(int(s16(u16(bytes[2 * i] | bytes[2 * i + 1] << 8)))));
        // The peak must be above 4096 (one eighth of full scale) but below 32767, so a sample at
        // -32768 also fails as clipped.
        EXPECT_GT(peak, 32768 / 8) << "silent";
        EXPECT_LT(peak, 32767) << "clipped";
    }
}

// Visits every descendant depth-first, each child before its own children; the container passed in
// is not visited itself.
void VisitSoundControls(CControlContainer& container, const std::function<void(CControl&)>& visit)
{
    for (u32 i = 0; i < container.GetChildCount(); ++i)
    {
        CControl* child = container.GetChild(i);
        visit(*child);
        if (child->IsKindOf(CControlContainer::ClassId))
            VisitSoundControls(*static_cast<CControlContainer*>(child), visit);
    }
}

TEST_F(SoundsDataTest, EveryPageAndButtonOfTheMenusRefersToItsSound)
{
    // Covers MenuCount times MenuLanguageCount files, one for each menu in each language.
    for (u32 menu = 0; menu < MenuCount; ++menu)
        for (u32 language = 0; language < MenuLanguageCount; ++language)
        {
            const std::string path = std::string("Menus\\Menu\\") + GetMenuName(menu) + "_" +
                                     GetMenuLanguageCode(language) + ".Menu.Knv";
            SCOPED_TRACE(path);
            CGameMenu* loaded = Load<CGameMenu>(path);
            ASSERT_NE(loaded, nullptr);
            ASSERT_GT(loaded->GetFrameCount(), 0u);
            // Counted over all frames of one menu file, so each menu in each language needs at
            // least one button somewhere.
            u32 buttons = 0;
            for (u32 f = 0; f < loaded->GetFrameCount(); ++f)
            {
                CGameMenuFrame* frame = loaded->GetFrame(f);
                // FileOf gives "" for a missing sound, so a frame without its sound fails this
                // comparison.
                EXPECT_EQ(FileOf(frame->GetShowSound()), GetMenuSoundFile(EMenuSound::Show));
                EXPECT_EQ(FileOf(frame->GetUpDownSound()), GetMenuSoundFile(EMenuSound::UpDown));
                VisitSoundControls(*frame,
                                   [&](CControl& control)
                                   {
                                       if (!control.IsKindOf(CControlButton::ClassId))
                                           return;
                                       ++buttons;
                                       EXPECT_EQ(
                                           FileOf(static_cast<CControlButton&>(control).GetActionSound()),
                                           GetMenuSoundFile(EMenuSound::Click));
                                   });
            }
            EXPECT_GT(buttons, 0u);
        }
}
TEST_F(SoundsDataTest, TheMenuMusicIsAMidiMusicOfTheMainMenuOnly)
{
    CPlugMusic* music = Load<CPlugMusic>(GetMenuMusicFile());
    ASSERT_NE(music, nullptr);
    CPlugFileMusic* file = music->GetMusicFile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsKindOf(CPlugFileMidi::ClassId));
    EXPECT_EQ(FileOf(file), GetMenuMusicMidiFile());

    // A standard MIDI file that the synthesizer plays, heard from the start.
    const std::string font = MidiFindSoundFont();
    // Without a sound font the test stops here as skipped, after the resource checks above have
    // already run.
    SKIP_UNLESS_PRECONDITION(!font.empty(), "a General MIDI sound font under /usr/share/sounds/sf2");
    CSoundRef<IMidiSynth> synth = MidiCreateSynthFluid(font.c_str());
    ASSERT_TRUE(synth);
    CFastString native;
    ASSERT_TRUE(GetNativeFilePath(music->GetMusicFileName().GetText(), native));
    std::string error;
    ASSERT_TRUE(synth->LoadFile(native.GetText(), &error)) << error;
    ASSERT_TRUE(synth->Play());
    // Holds two seconds of interleaved output; Render is given the count in frames, not in single
    // samples.
    std::vector<s16> samples(IMidiSynth::SampleRate * IMidiSynth::Channels * 2);
    synth->Render(samples.data(), IMidiSynth::SampleRate * 2);
    double sum = 0.0;
    for (s16 v : samples)
        sum += double(v) * v;
    // The RMS level taken over every channel value must be above 300 out of 32767.
    EXPECT_GT(std::sqrt(sum / double(samples.size())), 300.0) << "two seconds of the music are heard";
    EXPECT_TRUE(synth->IsPlaying());

    // Every menu in every language must name exactly the music GetMenuMusic gives for that menu.
    for (u32 menu = 0; menu < MenuCount; ++menu)
        for (u32 language = 0; language < MenuLanguageCount; ++language)
        {
            const std::string path = std::string("Menus\\Menu\\") + GetMenuName(menu) + "_" +
                                     GetMenuLanguageCode(language) + ".Menu.Knv";
            SCOPED_TRACE(path);
            CGameMenu* loaded = Load<CGameMenu>(path);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(FileOf(loaded->GetMusic()), GetMenuMusic(menu));
        }
    // Menu 0 is the one whose music is the menu music file.
    EXPECT_STREQ(GetMenuMusic(0), GetMenuMusicFile());
}
} // namespace

// The race's sounds: each a resource playing its sample (22050 Hz 16-bit
// mono, peaking at its level in the race's mix); a loop's end leads into its
// start no more abruptly than its own samples follow one another.
TEST_F(SoundsDataTest, RaceSoundsPlaySamplesAndTheirLoopsJoin)
{
    // Covers each race sound, from 0 up to RaceSoundCount minus 1.
    for (u32 s = 0; s < RaceSoundCount; ++s)
    {
        const ERaceSound race = ERaceSound(s);
        SCOPED_TRACE(GetRaceSoundName(race));
        CPlugSound* sound = Load<CPlugSound>(GetRaceSoundFile(race));
        ASSERT_NE(sound, nullptr);
        CPlugFileSnd* file = sound->GetSampleFile();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(FileOf(file), GetRaceSampleFile(race));
        CSoundSample* sample = file->GetData();
        ASSERT_NE(sample, nullptr) << "the WAV reader does not open it";
        const SSoundWaveFormat* format = sample->GetFormat();
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->m_FormatTag, 1u);
        EXPECT_EQ(format->m_Channels, 1u);
        EXPECT_EQ(format->m_SamplesPerSec, 22050u);
        EXPECT_EQ(format->m_BitsPerSample, 16u);
        sample->LoadAll();
        // Mono 16-bit, so there are two bytes per frame.
        const u32 frames = sample->GetBlockSize() / 2;
        // The sample must be longer than 2205 frames, a tenth of a second.
        ASSERT_GT(frames, 22050u / 10);
        const u8* bytes = sample->GetBytes();
        ASSERT_NE(bytes, nullptr);
        auto at = [&](u32 i) { return int(s16(u16(bytes[2 * i] | bytes[2 * i + 1] << 8))); };
        // steepest is the largest jump between two neighbouring samples anywhere inside the sound.
        int peak = 0, steepest = 0;
        for (u32 i = 0; i < frames; ++i)
        {
            peak = std::max(peak, std::abs(at(i)));
            if (i > 0)
                steepest = std::max(steepest, std::abs(at(i) - at(i - 1)));
        }
        // The allowance of one step takes rounding: a level of 0.5 gives 16383.5, so a peak of
        // 16383 or 16384 passes.
        EXPECT_NEAR(peak, GetRaceSoundPeak(race) * 32767.0, 1.0) << "its level in the race's mix";
        if (IsRaceSoundLoop(race))
        {
            // The wrap from the last frame back to the first may jump no more than the steepest
            // step inside the sound.
            EXPECT_LE(std::abs(at(0) - at(frames - 1)), steepest) << "the loop jumps where it joins";
        }
    }
}

// Every catalogue boat carries the sound set: each slot the boat plays
// holds a sound of its race sample, the others none; every regatta fires
// the gun (by reference).
TEST_F(SoundsDataTest, BoatsAndRegattasReferToTheRaceSounds)
{
    SBoatTables tables;
    std::string error;
    // The catalogue of boats comes from the source tables; on failure, error says why.
    ASSERT_TRUE(ReadBoatTables(SALVORIN_DATA_TABLES, tables, error)) << error;
    for (const auto& boats : tables.m_Catalogue.m_Classes)
        for (const SBoatEntry& entry : boats)
        {
            SCOPED_TRACE(entry.m_Name);
            CSceneToyBoat* boat =
                Load<CSceneToyBoat>("OrqCommon\\Mobil\\Toy\\Boat\\" + entry.m_Name + ".Boat.Knv");
            ASSERT_NE(boat, nullptr);
            const CBoatSounds* sounds = boat->GetBoatSounds();
            ASSERT_NE(sounds, nullptr);
            // The count covers all SlotCount slots, so together with each listed slot being
            // filled, any slot not in the list must be empty.
            u32 filled = 0;
            for (u32 slot = 0; slot < CBoatSounds::SlotCount; ++slot)
                filled += sounds->GetSound(slot) ? 1 : 0;
            EXPECT_EQ(filled, GetBoatSoundSlots().size());
            // The set stores its sounds inline (detached from their files):
            // each plays its race sample.
            for (const SBoatSoundSlot& slot : GetBoatSoundSlots())
            {
                const CPlugSound* sound = sounds->GetSound(slot.m_Slot);
                ASSERT_NE(sound, nullptr) << slot.m_Slot;
                // The boat's sounds are matched by their sample file, because the set holds them
                // without files of their own.
                EXPECT_EQ(FileOf(sound->GetSampleFile()), GetRaceSampleFile(slot.m_Sound)) << slot.m_Slot;
            }
        }
    // Four lengths times two kinds give eight regattas, for example
    // "Cowes\GameStage\Regatta\Short_Fleet.Regatta.Knv".
    for (const char* length : {"Short", "Medium", "Long", "Very_Long"})
        for (const char* kind : {"_Fleet", "_MR"})
        {
            const std::string name =
                std::string("Cowes\\GameStage\\Regatta\\") + length + kind + ".Regatta.Knv";
            SCOPED_TRACE(name);
            COrqRegatta* regatta = Load<COrqRegatta>(name);
            ASSERT_NE(regatta, nullptr);
            // The gun is referenced as a file, so the resource file itself is compared here, not
            // its sample.
            EXPECT_EQ(FileOf(regatta->GetGunSound()), GetRaceSoundFile(ERaceSound::Gun));
        }
}
