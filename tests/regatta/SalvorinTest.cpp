// The game object's construction, destruction, registry settings and
// default settings.
#include "foundation/base/MwRandom.h"
#include "platform/Registry.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/SalvorinTestPort.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "scene/boat/SceneToyMeteo.h"

#include "RegattaTestUtil.h"
#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A boat list: class 0 with nine boats (names with and without "_"),
// class 1 with three, classes 2 and 3 empty.
const char* const s_BoatList = "2.000000\r\n"
                               "9\r\n"
                               "ACC_Alpha\r\n1\r\nBravo\r\n1\r\nACC_Charlie_2\r\n1\r\nDelta\r\n0\r\n"
                               "Echo\r\n1\r\nFoxtrot\r\n1\r\nGolf\r\n1\r\nHotel\r\n1\r\nIndia\r\n1\r\n"
                               "3\r\n"
                               "OPEN60_Juliet\r\n1\r\nKilo\r\n1\r\nLima\r\n1\r\n"
                               "0\r\n"
                               "0\r\n";
} // namespace

// Fixture for the game's construction tests: each test gets a temporary configuration folder and
// language tables that are built fresh and cleared again, and Build keeps the game in m_Game so
// that assigning nullptr destroys it.
class SalvorinConstruction : public SalvorinGameFixture
{
protected:
    SalvorinConstruction()
    {
        // The tables are built and English selected before any game is made, so every test builds
        // its game with the same language state.
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    // Clearing the tables here keeps one test's language state out of the next.
    ~SalvorinConstruction() override { COrqLanguages::Get().Clear(); }

    // A game object built from what the test has written (no race
    // description, as at start-up).
    CSalvorin& Build()
    {
        // The free port overwrites whatever server port the constructor read, so the game neither
        // clashes with nor talks to a running copy; tests that check the registry's port build the
        // game without this call.
        m_Game = WithTestServerPort(new CSalvorin);
        return *m_Game;
    }

    CTempConfigFolder m_ConfigFolder;
};

TEST_F(SalvorinConstruction, ParticipantSetsAndEntrants)
{
    // The boat list is written before Build because the game reads it while it is being
    // constructed.
    WriteBoatList(s_BoatList);
    CSalvorin& game = Build();
    // Constructing the game makes it the one Get returns until it is destroyed (checked at the end
    // of this test).
    EXPECT_EQ(CSalvorin::Get(), &game);

    // Expected colour of participant slot i, the same in every boat class; slot 5, for example, is
    // {1, 0, 1, 1}.
    const GmColorRgba colors[] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 0, 1},          {0, 0, 1, 1},
                                  {0, 1, 0, 1}, {1, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 1, 1, 1}};
    for (u32 c = 0; c < CSalvorin::BoatClassCount; ++c)
    {
        for (u32 i = 0; i < CSalvorin::SetSize; ++i)
        {
            const COrqPlayerInfo* record = game.GetClassParticipant(c, i);
            ASSERT_NE(record, nullptr);
            // Slot numbers start at 1 in the names: slot 0 is "Player 1".
            EXPECT_STREQ(record->m_Name.GetText(), ("Player " + std::to_string(i + 1)).c_str());
            EXPECT_EQ(record->m_Flag, 123u);
            EXPECT_EQ(record->m_Color.r, colors[i].r);
            EXPECT_EQ(record->m_Color.g, colors[i].g);
            EXPECT_EQ(record->m_Color.b, colors[i].b);
            EXPECT_EQ(record->m_Color.a, colors[i].a);
            EXPECT_NE(game.GetMenuParticipant(i), nullptr);
        }
    }

    // Names: the class's own list without the prefix up to the first "_";
    // boat names: class 0's list (no race description yet).
    const char* const class0Names[] = {"Alpha", "Bravo",   "Charlie_2", "Delta",
                                       "Echo",  "Foxtrot", "Golf",      "Hotel"};
    // Eight of class 0's nine boats are expected; "India", the ninth, has no entrant slot.
    const char* const class0Boats[] = {"ACC_Alpha", "Bravo",   "ACC_Charlie_2", "Delta",
                                       "Echo",      "Foxtrot", "Golf",          "Hotel"};
    // Class 1 lists only three boats, so slots 3 to 7 keep empty names.
    const char* const class1Names[] = {"Juliet", "Kilo", "Lima", "", "", "", "", ""};
    for (u32 c = 0; c < CSalvorin::BoatClassCount; ++c)
    {
        for (u32 i = 0; i < CSalvorin::SetSize; ++i)
        {
            SCOPED_TRACE(testing::Message() << "class " << c << " entrant " << i);
            const COrqPlayerInfo* entrant = game.GetChampionshipEntrant(c, i);
            ASSERT_NE(entrant, nullptr);
            // Each entrant sails the boat with the same index as its slot.
            EXPECT_EQ(entrant->m_Boat, i);
            EXPECT_STREQ(entrant->m_BoatName.GetText(), class0Boats[i]);
            // The flag code steps by 4 per slot and by 1 per class: class 1, entrant 2 gets 20 + 8
            // + 1 = 29.
            EXPECT_EQ(entrant->m_Flag, 20 + 4 * i + c);
            // Classes 2 and 3 have empty lists in the boat list, so their entrants have no names.
            const char* expected = c == 0 ? class0Names[i] : c == 1 ? class1Names[i] : "";
            EXPECT_STREQ(entrant->m_Name.GetText(), expected);
        }
    }

    // The race participants, rebuilt by the default settings: the current
    // class's first record in bucket 0 of four, the opponents after it.
    ASSERT_EQ(game.m_CurrentPlayerInfos.GetBucketCount(), 4u);
    // With the default of two opponents (m_MenuConcurrents is 2) this is four records.
    ASSERT_EQ(game.m_CurrentPlayerInfos.GetCount(), game.m_MenuConcurrents + 2);
    EXPECT_EQ(game.m_CurrentPlayerInfos.GetBucketSize(0), 1u);
    EXPECT_EQ(game.m_CurrentPlayerInfos.GetElement(0, 0), game.GetClassParticipant(0, 0));

    // Releasing the fixture's reference destroys the game, and destruction clears what Get
    // returns.
    m_Game = nullptr;
    EXPECT_EQ(CSalvorin::Get(), nullptr);
}

