// The player entries: the empty entry, names written for player 0 (also into
// the local player's other records and this copy's registry) and for player
// 2, blank names refused, the name line showing the record's name rather
// than the placeholder, the boat checked again with the class, other
// machines' records and the single player's entries.
#include "OrqMenuWidgetsTestUtil.h"
#include "RegattaTestUtil.h"

#include "control/ControlEntry.h"
#include "foundation/MwMemberTestUtil.h"
#include "platform/Registry.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuSinglePlayerInfos.h"

#include <gtest/gtest.h>

namespace
{
const char* const s_EntryBoats = "2.000000\r\n"
                                 "3\r\nAlinghi\r\n1\r\nBMW_Oracle\r\n1\r\nLuna\r\n1\r\n"
                                 "0\r\n"
                                 "1\r\nBlack_Cat\r\n1\r\n"
                                 "0\r\n";

class OrqMenuPlayerInfosTest : public OrqMenuWidgetTest
{
protected:
    OrqMenuPlayerInfosTest() { WriteBoatList(s_EntryBoats); }

    // An entry for the player with its three children named after it.
    static CMwNodRef<COrqMenuPlayerInfos> NewEntry(u32 player)
    {
        CMwNodRef<COrqMenuPlayerInfos> entry = new COrqMenuPlayerInfos;
        entry->m_PlayerIndex = player;
        for (const char* format : {"EntryName%u", "ButtonFlag%u", "ButtonBoat%u"})
        {
            CFastString name;
            name.Format(format, player + 1);
            CMwNodRef<CControlLabel> child = new CControlLabel;
            child->SetIdName(name.GetText());
            entry->AddChild(child.Get());
        }
        entry->BuildVisual();
        return entry;
    }
    std::vector<std::string> SavedLeadNames(CSalvorin& game)
    {
        std::vector<std::string> names;
        for (u32 list = 0; list < CSalvorin::SavedListCount; ++list)
            names.push_back(game.GetSavedListLead(list)->m_Name.GetText());
        return names;
    }
    // This copy's registry value "PlayerName" ("(none)" when absent).
    static std::string RegistryName()
    {
        std::string text;
        return PlatformRegQueryText(OrqRegistryKey, "PlayerName", text) ? text : "(none)";
    }

    // Renaming player 0 writes this copy's registry: a folder of the test's.
    CTempConfigFolder m_ConfigFolder;
};
} // namespace

TEST_F(OrqMenuPlayerInfosTest, AnEmptyEntryReactsToNothing)
{
    CSalvorin& game = GameWithRecords(1);
    game.GetClassParticipant(0, 0)->m_Name = "Ola";
    CMwNodRef<COrqMenuPlayerInfos> entry = new COrqMenuPlayerInfos;
    EXPECT_STREQ(entry->GetName().GetText(), "Empty entry");
    EXPECT_FALSE(entry->HasFlag(CControl::Flag_IsSelectFocusable));
    entry->Update();
    entry->SetName("Other");
    EXPECT_STREQ(game.GetClassParticipant(0, 0)->m_Name.GetText(), "Ola");
    EXPECT_EQ(entry->GetShownFlag(), COrqMenuPlayerInfos::None);
}

TEST_F(OrqMenuPlayerInfosTest, RenamingPlayerZeroAndPlayerTwo)
{
    CSalvorin& game = GameWithRecords(3);
    const std::vector<std::string> before = SavedLeadNames(game);
    CMwNodRef<COrqMenuPlayerInfos> third = NewEntry(2);
    ASSERT_EQ(third->GetEntryName(), third->GetChild(0)) << "\"EntryName3\"";
    third->SetName("Tor");
    EXPECT_STREQ(game.GetClassParticipant(0, 2)->m_Name.GetText(), "Tor");
    EXPECT_EQ(SavedLeadNames(game), before);

    EXPECT_EQ(RegistryName(), "(none)") << "player 2 is not this copy's player";

    // Player 0 is the local player: every record of his (the network
    // sessions take the profile's) and this copy's registry.
    CMwNodRef<COrqMenuPlayerInfos> first = NewEntry(0);
    first->SetName("Ola");
    EXPECT_STREQ(game.GetClassParticipant(0, 0)->m_Name.GetText(), "Ola");
    EXPECT_EQ(SavedLeadNames(game), std::vector<std::string>(8, "Ola"));
    EXPECT_STREQ(game.GetProfileRecord()->m_Name.GetText(), "Ola");
    EXPECT_EQ(RegistryName(), "Ola");

    // With networking on the race's first record is the profile: the saved
    // records take the name all the same.
    game.m_CurrentPlayerInfos.m_Elements[0] = game.GetProfileRecord();
    first->SetName("Uma");
    EXPECT_STREQ(game.GetProfileRecord()->m_Name.GetText(), "Uma");
    EXPECT_EQ(SavedLeadNames(game), std::vector<std::string>(8, "Uma"));
    EXPECT_EQ(RegistryName(), "Uma");
    game.m_CurrentPlayerInfos.m_Elements[0] = game.GetClassParticipant(0, 0);

    // The record's own name comes back into the entry.
    game.GetClassParticipant(0, 0)->m_Name = "Kari";
    first->Update();
    EXPECT_STREQ(first->GetName().GetText(), "Kari");
}

