// The game object's member table and its computed members.
#include "hms/HmsViewport.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqUITextDisplay.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerDesc.h"

#include "SalvorinGameFixture.h"
#include "foundation/MwMemberTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace
{
// Looks a member up by its id alone, with no node, from the class info's registry; the tests check
// the result against null before reading it wherever the id was not already checked in
// TableLayout.
const CMwMemberInfo* Member(u32 id)
{
    return CMwMemberInfo::FromMemberId(id);
}

// Passes the word by address from a local copy, so any member that takes a 32-bit value can be
// written; returns MemberSet's status, which callers compare with MwParam_Ok or ignore when only
// the stored effect matters.
u32 SetWord(CMwNod& nod, u32 id, u32 word)
{
    return MemberSet(nod, id, &word);
}

// A node member's node (a node read answers the node itself).
CMwNod* MemberNod(CMwNod& nod, u32 id)
{
    // A one-step path holding only the id; ResetCursor comes after SetFromMemberIds and before
    // ParamGet, the same order the other tests use when they build paths by hand.
    CMwMemberPath path(1);
    path.SetFromMemberIds({id});
    path.ResetCursor();
    CMwValueHolder out;
    // The status check is non-fatal, so after a failed read the function still returns whatever
    // pointer the holder carries, and the caller's comparison then reports the mismatch.
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << id;
    // m_Value is a const void pointer; for a node member it is the node itself, so it is cast back
    // to CMwNod* to compare with GetViewport, the text display or the master server session.
    return static_cast<CMwNod*>(const_cast<void*>(out.m_Value));
}

// The member's value read through a path, as the menus read it.
CFastString GetText(CMwNod& nod, u32 id)
{
    // Used for string members such as RegattaName, MenuLanguage and the binding texts, all read
    // through the same member path the menus use.
    return MemberGet<CFastString>(nod, id);
}
} // namespace

// Each test gets the built-in language tables with English selected, so enum texts and
// MenuLanguage start from a known state; the destructor clears the languages so no selection, such
// as the Polski chosen in EnumTextsFromTheLanguageAndFixed, carries into the next test.
class SalvorinMembers : public SalvorinGameFixture
{
protected:
    SalvorinMembers()
    {
        COrqLanguages::Get().BuildBuiltInTables();
        COrqLanguages::Get().Select("English");
    }
    ~SalvorinMembers() override { COrqLanguages::Get().Clear(); }
};