TEST_F(SalvorinConstruction, WithoutABoatListEntrantsHaveNoNames)
{
    CSalvorin& game = Build();
    for (u32 c = 0; c < CSalvorin::BoatClassCount; ++c)
    {
        for (u32 i = 0; i < CSalvorin::SetSize; ++i)
        {
            const COrqPlayerInfo* entrant = game.GetChampionshipEntrant(c, i);
            EXPECT_STREQ(entrant->m_Name.GetText(), "");
            EXPECT_STREQ(entrant->m_BoatName.GetText(), "");
            EXPECT_EQ(entrant->m_Flag, 20 + 4 * i + c);
        }
    }
    // The flag codes are the built-in ones.
    EXPECT_EQ(game.GetFlagCodes().GetCount(), 164u);
}

TEST_F(SalvorinConstruction, Defaults)
{
    CSalvorin& game = Build();
    // Every mouse filter starts with a length of 4 and a decay of one half.
    for (const CMouseMoveFilter& filter : game.m_MouseFilters)
    {
        EXPECT_EQ(filter.GetLength(), 4u);
        EXPECT_EQ(filter.m_Decay, 0.5f);
    }
    EXPECT_EQ(game.m_MouseSensitivity, 1.0f);
    EXPECT_EQ(game.m_MouseLookAtSensitivity, 4.0f);
    EXPECT_EQ(game.m_MouseFilterPow, 1.2f);
    EXPECT_EQ(game.m_MouseFilterDiv, 10.0f);
    EXPECT_EQ(game.m_TestEfficacite, 0.5f);
    EXPECT_EQ(game.m_TestGite, 0.0f);
    EXPECT_EQ(game.m_ConfiguringActionIndex, -1);
    EXPECT_EQ(game.m_ShowBoatInfoNext, 1u);
    EXPECT_EQ(game.m_MenuConcurrents, 2u);

    // The site names in the order the game stores them.
    const char* const sites[] = {"Cowes", "Auckland", "LaTrinite", "SanFrancisco", "PortoCervo"};
    ASSERT_EQ(game.GetSiteCount(), 5u);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_STREQ(game.GetSiteNames()[i].GetText(), sites[i]);

    // Display options without a viewport (device kind 1).
    EXPECT_EQ(game.m_MenuOptionsResolution, 0u);
    // The values below are those chosen when there is no viewport.
    EXPECT_EQ(game.m_MenuOptionsColorDepth, 1u);
    EXPECT_EQ(game.m_MenuOptionsTexturesQuality, 1u);
    EXPECT_EQ(game.m_MenuOptionsSeaQuality, 1u);
    EXPECT_EQ(game.m_MenuOptionsShowCharacters, 1u);
    EXPECT_EQ(game.m_MenuOptionsBoatQuality, 2u);
    EXPECT_EQ(game.m_MenuOptionsAntialiasing, 0u);
    EXPECT_EQ(game.m_MenuOptionsShaderQuality, 2u);

    // The host description exists and is a guest's; the deferred start is
    // made, not installed; no configuration yet.
    ASSERT_NE(game.GetNetDesc(), nullptr);
    // A new game's host description is a guest's, never a host's.
    EXPECT_EQ(game.GetNetDesc()->m_IsGuest, 1u);
    ASSERT_NE(game.GetDeferredStartCommand(), nullptr);
    EXPECT_FALSE(game.GetDeferredStartCommand()->IsInstalled());
    EXPECT_EQ(game.GetConfig(), nullptr);
}

