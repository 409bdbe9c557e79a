// The competition pages of the built main menu, driven as a player does:
// "Championship" opens the championship page, whose "Next race" sails the
// championship's races one by one (each race left brings the page back with
// the points counted), kept in the configuration file; "Challenge" opens the
// challenge room's page, which sets a tournament up, starts it and sails
// match after match back to its standings until the tournament is over.
#include "BuiltRace.h"
#include "MenuFind.h"
#include "foundation/LogCapture.h"

#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlLabel.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "regatta/OrqChallenge.h"
#include "regatta/OrqChallengeRoom.h"
#include "regatta/OrqChallengeTournament.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqMenuChallengeRoom.h"
#include "regatta/OrqMenuChampionship.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetServerDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::string LabelText(CControlContainer* container, const char* name)
{
    const CControlLabel* label = MenuFindOf<CControlLabel>(container, name);
    return label != nullptr && label->GetLabel().GetText() != nullptr ? label->GetLabel().GetText()
                                                                      : "<none>";
}

// Sets a natural or enum member of a node through its member path.
u32 SetNatural(CMwNod& nod, u32 memberId, u32 value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return nod.ParamSet(&path, &value);
}
} // namespace

class CompetitionPagesTest : public CBuiltRaceFixture
{
protected:
    // The game with its configuration read from (or first written to) the
    // data folder, showing the main menu.
    CGameMenu* ShowMainMenu()
    {
        CSalvorin& game = Game();
        game.SetupSearchFolders(m_Engine.Get());
        game.LoadConfig();
        EXPECT_NE(game.GetConfig(), nullptr);
        game.ShowMenus();
        return game.GetMainMenu();
    }

    // Presses the button of that name on the menu's top page.
    bool Press(const char* name)
    {
        CGameMenu* menu = Game().GetShownMenu();
        CControlButton* button = MenuFindOf<CControlButton>(menu ? menu->GetTopFrame() : nullptr, name);
        if (button == nullptr)
            return false;
        button->DoAction();
        return true;
    }

    CGameMenuFrame* TopPage()
    {
        CGameMenu* menu = Game().GetShownMenu();
        return menu != nullptr ? menu->GetTopFrame() : nullptr;
    }
    std::string TopPageName()
    {
        CGameMenuFrame* page = TopPage();
        return page != nullptr ? MenuNameOf(*page) : "<none>";
    }

    // The race's finishers, in order: the race's participants k given.
    void FinishInOrder(std::initializer_list<u32> order)
    {
        COrqReferee* referee = Game().GetReferee();
        ASSERT_NE(referee, nullptr);
        CMwNod* engine = referee->m_RulesEngine.Get();
        ASSERT_TRUE(engine != nullptr && engine->IsKindOf(COrqISAFRuleEngine::ClassId));
        f32 time = -300.f;
        for (u32 k : order)
        {
            CMwNodRef<COrqPairRecord> result = new COrqPairRecord;
            result->m_PlayerInfo = Game().GetRaceParticipant(k);
            result->m_Time = time;
            time -= 10.f;
            static_cast<COrqISAFRuleEngine*>(engine)->m_Results.Add(result);
        }
    }

    void RaceFrames()
    {
        for (int i = 0; i < 3; ++i)
            RaceFrame();
    }

    // Escape's in-game menu and "Leave race".
    void LeaveTheRace()
    {
        CSalvorin& game = Game();
        game.ShowInGameMenu();
        CGameMenu* inGame = game.GetInGameMenu();
        ASSERT_NE(inGame, nullptr);
        ASSERT_EQ(game.GetShownMenu(), inGame);
        ASSERT_TRUE(Press("LeaveRace"));
        EXPECT_EQ(game.m_GameMode, 0u);
        ASSERT_EQ(game.GetShownMenu(), game.GetMainMenu());
    }
};