// Pins the class id, three ancestor ids and the member layout: index 0 is one inherited member,
// indices 1 to 14 are 14 consecutive ids from 0x03005000, and indices 15 to 176 are 162
// consecutive ids from 0x21001000, each registered.
TEST_F(SalvorinMembers, TableLayout)
{
    CSalvorin& game = Game();
    EXPECT_EQ(game.GetClassId(), 0x21001000u);
    EXPECT_TRUE(game.IsKindOf(0x03005000));
    EXPECT_TRUE(game.IsKindOf(0x03004000));
    EXPECT_TRUE(game.IsKindOf(0x01093000));
    EXPECT_STREQ(CSalvorin::s_MwClassInfo.GetName(), "CSalvorin");

    // ASSERT rather than EXPECT, because the loops below index up to 176 and would run past a
    // shorter table.
    ASSERT_EQ(game.GetMemberCount(), 177u);
    EXPECT_EQ(game.GetMemberId(0), 0x01001000u);
    for (u32 i = 1; i <= 14; ++i)
        EXPECT_EQ(game.GetMemberId(i), 0x03005000u + (i - 1));
    for (u32 i = 15; i < 177; ++i)
    {
        // Index i maps to id 0x21001000 + (i − 15): index 15 is 0x21001000 (TextDisplay) and index
        // 176 is 0x210010A1 (ResetKeyBindings), the last row of the table below.
        EXPECT_EQ(game.GetMemberId(i), 0x21001000u + (i - 15));
        ASSERT_NE(Member(0x21001000u + (i - 15)), nullptr) << i;
    }

    // Names, labels and types by id.
    struct SRow
    {
        u32 m_Id;
        const char* m_Name;
        const char* m_Label;
        u32 m_Type;
    };
    // The label can differ from the name (IsServer is labelled "Menu Is Server"), and PlayerInfos
    // carries a container code built from the class type and the bucket-buffer form rather than a
    // plain type code.
    const SRow rows[] = {
        {0x21001000, "TextDisplay", "TextDisplay", EMwType_Class},
        {0x2100100A, "IsInternet", "IsInternet", EMwType_Bool},
        {0x2100100B, "IsNetworkEnabled", "Network enabled", EMwType_Bool},
        {0x2100100C, "IsServer", "Menu Is Server", EMwType_Bool},
        {0x2100100D, "IsSplitScreen", "SplitScreen", EMwType_Bool},
        {0x21001010, "NetServerListRoom", "ServerListRoom", EMwType_Class},
        {0x21001017, "StartNetGame", "StartNetGame", EMwType_Action},
        {0x21001019, "ConfigDefaultClientPort", "ConfigDefaultClientPort", EMwType_Natural},
        {0x2100101C, "ConfigForceServerAddress", "ConfigForceServerAddress", EMwType_String},
        {0x2100101D, "PlayerInfos", "PlayerInfos", MwContainerCode(EMwType_Class, EMwForm_BucketBuffer)},
        {0x2100101F, "CurrentISAFRuleEngine", "RuleEngine", EMwType_Class},
        {0x21001020, "CurrentRegatta", "Regatta", EMwType_Class},
        {0x21001021, "MenuPlanDeau", "Menu Plan d'eau", EMwType_Enum},
        {0x21001029, "MenuWindForce", "Menu Wind Force", EMwType_Enum},
        {0x2100102B, "TestEfficacite", "Test Efficacite", EMwType_RealRange},
        {0x21001035, "MenuOptionsShaderQuality", "Shaders Quality", EMwType_Enum},
        {0x2100103B, "SaveConfig", "Save Config", EMwType_Action},
        {0x2100103E, "MenuLanguage", "MenuLanguage", EMwType_String},
        {0x2100103F, "NotAvailable", "Not Available", EMwType_Action},
        {0x21001042, "MouseLookAtSensitivity", "Mouse LookAtSensitivity", EMwType_RealRange},
        {0x21001043, "MouseFilterPow", "MouseFilterPow", EMwType_Real},
        {0x21001046, "ConfigureActionIndex", "Configure Action", EMwType_Natural},
        {0x21001048, "ConfigurePlayer2ActionIndex", "ConfigurePlayer2Action", EMwType_Natural},
        {0x21001049, "P1_BoolTrillerLeft", "P1_BoolTrillerLeft", EMwType_String},
        {0x21001067, "P1_BoolBoussolePanel", "P1_BoolBoussolePanel", EMwType_String},
        {0x21001068, "P2_BoolTrillerLeft", "P2_BoolTrillerLeft", EMwType_String},
        {0x21001086, "P2_BoolBoussolePanel", "P2_BoolBoussolePanel", EMwType_String},
        {0x21001087, "MenuSelectedBoatType", "Menu Selected Boat Type", EMwType_Enum},
        {0x21001088, "Viewport", "Viewport", EMwType_Class},
        {0x21001089, "SoundVolume", "SoundVolume", EMwType_RealRange},
        {0x2100108A, "SoundToggle", "Toggle Sound", EMwType_Bool},
        {0x2100108F, "SiteUnlocked4", "SiteUnlocked4", EMwType_Bool},
        {0x21001090, "Force7Unlocked", "Force7Unlocked", EMwType_Bool},
        {0x21001094, "NbBoatsLocked3", "NbBoatsLocked3", EMwType_Natural},
        {0x21001098, "ChampionshipUnlockedCorel", "ChampionshipUnlockedCorel", EMwType_Bool},
        {0x2100109A, "ChampNextRace", "ChampNextRace", EMwType_Natural},
        {0x2100109F, "ConfigLogScoresToFile", "ConfigLogScoresToFile", EMwType_Bool},
        {0x210010A0, "PlayReplay", "PlayReplay", EMwType_Action},
        {0x210010A1, "ResetKeyBindings", "ResetKeyBindings", EMwType_Action},
    };
    // ASSERT per row so that a missing member stops the test before m_Name is read through a null
    // pointer.
    for (const SRow& row : rows)
    {
        const CMwMemberInfo* member = Member(row.m_Id);
        ASSERT_NE(member, nullptr) << std::hex << row.m_Id;
        EXPECT_STREQ(member->m_Name, row.m_Name);
        EXPECT_STREQ(member->m_Label, row.m_Label);
        EXPECT_EQ(member->m_TypeCode, row.m_Type) << row.m_Name;
    }

    // Real ranges.
    struct SRange
    {
        u32 m_Id;
        f32 m_Min;
        f32 m_Max;
    };
    // Each entry is an id and its bounds, either [0, 1] or [−1, 1]; 0x21001042 and 0x21001089 also
    // appear above as real ranges with their names, while the others are checked only here.
    const SRange ranges[] = {{0x21001041, 0, 1}, {0x21001042, 0, 1},  {0x2100102A, -1, 1},
                             {0x2100102B, 0, 1}, {0x2100102C, -1, 1}, {0x2100102D, -1, 1},
                             {0x2100102E, 0, 1}, {0x2100102F, 0, 1},  {0x21001089, 0, 1}};
    for (const SRange& range : ranges)
    {
        const CMwMemberInfoRealRange* member = Member(range.m_Id)->AsRealRange();
        // This ASSERT is what fails when the member exists but is not a real range.
        ASSERT_NE(member, nullptr) << std::hex << range.m_Id;
        // Exact float equality holds because 0, 1 and −1 are exactly representable.
        EXPECT_EQ(member->m_Min, range.m_Min);
        EXPECT_EQ(member->m_Max, range.m_Max);
    }
}