// An empty or all-blank name is no name: the record keeps the name before,
// which the entry shows again (player 0's other records and this copy's
// registry keep it too).
TEST_F(OrqMenuPlayerInfosTest, BlankNamesAreRefused)
{
    CSalvorin& game = GameWithRecords(3);
    CMwNodRef<COrqMenuPlayerInfos> first = NewEntry(0);
    CMwNodRef<COrqMenuPlayerInfos> third = NewEntry(2);
    first->SetName("Ola");
    third->SetName("Tor");
    for (const char* blank : {"", " ", " \t  "})
    {
        SCOPED_TRACE(std::string("\"") + blank + "\"");
        first->SetName(blank);
        EXPECT_STREQ(first->GetName().GetText(), "Ola");
        EXPECT_STREQ(game.GetClassParticipant(0, 0)->m_Name.GetText(), "Ola");
        EXPECT_EQ(SavedLeadNames(game), std::vector<std::string>(8, "Ola"));
        EXPECT_STREQ(game.GetProfileRecord()->m_Name.GetText(), "Ola");
        EXPECT_EQ(RegistryName(), "Ola");

        const CFastString written(blank);
        EXPECT_EQ(MemberSet(*third, COrqMenuPlayerInfos::MemberName, &written), static_cast<u32>(MwParam_Ok));
        EXPECT_STREQ(third->GetName().GetText(), "Tor");
        EXPECT_STREQ(game.GetClassParticipant(0, 2)->m_Name.GetText(), "Tor");
    }
    first->SetName(" Ola Nor ");
    EXPECT_STREQ(game.GetClassParticipant(0, 0)->m_Name.GetText(), " Ola Nor ") << "blanks within a name";
}

// The name line is an entry bound to the widget's name. The widget starts
// with its placeholder "Empty entry", which the line may read before the
// widget has followed its record: once it has, the line holds the record's
// name, even an empty one, so that what the player types there never starts
// from the placeholder.
TEST_F(OrqMenuPlayerInfosTest, TheNameLineHoldsTheRecordsNameNeverThePlaceholder)
{
    CSalvorin& game = GameWithRecords(1);
    COrqPlayerInfo* record = game.GetClassParticipant(0, 0);
    CMwNodRef<COrqMenuPlayerInfos> entry = new COrqMenuPlayerInfos;
    entry->m_PlayerIndex = 0;
    CMwNodRef<CControlEntry> line = new CControlEntry;
    line->SetIdName("EntryName1");
    entry->AddChild(line.Get());
    ASSERT_TRUE(line->BindMember(entry.Get(), "Name"));
    entry->BuildVisual();
    ASSERT_EQ(entry->GetEntryName(), line.Get());

    for (const char* name : {"", "Ola", ""})
    {
        SCOPED_TRACE(std::string("\"") + name + "\"");
        record->m_Name = name;
        line->RefreshValue();
        entry->Update();
        line->RefreshValue();
        EXPECT_STREQ(line->GetText().GetText(), name);
        line->RefreshValue();
        EXPECT_STREQ(line->GetText().GetText(), name) << "and it stays";
    }
}