TEST_F(SalvorinConstruction, SeedsBothGeneratorsFromTheCounterAndOwnsTheGusts)
{
    // Only the counter's low 32 bits seed the game: 0x123456789ABC gives 0x56789ABC.
    m_Clock.SetNanoseconds(0x123456789ABCll);
    CSalvorin& game = Build();
    EXPECT_EQ(game.GetRandomState(), 0x56789ABCu);
    CMwRandom expected;
    expected.Seed(0x56789ABCu);
    // The shared generator gets the same seed, so its first draw equals that of a fresh generator
    // seeded with 0x56789ABC.
    EXPECT_EQ(GetMwRandom().Next(), expected.Next());

    // The gusts draw from the game's generator.
    game.SetRandomState(0);
    // From state 0 the gust draw gives 4, within the range 1 to 4.
    EXPECT_EQ(MeteoRandomInt(1, 4), 4);
    // The game's state moved from 0 to 1013904223, which shows that the gust draw advanced the
    // game's generator and no other.
    EXPECT_EQ(game.GetRandomState(), 1013904223u);

    // Gone with the game: a draw no longer reaches it (a dangling source
    // would be a use after free).
    m_Game = nullptr;
    // After the game is gone the draw comes from another source, and it still falls within 1 to 4.
    const s32 draw = MeteoRandomInt(1, 4);
    EXPECT_GE(draw, 1);
    EXPECT_LE(draw, 4);
}

// The registry settings, as text values under the game's key.
struct SSettingsCase
{
    // Case name, shown in the trace when a check fails.
    const char* m_Title;
    // Setting names with the text written under each one, written before the game is made.
    std::vector<std::pair<const char*, std::string>> m_Values;
    // The expected server port; 2350 is what the game uses when the setting is unset, empty or
    // unreadable.
    u32 m_ServerPort;
    u32 m_ClientPort;
    u32 m_ForceLocal;
    // Expected forced server address; empty when the setting is not read.
    const char* m_ForceServer;
    const char* m_MasterServer;
};