// 0x21001018 is registered as an enum, but ParamGet fails and leaves the holder's value null, and
// writing 1 fails too; its neighbours keep their names, so the slot holds the ids after it in
// place.
TEST_F(SalvorinMembers, TheUnusedSlotIsInert)
{
    CSalvorin& game = Game();
    const CMwMemberInfo* member = Member(0x21001018);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->m_TypeCode, EMwType_Enum);

    CMwMemberPath path(1);
    path.SetFromMemberIds({0x21001018});
    path.ResetCursor();
    CMwValueHolder out;
    EXPECT_NE(game.ParamGet(&path, &out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, nullptr);
    EXPECT_NE(SetWord(game, 0x21001018, 1), MwParam_Ok);
    // Its neighbours are where they belong.
    EXPECT_STREQ(Member(0x21001017)->m_Name, "StartNetGame");
    EXPECT_STREQ(Member(0x21001019)->m_Name, "ConfigDefaultClientPort");
}

TEST_F(SalvorinMembers, EnumTextsFromTheLanguageAndFixed)
{
    // Called only for its effect on the fixture; the game itself is not used here.
    Game();
    auto texts = [](u32 id)
    {
        std::vector<std::string> out;
        // AsEnum's result is used without a check, so every id passed to this lambda must be an
        // enum member; m_ValueCount bounds the walk over m_ValueNames.
        const CMwMemberInfoEnum* member = Member(id)->AsEnum();
        for (u32 i = 0; i < member->m_ValueCount; ++i)
            out.emplace_back(member->m_ValueNames[i]);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(CSalvorin::Member_MenuSelectedBoatType), (V{"Acc", "Open 60", "Melges 24", "Offshore"}));
    // The \xE9 escape is one byte, so the comparison is byte for byte.
    EXPECT_EQ(texts(CSalvorin::Member_MenuPlanDeau),
              (V{"Cowes", "Auckland", "La Trinit\xE9", "S.Francisco", "Porto Cervo"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuConcurrents), (V{"2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuParcours), (V{"Match Race", "Fleet Race"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuTours), (V{"1", "2", "3", "4"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuDepart), (V{"1 min", "3 min", "5 min"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuWeather), (V{"Random", "Sunny", "Stormy", "Rainy", "Cloudy"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuWindForce),
              (V{"Random", "Force 3", "Force 4", "Force 5", "Force 6", "Force 7"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuOptionsSeaQuality),
              (V{"Low", "Medium", "High", "Very High", "Insane"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuOptionsBoatQuality), (V{"Low", "Medium", "High"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuOptionsShowCharacters), (V{"None", "My Boat", "All Boats"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuOptionsAntialiasing), (V{"No", "Yes"}));
    EXPECT_EQ(texts(CSalvorin::Member_UIChatAutoHide),
              (V{"User", "Auto Hide 10s", "Auto Hide 20s", "Auto Hide 30s", "Auto Hide 40s"}));
    EXPECT_EQ(texts(CSalvorin::Member_MenuOptionsResolution),
              (V{"640x480", "800x600", "1024x768", "1280x960", "1600x1200"}));

    // By slot from the current language; the fixed texts stay.
    COrqLanguages::Get().Select("Polski");
    // SetEnumTexts is static and rebuilds the value names from the selected language: under
    // Polski, boat slot 0 reads "ACC" while "Open 60" and the \xE9 site name stay, so only some
    // slots follow the language.
    CSalvorin::SetEnumTexts();
    EXPECT_EQ(texts(CSalvorin::Member_MenuSelectedBoatType)[0], "ACC");
    EXPECT_EQ(texts(CSalvorin::Member_MenuSelectedBoatType)[1], "Open 60");
    // MenuLevel and MenuLongueur give the same text at slot 1 in this language, whatever that text
    // is.
    EXPECT_EQ(texts(CSalvorin::Member_MenuLevel)[1], texts(CSalvorin::Member_MenuLongueur)[1]);
    EXPECT_EQ(texts(CSalvorin::Member_MenuPlanDeau)[2], "La Trinit\xE9");
}

// The menu members write through to the fixture's race description m_Desc, and their reads come
// back from it.
TEST_F(SalvorinMembers, RaceSettingsThroughTheRaceDescription)
{
    CSalvorin& game = Game();
    COrqNetServerDesc& desc = *m_Desc;

    // The number of boats is kept only for a fleet race.
    desc.m_FleetRace = 0;
    // In a match race the write still returns Ok, but the boat count stays 0.
    EXPECT_EQ(SetWord(game, CSalvorin::Member_MenuConcurrents, 4), MwParam_Ok);
    EXPECT_EQ(game.m_MenuConcurrents, 0u);
    desc.m_FleetRace = 1;
    SetWord(game, CSalvorin::Member_MenuConcurrents, 4);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_MenuConcurrents), 4u);
    // A match race sets two boats.
    SetWord(game, CSalvorin::Member_MenuParcours, 0);
    EXPECT_EQ(desc.m_FleetRace, 0u);
    EXPECT_EQ(game.m_MenuConcurrents, 0u);
    SetWord(game, CSalvorin::Member_MenuParcours, 1);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_MenuParcours), 1u);

    struct SField
    {
        u32 m_Id;
        u32* m_Field;
    };
    const SField fields[] = {
        {CSalvorin::Member_MenuLongueur, &desc.m_Length},   {CSalvorin::Member_MenuTours, &desc.m_Laps},
        {CSalvorin::Member_MenuDepart, &desc.m_StartDelay}, {CSalvorin::Member_MenuLevel, &desc.m_Level},
        {CSalvorin::Member_MenuWeather, &desc.m_Weather},   {CSalvorin::Member_MenuPlanDeau, &desc.m_Site}};
    // Each of the six members stores 3 in its own description field and reads 3 back, so the
    // description field is the member's storage.
    for (const SField& f : fields)
    {
        EXPECT_EQ(SetWord(game, f.m_Id, 3), MwParam_Ok);
        EXPECT_EQ(*f.m_Field, 3u) << std::hex << f.m_Id;
        EXPECT_EQ(MemberGet<u32>(game, f.m_Id), 3u);
    }
    // A site beyond the five is site 0.
    SetWord(game, CSalvorin::Member_MenuPlanDeau, 5);
    EXPECT_EQ(desc.m_Site, 0u);

    // The boat type written here reaches both the description and the game's own GetBoatType.
    SetWord(game, CSalvorin::Member_MenuSelectedBoatType, 2);
    EXPECT_EQ(desc.GetBoatType(), 2u);
    EXPECT_EQ(game.GetBoatType(), 2u);

    const CFastString name("Solent Cup");
    // Strings are passed by the address of a CFastString; the name lands in m_RegattaName and
    // reads back the same.
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_RegattaName, &name), MwParam_Ok);
    EXPECT_STREQ(desc.m_RegattaName.GetText(), "Solent Cup");
    EXPECT_STREQ(GetText(game, CSalvorin::Member_RegattaName).GetText(), "Solent Cup");
}

// The race page's boats wheel across a change of race kind: a match race
// races two boats, and the fleet race chosen again gets its own count back,
// however often the match race was chosen in between; a race that was a
// match race from the start gives the fleet the largest count.
TEST_F(SalvorinMembers, FleetRaceChosenAgainGetsItsBoatsBack)
{
    CSalvorin& game = Game();
    COrqNetServerDesc& desc = *m_Desc;
    desc.m_FleetRace = 0;
    game.m_MenuConcurrents = 0;
    // With no count remembered, choosing fleet gives index 6, which is the text "8" in the boats
    // enum ("2" to "8"); hence the message says eight boats.
    SetWord(game, CSalvorin::Member_MenuParcours, 1);
    EXPECT_EQ(game.m_MenuConcurrents, 6u) << "eight boats when no fleet was chosen before";

    SetWord(game, CSalvorin::Member_MenuConcurrents, 4);
    struct SStep
    {
        u32 m_Kind;
        u32 m_Concurrents;
    };
    // Each step is a race kind and the count read after choosing it: a match race reads 0, a fleet
    // race reads 4, and repeating either kind does not lose the 4.
    const SStep steps[] = {{0, 0}, {1, 4}, {1, 4}, {0, 0}, {0, 0}, {1, 4}};
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "kind " << step.m_Kind);
        EXPECT_EQ(SetWord(game, CSalvorin::Member_MenuParcours, step.m_Kind), MwParam_Ok);
        EXPECT_EQ(desc.m_FleetRace, step.m_Kind);
        EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_MenuConcurrents), step.m_Concurrents);
    }
    // A fleet count chosen later is the one given back.
    SetWord(game, CSalvorin::Member_MenuConcurrents, 1);
    SetWord(game, CSalvorin::Member_MenuParcours, 0);
    SetWord(game, CSalvorin::Member_MenuParcours, 1);
    EXPECT_EQ(game.m_MenuConcurrents, 1u);
}