TEST_F(OrqMenuPlayerInfosTest, AClassChangeChecksTheBoatAgain)
{
    CSalvorin& game = GameWithRecords(1);
    COrqPlayerInfo* record = game.GetClassParticipant(0, 0);
    record->m_Boat = 2;
    CMwNodRef<COrqMenuPlayerInfos> entry = NewEntry(0);
    entry->Update();
    EXPECT_EQ(entry->GetShownBoat(), 2u);
    EXPECT_EQ(entry->GetShownClass(), 0u);
    SetBoatClass(2); // one boat only
    entry->Update();
    EXPECT_EQ(record->m_Boat, 0u);
    EXPECT_EQ(entry->GetShownBoat(), 0u);
    EXPECT_EQ(entry->GetShownClass(), 2u);
}

// Mend: another machine's flag and boat are taken only when they exist here.
TEST_F(OrqMenuPlayerInfosTest, ShowRecordReadOnlyAndBack)
{
    CSalvorin& game = GameWithRecords(1);
    CMwNodRef<COrqMenuPlayerInfos> entry = NewEntry(0);
    CMwNodRef<COrqPlayerInfo> remote = new COrqPlayerInfo;
    remote->m_Name = "Peer";
    struct SCase
    {
        u32 m_Flag, m_Boat, m_ShownFlag, m_ShownBoat;
    };
    const u32 flags = game.GetFlagCodes().GetCount();
    for (const SCase& c : {SCase{1, 2, 1, 2}, SCase{flags, 3, 0, 0}, SCase{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}})
    {
        remote->m_Flag = c.m_Flag;
        remote->m_Boat = c.m_Boat;
        entry->ShowRecord(remote.Get(), 0);
        EXPECT_EQ(entry->GetShownFlag(), c.m_ShownFlag) << c.m_Flag;
        EXPECT_EQ(entry->GetShownBoat(), c.m_ShownBoat) << c.m_Boat;
    }
    EXPECT_STREQ(entry->GetName().GetText(), "Peer");
    EXPECT_FALSE(entry->IsFollowing());
    EXPECT_TRUE(entry->GetButtonFlag()->IsReadOnly());
    EXPECT_FALSE(entry->GetEntryName()->HasFlag(CControl::Flag_CanHaveFocus));
    entry->Update();
    EXPECT_STREQ(entry->GetName().GetText(), "Peer") << "not following";

    entry->ShowRecord(nullptr, 0);
    EXPECT_TRUE(entry->IsFollowing());
    EXPECT_FALSE(entry->GetButtonBoat()->IsReadOnly());
    entry->Update();
    EXPECT_STRNE(entry->GetName().GetText(), "Peer");
}

TEST_F(OrqMenuPlayerInfosTest, ThreeRecordsShowTheFirstThreeEntries)
{
    GameWithRecords(3);
    CMwNodRef<COrqMenuSinglePlayerInfos> all = new COrqMenuSinglePlayerInfos;
    for (u32 i = 0; i < 8; ++i)
    {
        CMwNodRef<COrqMenuPlayerInfos> entry = NewEntry(i);
        CFastString name;
        name.Format("Info%u", i + 1);
        entry->SetIdName(name.GetText());
        all->AddChild(entry.Get());
    }
    all->Update();
    for (u32 i = 0; i < 8; ++i)
    {
        auto* entry = static_cast<COrqMenuPlayerInfos*>(all->GetChild(i));
        EXPECT_EQ(entry->GetEntryName()->IsVisible(), i < 3) << i;
        EXPECT_EQ(entry->GetButtonBoat()->IsVisible(), i < 3) << i;
    }
}

TEST_F(OrqMenuPlayerInfosTest, OlderChunksAreReadAndDropped)
{
    CMwNodRef<COrqMenuPlayerInfos> entry = new COrqMenuPlayerInfos;
    entry->m_PlayerIndex = 3;
    CMwNod* copy = entry.Get();
    ASSERT_TRUE(DuplicateNod(copy, false));
    CMwNodRef<CMwNod> held = copy;
    EXPECT_EQ(static_cast<COrqMenuPlayerInfos*>(copy)->GetPlayerIndex(), 3u);
    EXPECT_EQ(entry->GetChunkFlags(COrqMenuPlayerInfos::ClassId + 2), static_cast<u32>(MwChunk_Read));
}