TEST_F(CompetitionPagesTest, AChampionshipIsSailedRaceByRaceFromItsPage)
{
    CLogCapture log;
    CSalvorin& game = Game();
    CGameMenu* menu = ShowMainMenu();
    ASSERT_NE(menu, nullptr) << log.Text();
    ASSERT_TRUE(Press("Championship"));
    ASSERT_EQ(TopPageName(), "Championship");
    auto* widget = MenuFindOf<COrqMenuChampionship>(TopPage(), "ChampionshipTable");
    ASSERT_NE(widget, nullptr);

    // A new configuration opens the Melges 24 championship only (class 2,
    // three races); a step to a locked one is refused.
    EXPECT_EQ(widget->m_Championship, 2u);
    EXPECT_EQ(LabelText(widget, "Progress"), "Race 1 of 3");
    EXPECT_EQ(SetNatural(*widget, COrqMenuChampionship::MemberChampionship, 0), 0u);
    EXPECT_EQ(widget->m_Championship, 2u);
    EXPECT_NE(game.GetNotAvailableToy(), nullptr) << "the notice shown";
    game.GetConfig()->m_ChampionshipUnlocked[1] = 1;
    SetNatural(*widget, COrqMenuChampionship::MemberChampionship, 1);
    EXPECT_EQ(widget->m_Championship, 1u);
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Progress"), "Race 1 of 5");
    SetNatural(*widget, COrqMenuChampionship::MemberChampionship, 2);

    std::string names[4];
    for (u32 i = 0; i < 4; ++i)
        names[i] = game.GetChampionshipEntrant(2, i)->m_Name.GetText();

    // Race 1: the championship's first race, at Cowes.
    ASSERT_TRUE(Press("NextRace"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    EXPECT_EQ(game.m_CurrentChampionship, 3u);
    EXPECT_EQ(game.GetBoatType(), 2u);
    EXPECT_EQ(game.GetRaceDesc()->m_Site, 0u);
    ASSERT_EQ(game.GetPlayerCount(), 4u);
    EXPECT_EQ(game.GetRaceParticipant(0), game.GetChampionshipEntrant(2, 0));
    RaceFrames();
    FinishInOrder({2, 0, 3}); // entrant 1 does not finish: fourth
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    EXPECT_EQ(TopPageName(), "Championship") << "back to the championship's page";
    EXPECT_EQ(game.m_CurrentChampionship, 0u) << "let go outside its races";
    EXPECT_EQ(game.GetRaceDesc(), game.GetConfig()->GetSoloRaceDesc());
    EXPECT_EQ(game.m_ChampionshipProgress[2], 1u);
    widget = MenuFindOf<COrqMenuChampionship>(TopPage(), "ChampionshipTable");
    ASSERT_NE(widget, nullptr);
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Progress"), "Race 2 of 3");
    EXPECT_EQ(LabelText(widget, "Standing1"), "1. " + names[2] + "   10");
    EXPECT_EQ(LabelText(widget, "Standing2"), "2. " + names[0] + "   6");
    EXPECT_EQ(LabelText(widget, "Standing3"), "3. " + names[3] + "   3");
    EXPECT_EQ(LabelText(widget, "Standing4"), "4. " + names[1] + "   1");
    EXPECT_EQ(LabelText(widget, "Standing5"), "");

    // Race 2 at the second race's site, La Trinite.
    ASSERT_TRUE(Press("NextRace"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    EXPECT_EQ(game.GetRaceDesc()->m_Site, 2u);
    RaceFrames();
    FinishInOrder({0, 1, 2, 3});
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    ASSERT_EQ(TopPageName(), "Championship");
    widget = MenuFindOf<COrqMenuChampionship>(TopPage(), "ChampionshipTable");
    ASSERT_NE(widget, nullptr);
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Progress"), "Race 3 of 3");
    EXPECT_EQ(LabelText(widget, "Standing1"), "1. " + names[0] + "   16");
    EXPECT_EQ(LabelText(widget, "Standing2"), "2. " + names[2] + "   13");
    EXPECT_EQ(LabelText(widget, "Standing3"), "3. " + names[1] + "   7");
    EXPECT_EQ(LabelText(widget, "Standing4"), "4. " + names[3] + "   4");

    // The progress and the points are in the configuration file: a game
    // that reads it again finds them.
    game.SaveConfig();
    game.m_ChampionshipProgress[2] = 0;
    for (u32 i = 0; i < 4; ++i)
        game.GetChampionshipEntrant(2, i)->m_CumuledScore = 0;
    game.LoadConfig();
    EXPECT_EQ(game.m_ChampionshipProgress[2], 2u);
    const u32 expected[4] = {16, 7, 13, 4};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(game.GetChampionshipEntrant(2, i)->m_CumuledScore, expected[i]) << i;

    // Over after its last race: "Next race" is refused; "Start over" starts
    // it again from its first race with no points.
    game.m_ChampionshipProgress[2] = CSalvorin::ChampionshipFinished;
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Progress"), "Championship over");
    ASSERT_TRUE(Press("NextRace"));
    EXPECT_EQ(game.GetReferee(), nullptr);
    EXPECT_EQ(game.m_GameMode, 0u);
    ASSERT_TRUE(Press("StartOver"));
    widget->Update();
    EXPECT_EQ(game.m_ChampionshipProgress[2], 0u);
    EXPECT_EQ(game.m_CurrentChampionship, 0u);
    EXPECT_EQ(LabelText(widget, "Progress"), "Race 1 of 3");
    EXPECT_EQ(LabelText(widget, "Standing1"), "1. " + names[0] + "   0");
}

TEST_F(CompetitionPagesTest, ATournamentRunsFromTheChallengeRoomToItsStandings)
{
    CLogCapture log;
    CSalvorin& game = Game();
    ASSERT_NE(ShowMainMenu(), nullptr) << log.Text();
    ASSERT_TRUE(Press("Challenge"));
    ASSERT_EQ(TopPageName(), "ChallengeRoom");
    auto* widget = MenuFindOf<COrqMenuChallengeRoom>(TopPage(), "ChallengeSetup");
    ASSERT_NE(widget, nullptr);
    COrqChallengeRoom* room = game.GetChallengeRoom();
    ASSERT_NE(room, nullptr) << "made for the page";

    // A match-race tournament of three players: the local player (human,
    // under the profile's name) and two computers, one renamed.
    EXPECT_EQ(SetNatural(*widget, COrqMenuChallengeRoom::MemberKind, 1), 0u);
    ASSERT_NE(room->GetChallenge(), nullptr);
    EXPECT_EQ(room->GetChallenge()->GetClassId(), COrqChallengeTournament::ClassId);
    game.GetProfileRecord()->m_Name = "Skipper";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Press("Add"));
    ASSERT_EQ(room->GetPlayers().GetCount(), 3u);
    widget->Update();
    EXPECT_EQ(room->GetPlayers()[0]->m_PlayerType, u32(EOrqPlayerType_Human));
    EXPECT_STREQ(room->GetPlayers()[0]->m_Name.GetText(), "Skipper");
    EXPECT_EQ(room->GetPlayers()[1]->m_PlayerType, u32(EOrqPlayerType_Computer));
    CMwMemberPath namePath;
    namePath.SetFromMemberIds({COrqMenuChallengeRoom::MemberPlayerName1 + 1});
    CFastString rival("Rival");
    EXPECT_EQ(widget->ParamSet(&namePath, &rival), 0u);
    EXPECT_STREQ(room->GetPlayers()[1]->m_Name.GetText(), "Rival");
    CControl* fourthRow = MenuFind(widget, "PlayerName4");
    ASSERT_NE(fourthRow, nullptr);
    EXPECT_FALSE(fourthRow->IsVisible()) << "no fourth player";
    EXPECT_TRUE(MenuFind(widget, "PlayerName3")->IsVisible());
    // Automatic totals: four entrants in two levels of two-boat matches.
    EXPECT_EQ(widget->m_Entrants, 4u);
    EXPECT_EQ(widget->m_Levels, 2u);
    EXPECT_EQ(widget->m_PerMatch, 2u);
    EXPECT_EQ(LabelText(widget, "Status"), "4 entrants, 2 a match");
    // Totals are the room's to compute in Automatic mode.
    SetNatural(*widget, COrqMenuChallengeRoom::MemberEntrants, 8);
    EXPECT_EQ(room->GetTotalPlayer(), 4u);
    ASSERT_TRUE(Press("Validate"));
    EXPECT_EQ(widget->m_Validation, u32(COrqMenuChallengeRoom::Validation_Valid));

    // Start: a computer fills the fourth place and Skipper's semi-final is
    // sailed as a match race (the other one, two computers, is settled by
    // the tournament); each match left brings the room's page back, and the
    // race's first boat across the line wins the match.
    ASSERT_TRUE(Press("Start"));
    ASSERT_EQ(room->GetPlayers().GetCount(), 4u);
    EXPECT_STREQ(room->GetPlayers()[3]->m_Name.GetText(), "Computer 3") << "named as the page's computers";
    EXPECT_EQ(room->GetPlayers()[3]->m_PlayerType, u32(EOrqPlayerType_Computer));
    COrqChallenge* tournament = room->GetChallenge();
    ASSERT_EQ(game.GetCurrentChallenge(), tournament);
    EXPECT_EQ(tournament->GetEntrants().GetCount(), 4u);
    u32 matches = 0;
    while (game.m_GameMode == 1 && matches < 10)
    {
        ++matches;
        ASSERT_EQ(game.GetPlayerCount(), 2u) << "two boats a match";
        ASSERT_NE(game.GetRaceRegatta(), nullptr);
        EXPECT_TRUE(game.GetRaceRegatta()->IsMatchRace()) << "a match race";
        RaceFrames();
        FinishInOrder({0}); // Skipper first across the line
        ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
        ASSERT_EQ(TopPageName(), "ChallengeRoom") << "match " << matches;
        widget = MenuFindOf<COrqMenuChallengeRoom>(TopPage(), "ChallengeSetup");
        ASSERT_NE(widget, nullptr);
        widget->Update();
        if (tournament->IsFinished())
            break;
        EXPECT_EQ(LabelText(widget, "Status"), "Step 2, match 1") << "on to the final";
        ASSERT_TRUE(Press("NextMatch"));
    }
    // Skipper's semi-final and the final.
    EXPECT_EQ(matches, 2u);
    ASSERT_TRUE(tournament->IsFinished());
    EXPECT_EQ(LabelText(widget, "Status"), "Competition over");
    // The final's winner won two matches: first in the standings.
    const auto& steps = tournament->GetSteps();
    ASSERT_EQ(steps.GetCount(), 2u);
    const SOrqChallengeMatch* final = steps[1]->m_Matches[0];
    const SOrqChallengeMatchEntry* winner = final->m_Entries[0]->m_Points > final->m_Entries[1]->m_Points
                                                ? final->m_Entries[0]
                                                : final->m_Entries[1];
    EXPECT_EQ(LabelText(widget, "Standing1"), std::string("1. ") + winner->m_Entrant->m_Name.GetText() +
                                                  "   " + std::to_string(winner->m_Entrant->m_Points));
    EXPECT_EQ(winner->m_Entrant->m_Points, 2u);
    EXPECT_STREQ(winner->m_Entrant->m_Name.GetText(), "Skipper");
    for (u32 row = 2; row <= 4; ++row)
        EXPECT_EQ(LabelText(widget, ("Standing" + std::to_string(row)).c_str()).substr(0, 3),
                  std::to_string(row) + ". ");
    EXPECT_EQ(LabelText(widget, "Standing5"), "");

    // Over: "Next match" sails nothing.
    ASSERT_TRUE(Press("NextMatch"));
    EXPECT_EQ(game.m_GameMode, 0u);
    EXPECT_EQ(game.GetPlayerCount(), 0u);
}

// The challenge room's first player is the player, under the name the race
// page shows; the others are computers numbered after their rows.
// "Validate" answers either way on the status line: the totals it found
// valid, or that they make no competition.
TEST_F(CompetitionPagesTest, TheChallengeRoomNamesThePlayerAndAnswersValidate)
{
    CLogCapture log;
    CSalvorin& game = Game();
    ASSERT_NE(ShowMainMenu(), nullptr) << log.Text();
    ASSERT_TRUE(Press("SingleRace"));
    ASSERT_NE(game.GetRaceParticipant(0), nullptr);
    const std::string player = game.GetRaceParticipant(0)->m_Name.GetText();
    ASSERT_FALSE(player.empty());
    ASSERT_TRUE(Press("RaceBack"));
    ASSERT_TRUE(Press("Challenge"));
    auto* widget = MenuFindOf<COrqMenuChallengeRoom>(TopPage(), "ChallengeSetup");
    ASSERT_NE(widget, nullptr);
    COrqChallengeRoom* room = game.GetChallengeRoom();
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Press("Add"));
    widget->Update();
    ASSERT_EQ(room->GetPlayers().GetCount(), 3u);
    EXPECT_EQ(std::string(room->GetPlayers()[0]->m_Name.GetText()), player) << "the race page's name";
    EXPECT_EQ(room->GetPlayers()[0]->m_PlayerType, u32(EOrqPlayerType_Human));
    EXPECT_STREQ(room->GetPlayers()[1]->m_Name.GetText(), "Computer 1");
    EXPECT_EQ(room->GetPlayers()[1]->m_PlayerType, u32(EOrqPlayerType_Computer));
    EXPECT_STREQ(room->GetPlayers()[2]->m_Name.GetText(), "Computer 2");
    EXPECT_EQ(std::string(widget->PlayerName(2).GetText()), "Computer 2");
    EXPECT_EQ(std::string(widget->PlayerName(0).GetText()), player) << "the row shows it";

    // Valid: the status says so with the totals.
    EXPECT_EQ(LabelText(widget, "Status"), "3 entrants, 3 a match");
    ASSERT_TRUE(Press("Validate"));
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Status"), "Valid: 3 entrants, 3 a match");
    // A change of the totals takes the answer back.
    SetNatural(*widget, COrqMenuChallengeRoom::MemberMode, 1);
    SetNatural(*widget, COrqMenuChallengeRoom::MemberEntrants, 1);
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Status"), "1 entrants, 3 a match");
    // Invalid: one entrant for three a match.
    ASSERT_TRUE(Press("Validate"));
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Status"), "These totals make no competition");
}

// The race page's choices (class, race, opponents, laps, weather, site)
// are the player's single race's: a championship race and a challenge match
// sailed in between, each with settings of its own, leave them as they were.
TEST_F(CompetitionPagesTest, TheRacePageKeepsItsChoicesAcrossTheCompetitions)
{
    CLogCapture log;
    CSalvorin& game = Game();
    ASSERT_NE(ShowMainMenu(), nullptr) << log.Text();
    ASSERT_TRUE(Press("SingleRace"));
    ASSERT_EQ(TopPageName(), "Race");
    const struct
    {
        u32 m_Member;
        u32 m_Value;
    } choices[] = {{CSalvorin::Member_MenuSelectedBoatType, 1},
                   {CSalvorin::Member_MenuConcurrents, 4},
                   {CSalvorin::Member_MenuTours, 3},
                   {CSalvorin::Member_MenuWeather, 2},
                   {CSalvorin::Member_MenuLongueur, 3},
                   {CSalvorin::Member_MenuPlanDeau, 2}};
    for (const auto& choice : choices)
        ASSERT_EQ(SetNatural(game, choice.m_Member, choice.m_Value), 0u);
    const COrqPlayerInfo* player = game.GetRaceParticipant(0);
    ASSERT_NE(player, nullptr);
    const auto expectChoices = [&](const char* after)
    {
        SCOPED_TRACE(after);
        ASSERT_TRUE(Press("SingleRace"));
        ASSERT_EQ(TopPageName(), "Race");
        const COrqNetServerDesc* desc = game.GetRaceDesc();
        ASSERT_EQ(desc, game.GetConfig()->GetSoloRaceDesc());
        EXPECT_EQ(desc->m_BoatType, 1u);
        EXPECT_EQ(game.m_MenuConcurrents, 4u);
        EXPECT_EQ(desc->m_Laps, 3u);
        EXPECT_EQ(desc->m_Weather, 2u);
        EXPECT_EQ(desc->m_Length, 3u);
        EXPECT_EQ(desc->m_Site, 2u);
        EXPECT_EQ(game.GetPlayerCount(), 0u);
        EXPECT_EQ(game.GetRaceParticipant(0), player) << "the page's own player";
        EXPECT_EQ(game.m_CurrentPlayerInfos.m_Elements.GetCount(), 6u) << "the player and five opponents";
        ASSERT_TRUE(Press("RaceBack"));
    };
    ASSERT_TRUE(Press("RaceBack"));

    ASSERT_TRUE(Press("Championship"));
    ASSERT_TRUE(Press("NextRace"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    RaceFrames();
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    ASSERT_EQ(TopPageName(), "Championship");
    ASSERT_TRUE(Press("ChampionshipBack"));
    expectChoices("a championship race");

    ASSERT_TRUE(Press("Challenge"));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Press("Add"));
    ASSERT_TRUE(Press("Start"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    RaceFrames();
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    ASSERT_EQ(TopPageName(), "ChallengeRoom");
    ASSERT_TRUE(Press("ChallengeBack"));
    expectChoices("a challenge match");
}

// While a competition runs its entrants are those it started with: "Remove",
// "Add", a player's name or type and the kind are refused, the rows keep the
// entrants' names and the status line says why; the next match sails with
// the same entrants. Once the competition is over the players can change
// again.
TEST_F(CompetitionPagesTest, TheChallengeRoomKeepsItsPlayersWhileTheCompetitionRuns)
{
    CLogCapture log;
    CSalvorin& game = Game();
    ASSERT_NE(ShowMainMenu(), nullptr) << log.Text();
    ASSERT_TRUE(Press("Challenge"));
    auto* widget = MenuFindOf<COrqMenuChallengeRoom>(TopPage(), "ChallengeSetup");
    ASSERT_NE(widget, nullptr);
    COrqChallengeRoom* room = game.GetChallengeRoom();
    ASSERT_NE(room, nullptr);
    // A fleet championship of three: its first race, then back to the room.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Press("Add"));
    ASSERT_TRUE(Press("Start"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    COrqChallenge* championship = room->GetChallenge();
    ASSERT_EQ(game.GetCurrentChallenge(), championship);
    RaceFrames();
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    ASSERT_EQ(TopPageName(), "ChallengeRoom");
    widget = MenuFindOf<COrqMenuChallengeRoom>(TopPage(), "ChallengeSetup");
    ASSERT_NE(widget, nullptr);
    widget->Update();
    ASSERT_FALSE(championship->IsFinished());
    const std::string before = LabelText(widget, "Status");
    EXPECT_EQ(before, "Step 2, match 1");
    std::vector<std::string> names;
    for (u32 i = 0; i < room->GetPlayers().GetCount(); ++i)
        names.push_back(room->GetPlayers()[i]->m_Name.GetText());
    ASSERT_EQ(names.size(), 3u);

    ASSERT_TRUE(Press("Remove"));
    ASSERT_TRUE(Press("Add"));
    ASSERT_TRUE(Press("Add"));
    CMwMemberPath namePath;
    namePath.SetFromMemberIds({COrqMenuChallengeRoom::MemberPlayerName1});
    CFastString other("Someone");
    widget->ParamSet(&namePath, &other);
    SetNatural(*widget, COrqMenuChallengeRoom::MemberPlayerType1 + 1, 0);
    SetNatural(*widget, COrqMenuChallengeRoom::MemberKind, 1);
    widget->Update();
    EXPECT_EQ(room->GetChallenge(), championship) << "the kind kept";
    ASSERT_EQ(room->GetPlayers().GetCount(), 3u) << "the roster kept";
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(room->GetPlayers()[i]->m_Name.GetText(), names[i]) << i;
        EXPECT_EQ(std::string(widget->PlayerName(i).GetText()), names[i]) << i << ": the row shows it";
        EXPECT_EQ(std::string(championship->GetEntrants()[i]->m_Name.GetText()), names[i]) << i;
    }
    EXPECT_EQ(room->GetPlayers()[1]->m_PlayerType, u32(EOrqPlayerType_Computer));
    EXPECT_EQ(LabelText(widget, "Status"), "Locked while the competition runs");

    // The next match: the same three boats; the status line back to it.
    ASSERT_TRUE(Press("NextMatch"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    ASSERT_EQ(game.GetPlayerCount(), 3u);
    std::vector<std::string> sailing;
    for (u32 i = 0; i < 3; ++i)
        sailing.push_back(game.GetRaceParticipant(i)->m_Name.GetText());
    std::sort(sailing.begin(), sailing.end());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sailing, sorted) << "the entrants it started with";
    RaceFrames();
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    widget = MenuFindOf<COrqMenuChallengeRoom>(TopPage(), "ChallengeSetup");
    ASSERT_NE(widget, nullptr);
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Status"), "Step 3, match 1");

    // Over: the players change again.
    while (!championship->IsFinished())
        championship->SimulateCurrentMatch();
    ASSERT_TRUE(Press("Add"));
    EXPECT_EQ(room->GetPlayers().GetCount(), 4u);
}

// A championship race left before any boat finished counts nothing: no
// points and the same race next; the page says so after its progress, until
// the next race is sailed and counted.
TEST_F(CompetitionPagesTest, AChampionshipRaceLeftBeforeAnyFinishIsNotCountedAndThePageSaysSo)
{
    CLogCapture log;
    CSalvorin& game = Game();
    ASSERT_NE(ShowMainMenu(), nullptr) << log.Text();
    ASSERT_TRUE(Press("Championship"));
    auto* widget = MenuFindOf<COrqMenuChampionship>(TopPage(), "ChampionshipTable");
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->m_Championship, 2u);

    ASSERT_TRUE(Press("NextRace"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    EXPECT_EQ(game.GetRaceDesc()->m_Site, 0u);
    RaceFrames();
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    ASSERT_EQ(TopPageName(), "Championship");
    widget = MenuFindOf<COrqMenuChampionship>(TopPage(), "ChampionshipTable");
    ASSERT_NE(widget, nullptr);
    widget->Update();
    EXPECT_EQ(game.m_ChampionshipProgress[2], 0u);
    EXPECT_EQ(LabelText(widget, "Progress"), "Race 1 of 3 - last race not counted: no boat had finished");
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(game.GetChampionshipEntrant(2, i)->m_CumuledScore, 0u) << i;

    // Sailed again, at the same site, and counted this time.
    ASSERT_TRUE(Press("NextRace"));
    ASSERT_NE(game.GetReferee(), nullptr) << log.Text();
    EXPECT_EQ(game.GetRaceDesc()->m_Site, 0u) << "the same race";
    RaceFrames();
    FinishInOrder({0});
    ASSERT_NO_FATAL_FAILURE(LeaveTheRace());
    widget = MenuFindOf<COrqMenuChampionship>(TopPage(), "ChampionshipTable");
    ASSERT_NE(widget, nullptr);
    widget->Update();
    EXPECT_EQ(LabelText(widget, "Progress"), "Race 2 of 3");
    EXPECT_EQ(game.GetChampionshipEntrant(2, 0)->m_CumuledScore, 10u);
}