TEST_F(SalvorinMembers, WindForceSevenWhileLocked)
{
    CSalvorin& game = Game();
    // The lock is read from this config; SetConfig(nullptr) at the end detaches it before the
    // local reference is released.
    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    struct SCase
    {
        u32 m_Unlocked;
        u32 m_Previous;
        u32 m_Expected;
    };
    // Index 5 ("Force 7") depends on the lock and the previous force: while locked, 0 becomes 4,
    // and 4 or 2 becomes 0; once unlocked, 5 is kept from either previous value.
    const SCase cases[] = {{0, 0, 4}, {0, 4, 0}, {0, 2, 0}, {1, 0, 5}, {1, 4, 5}};
    for (const SCase& c : cases)
    {
        config->m_Force7Unlocked = c.m_Unlocked;
        m_Desc->m_WindForce = c.m_Previous;
        SetWord(game, CSalvorin::Member_MenuWindForce, 5);
        EXPECT_EQ(m_Desc->m_WindForce, c.m_Expected) << c.m_Unlocked << " from " << c.m_Previous;
    }
    // Other forces are kept as they are.
    config->m_Force7Unlocked = 0;
    // Index 3 ("Force 5") is stored unchanged even while force 7 is locked.
    SetWord(game, CSalvorin::Member_MenuWindForce, 3);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_MenuWindForce), 3u);
    game.SetConfig(nullptr);
}