TEST_F(SalvorinConstruction, RegistrySettings)
{
    // A 128-character value does not fit, so it is ignored and the default port 2350 stays; 127
    // characters are read whole.
    const std::string tooLong(128, '7'); // no room for the terminating zero
    const std::string longest(127, '7');
    // Numbers are read up to the first non-digit ("2400x" gives 2400, "abc" gives 0); only "1",
    // "yes" and "Oui" force the local address, so "true" leaves it off.
    const SSettingsCase cases[] = {
        {"none", {}, 2350, 0, 0, "", ""},
        {"numbers stop at a non-digit", {{"ServerPort", "2400x"}, {"ClientPort", "abc"}}, 2400, 0, 0, "", ""},
        {"plain values",
         {{"ServerPort", "7000"},
          {"ClientPort", "7001"},
          {"ForceUseLocalAddress", "1"},
          {"ForceServerAddress", "192.168.0.9"},
          {"MasterServerAddress", "master.example"}},
         7000,
         7001,
         1,
         "192.168.0.9",
         "master.example"},
        {"yes", {{"ForceUseLocalAddress", "yes"}}, 2350, 0, 1, "", ""},
        {"Oui", {{"ForceUseLocalAddress", "Oui"}}, 2350, 0, 1, "", ""},
        {"no", {{"ForceUseLocalAddress", "no"}}, 2350, 0, 0, "", ""},
        {"true", {{"ForceUseLocalAddress", "true"}}, 2350, 0, 0, "", ""},
        {"empty values take the defaults",
         {{"ServerPort", ""}, {"ForceUseLocalAddress", ""}, {"MasterServerAddress", ""}},
         2350,
         0,
         0,
         "",
         ""},
        {"a value too long for the buffer", {{"ServerPort", tooLong}}, 2350, 0, 0, "", ""},
        {"the longest value", {{"ForceServerAddress", longest}}, 2350, 0, 0, longest.c_str(), ""},
    };
    for (const SSettingsCase& c : cases)
    {
        // Each case gets its own configuration folder, so values written by one case do not carry
        // over into the next.
        SCOPED_TRACE(c.m_Title);
        CTempConfigFolder folder;
        for (const auto& [name, data] : c.m_Values)
            ASSERT_TRUE(PlatformRegSetValue(OrqRegistryKey, name, PlatformReg_String, data));
        // Built without WithTestServerPort, so the server port checked is the one read from the
        // registry.
        CMwNodRef<CSalvorin> game = new CSalvorin;
        EXPECT_EQ(game->m_ConfigDefaultServerPort, c.m_ServerPort);
        EXPECT_EQ(game->m_ConfigDefaultClientPort, c.m_ClientPort);
        EXPECT_EQ(game->m_ConfigForceUseLocalAddress, c.m_ForceLocal);
        EXPECT_STREQ(game->m_ConfigForceServerAddress.GetText(), c.m_ForceServer);
        EXPECT_STREQ(game->m_MasterServerAddress.GetText(), c.m_MasterServer);
    }
}

TEST_F(SalvorinConstruction, ResetDefaultSettingsRestoresAndSetsUpTheBindings)
{
    // The catalogue game records rebuilds, binding setups and changed records, so the test can see
    // what ResetDefaultSettings does.
    CMwNodRef<CCatalogueGame> game = new CCatalogueGame;
    COrqPlayerInfo* record = game->GetClassParticipant(2, 5);
    record->m_Name = "Renamed";
    record->m_Color = GmColorRgba{0.25f, 0.25f, 0.25f, 0.25f};
    game->m_MenuConcurrents = 5;
    game->m_MouseSensitivity = 0.2f;
    game->m_MenuOptionsResolution = 3;
    // Emptied so that only the records the reset changes are listed afterwards.
    game->m_Changed.clear();

    game->ResetDefaultSettings();
    // Slot 5 takes its default name, "Player 6", and the slot's default colour, {1, 0, 1}.
    EXPECT_STREQ(record->m_Name.GetText(), "Player 6");
    EXPECT_EQ(record->m_Color.r, 1.0f);
    EXPECT_EQ(record->m_Color.g, 0.0f);
    EXPECT_EQ(record->m_Color.b, 1.0f);
    EXPECT_EQ(game->m_MenuConcurrents, 2u);
    EXPECT_EQ(game->m_MouseSensitivity, 1.0f);
    EXPECT_EQ(game->m_MenuOptionsResolution, 0u);
    // Each reset rebuilds the race participants once.
    EXPECT_EQ(game->m_Rebuilds, 1u);
    EXPECT_EQ(game->m_BindingSetups, 0u) << "no configuration";
    EXPECT_NE(std::find(game->m_Changed.begin(), game->m_Changed.end(), record), game->m_Changed.end());

    CMwNodRef<COrqConfig> config = new COrqConfig;
    game->SetConfig(config.Get());
    game->ResetDefaultSettings();
    // Bindings are set up only while a configuration is attached, so this second reset is the
    // first to set them up.
    EXPECT_EQ(game->m_BindingSetups, 1u);
    // Detaching the configuration before config's reference is released keeps the game from
    // holding a configuration that is gone.
    game->SetConfig(nullptr);
}

TEST_F(SalvorinConstruction, NoFrameCommandOutlivesTheGame)
{
    CSalvorin& game = Build();
    ASSERT_NE(game.GetDeferredStartCommand(), nullptr);
    // Installed, the deferred start is called on every frame until something takes it out.
    game.GetDeferredStartCommand()->Install();
    Frame(10);
    // The deferred start is still installed: the destructor takes it out, so
    // the next frames call nothing that is gone (ASan would catch it).
    m_Game = nullptr;
    // These frames run after the game's destructor, so an installed command still pointing at the
    // game would be called here.
    Frame(10);
    Frame(10);
    EXPECT_EQ(CSalvorin::Get(), nullptr);
}