TEST_F(SalvorinMembers, LanguageChampionshipAndMouseHistory)
{
    CSalvorin& game = Game();
    // Once the languages are cleared MenuLanguage reads "Polski", not an empty text; the member is
    // read only, so writing "Deutsch" fails.
    EXPECT_STREQ(GetText(game, CSalvorin::Member_MenuLanguage).GetText(), "English");
    COrqLanguages::Get().Clear();
    EXPECT_STREQ(GetText(game, CSalvorin::Member_MenuLanguage).GetText(), "Polski");
    const CFastString other("Deutsch");
    EXPECT_NE(MemberSet(game, CSalvorin::Member_MenuLanguage, &other), MwParam_Ok) << "read only";

    // ChampNextRace reads 0 while no championship is chosen; with championship 3 chosen it reads
    // 3, the value written into progress slot 2.
    game.m_ChampionshipProgress[2] = 3;
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_ChampNextRace), 0u) << "no championship";
    SetWord(game, CSalvorin::Member_CurrentChampionship, 3);
    EXPECT_EQ(game.m_CurrentChampionship, 3u);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_ChampNextRace), 3u);

    // One write resizes every filter in m_MouseFilters to 7, and the member reads 7 back.
    SetWord(game, CSalvorin::Member_MouseMoveHistory, 7);
    for (const CMouseMoveFilter& filter : game.m_MouseFilters)
        EXPECT_EQ(filter.GetLength(), 7u);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_MouseMoveHistory), 7u);

    // Binding texts are read, never written.
    EXPECT_STREQ(GetText(game, CSalvorin::Member_P1Bindings).GetText(), "");
    // P2Bindings + 30 is the last of the 31 P2 texts; like every binding text, it refuses a write.
    EXPECT_NE(MemberSet(game, CSalvorin::Member_P2Bindings + 30, &other), MwParam_Ok);

    // Stored fields through the member table.
    const f32 gite = -0.5f;
    // After TestGite is set to −0.5, TestEfficacite reads 0.5 in this state.
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_TestGite, &gite), MwParam_Ok);
    EXPECT_EQ(game.m_TestGite, -0.5f);
    EXPECT_EQ(MemberGet<f32>(game, CSalvorin::Member_TestEfficacite), 0.5f);
    SetWord(game, CSalvorin::Member_IsSplitScreen, 1);
    EXPECT_TRUE(game.m_IsSplitScreen);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_IsSplitScreen), 1u);
    // The server port read through the table equals the field, and the viewport node read equals
    // GetViewport, which is non-null.
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_ConfigDefaultServerPort),
              game.m_ConfigDefaultServerPort);
    EXPECT_EQ(MemberNod(game, CSalvorin::Member_Viewport), game.GetViewport());
    EXPECT_NE(game.GetViewport(), nullptr);
}

// Without a config, each unlock member accepts a write (Ok) but reads 0 afterwards, so nothing is
// stored.
TEST_F(SalvorinMembers, UnlocksNeedTheConfiguration)
{
    CSalvorin& game = Game();
    const u32 ids[] = {CSalvorin::Member_SiteUnlocked0, CSalvorin::Member_SiteUnlocked0 + 2,
                       CSalvorin::Member_Force7Unlocked, CSalvorin::Member_NbBoatsLocked0 + 1,
                       CSalvorin::Member_ChampionshipUnlockedMelge};
    for (u32 id : ids)
    {
        EXPECT_EQ(SetWord(game, id, 1), MwParam_Ok);
        EXPECT_EQ(MemberGet<u32>(game, id), 0u) << std::hex << id;
    }

    CMwNodRef<COrqConfig> config = new COrqConfig;
    game.SetConfig(config.Get());
    // A new configuration: sites 0 and 2, the Melges championship, 4 locked boats.
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_SiteUnlocked0), 1u);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_SiteUnlocked0 + 1), 0u);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_ChampionshipUnlockedMelge), 1u);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_NbBoatsLocked0 + 3), 4u);
    SetWord(game, CSalvorin::Member_SiteUnlocked0 + 4, 1);
    SetWord(game, CSalvorin::Member_Force7Unlocked, 1);
    SetWord(game, CSalvorin::Member_NbBoatsLocked0 + 2, 1);
    SetWord(game, CSalvorin::Member_ChampionshipUnlockedCorel, 1);
    // Writes land in the config's arrays: SiteUnlocked0 + 4 goes to m_SiteUnlocked[4],
    // NbBoatsLocked0 + 2 to m_NbBoatsLocked[2], and ChampionshipUnlockedCorel to slot 3 of
    // m_ChampionshipUnlocked, while slot 0 stays 0.
    EXPECT_EQ(config->m_SiteUnlocked[4], 1u);
    EXPECT_EQ(config->m_Force7Unlocked, 1u);
    EXPECT_EQ(config->m_NbBoatsLocked[2], 1u);
    EXPECT_EQ(config->m_ChampionshipUnlocked[3], 1u);
    EXPECT_EQ(config->m_ChampionshipUnlocked[0], 0u);
    game.SetConfig(nullptr);
}

// IsInternet set to 1 creates a master server session and set to 0 removes it; the session takes
// m_MasterServerAddress and uses the game's net description as its advert.
TEST_F(SalvorinMembers, InternetModeCarriesTheConnectionValues)
{
    CSalvorin& game = Game();
    game.m_MasterServerAddress = "master.example";

    // Without a configuration only the session comes and goes.
    SetWord(game, CSalvorin::Member_IsInternet, 1);
    ASSERT_NE(game.GetMasterServer(), nullptr);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_IsInternet), 1u);
    EXPECT_STREQ(game.GetMasterServer()->m_ServerAddr.GetText(), "master.example");
    EXPECT_STREQ(game.GetMasterServer()->m_Login.GetText(), "");
    EXPECT_EQ(game.GetMasterServer()->GetAdvert(), game.GetNetDesc());
    SetWord(game, CSalvorin::Member_IsInternet, 0);
    EXPECT_EQ(game.GetMasterServer(), nullptr);

    // With a config present, switching on copies the login, password, proxy settings and group
    // values into the session, the group ones into m_PrivateGroupName and m_PrivateGroupPass.
    CMwNodRef<COrqConfig> config = new COrqConfig;
    config->m_Login = "skipper";
    config->m_Pass = "secret";
    config->m_UseProxy = 1;
    config->m_ProxyLogin = "proxyuser";
    config->m_ProxyPass = "proxypass";
    config->m_GroupName = "club";
    config->m_GroupPass = "clubpass";
    game.SetConfig(config.Get());
    SetWord(game, CSalvorin::Member_IsInternet, 1);
    COrqNetMasterServer* session = game.GetMasterServer();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(MemberNod(game, CSalvorin::Member_MasterServer), session);
    EXPECT_STREQ(session->m_Login.GetText(), "skipper");
    EXPECT_STREQ(session->m_Pass.GetText(), "secret");
    EXPECT_EQ(session->m_UseProxy, 1u);
    EXPECT_STREQ(session->m_ProxyLogin.GetText(), "proxyuser");
    EXPECT_STREQ(session->m_ProxyPass.GetText(), "proxypass");
    EXPECT_STREQ(session->m_PrivateGroupName.GetText(), "club");
    EXPECT_STREQ(session->m_PrivateGroupPass.GetText(), "clubpass");

    // Switching on again keeps the session; switching off copies back.
    SetWord(game, CSalvorin::Member_IsInternet, 1);
    EXPECT_EQ(game.GetMasterServer(), session);
    session->m_Login = "helmsman";
    session->m_UseProxy = 0;
    session->m_PrivateGroupPass = "newpass";
    SetWord(game, CSalvorin::Member_IsInternet, 0);
    EXPECT_EQ(game.GetMasterServer(), nullptr);
    EXPECT_STREQ(config->m_Login.GetText(), "helmsman");
    EXPECT_EQ(config->m_UseProxy, 0u);
    EXPECT_STREQ(config->m_GroupPass.GetText(), "newpass");
    EXPECT_STREQ(config->m_Pass.GetText(), "secret");
    game.SetConfig(nullptr);
}

TEST_F(SalvorinMembers, NodeMembersHoldAndForward)
{
    CSalvorin& game = Game();
    // The host description's guest flag answers IsServer.
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_IsServer), 0u);
    game.GetNetDesc()->m_IsGuest = 0;
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_IsServer), 1u);
    EXPECT_EQ(MemberGet<u32>(game, CSalvorin::Member_IsNetworkEnabled), 0u);

    // The text display and the regatta are held (counted); only a text
    // display is taken as the text display.
    CMwNodRef<COrqNetServerDesc> notDisplay = new COrqNetServerDesc;
    // A node of the wrong class is refused with MwParam_NullOrRange and leaves the member null; a
    // COrqUITextDisplay is then taken.
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_TextDisplay, notDisplay.Get()), MwParam_NullOrRange);
    EXPECT_EQ(MemberNod(game, CSalvorin::Member_TextDisplay), nullptr);
    CMwNodRef<COrqUITextDisplay> display = new COrqUITextDisplay;
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_TextDisplay, display.Get()), MwParam_Ok);
    EXPECT_EQ(MemberNod(game, CSalvorin::Member_TextDisplay), display.Get());
    CMwNodRef<COrqNetServerDesc> regatta = new COrqNetServerDesc;
    EXPECT_EQ(MemberSet(game, CSalvorin::Member_CurrentRegatta, regatta.Get()), MwParam_Ok);
    EXPECT_EQ(game.GetCurrentRegatta(), regatta.Get());
    // The local references are dropped, so the reads below reach the nodes only through the game's
    // own references.
    display = nullptr;
    regatta = nullptr;
    // Still alive through the game's references (ASan would catch a free).
    EXPECT_EQ(MemberNod(game, CSalvorin::Member_TextDisplay)->GetClassId(), COrqUITextDisplay::ClassId);
    EXPECT_EQ(game.GetCurrentRegatta()->GetClassId(), COrqNetServerDesc::ClassId);

    // The participants of the race, as a bucket buffer of records.
    CMwMemberPath path(2);
    path.SetFromMemberIds({CSalvorin::Member_PlayerInfos});
    ASSERT_EQ(path.Append(0, MwPathKind_Index), MwParam_Ok);
    path.ResetCursor();
    CMwValueHolder out;
    ASSERT_EQ(game.ParamGet(&path, &out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, game.GetClassParticipant(0, 0));
}

// Every binding-text member of both players: the 31 race actions in order,
// "P1_" ones from 0x21001049, "P2_" ones from 0x21001068, read-only strings
// computed by the game (no field), each in its place of the member table.
TEST_F(SalvorinMembers, BindingTextMembers)
{
    // The 31 action names in member order; the static_assert ties the list to RaceActionCount, so
    // a change in the count stops compilation.
    const char* const actions[] = {
        "BoolTrillerLeft",     "BoolTrillerRight",    "BoolTrillerCenter",    "BoolChat",
        "BoolSailChange1",     "BoolSailChange2",     "BoolSailChange3",      "BoolSailChange4",
        "BoolSailAction1",     "BoolCameraChange",    "BoolCameraOrbitRight", "BoolCameraOrbitLeft",
        "BoolCameraUp",        "BoolCameraDown",      "BoolCameraCenter",     "BoolAutomatikSail",
        "BoolSailBorder",      "BoolSailChoquer",     "BoolUnWreckShip",      "BoolCameraZoomIn",
        "BoolCameraZoomOut",   "BoolISAFUIVisible",   "RealCameraUpDown",     "RealCameraLeftRight",
        "RealCameraZoomInOut", "BoolChatPanel",       "BoolISAFPanel",        "BoolRadarPanel",
        "BoolGitePanel",       "BoolEfficacitePanel", "BoolBoussolePanel",
    };
    static_assert(std::size(actions) == CSalvorin::RaceActionCount);
    CSalvorin& game = Game();
    // id walks both blocks without a gap: P1 covers 0x21001049 to 0x21001067, P2 covers 0x21001068
    // to 0x21001086, and the walk ends one past, at 0x21001087 (MenuSelectedBoatType).
    u32 id = 0x21001049;
    for (const char* prefix : {"P1_", "P2_"})
    {
        for (const char* action : actions)
        {
            const std::string name = std::string(prefix) + action;
            // Table index is 15 + (id − 0x21001000), the same mapping TableLayout checks; for
            // example, 0x21001049 sits at index 15 + 73 = 88.
            EXPECT_EQ(game.GetMemberId(15 + (id - 0x21001000)), id) << name;
            const CMwMemberInfo* member = Member(id);
            ASSERT_NE(member, nullptr) << name;
            EXPECT_EQ(member->m_MemberId, id);
            EXPECT_EQ(name, member->m_Name);
            EXPECT_EQ(name, member->m_Label);
            EXPECT_EQ(member->m_TypeCode, EMwType_String) << name;
            // The flags are exactly read plus virtual get, with no write flag, matching the
            // refused write in LanguageChampionshipAndMouseHistory; with no field behind the
            // member, the offset is −1.
            EXPECT_EQ(member->m_Flags, MwAccess_Read | MwAccess_VirtualGet) << name;
            EXPECT_FALSE(member->HasField()) << name;
            EXPECT_EQ(member->m_Offset, -1) << name;
            ++id;
        }
    }
    EXPECT_EQ(id, 0x21001087u);
    EXPECT_EQ(CSalvorin::Member_P1Bindings, 0x21001049u);
    EXPECT_EQ(CSalvorin::Member_P2Bindings, 0x21001068u);
}
