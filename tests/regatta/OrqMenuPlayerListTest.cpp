// The lobby's player list: rows follow the game room (the local player's
// row editable, a remote player's read-only, rows past the room hidden), a
// ticked box goes through the room, and the host's "Go" shows once its first
// player is ready, red until everybody is, then green; a guest never sees it.
#include "OrqMenuWidgetsTestUtil.h"
#include "OrqNetTestUtil.h"

#include "control/ControlLabel.h"
#include "foundation/MwMemberTestUtil.h"
#include "plug/shader/PlugShaderApply.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuPlayerList.h"
#include "regatta/OrqMenuUtil.h"
#include "regatta/net/OrqNetClientDesc.h"
#include "regatta/net/OrqNetGameRoom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace
{
class OrqMenuPlayerListTest : public COrqNetGameFixture
{
protected:
    // Builds a room with two players, the local menu participant and a remote net record whose id
    // the server hands out. The game's current players are then rebuilt to hold just those two, in
    // the human and net buckets.
    OrqMenuPlayerListTest()
    {
        MakeSessions(true);
        CSalvorin& game = Game();
        m_Room = game.GetNetRoom();
        COrqPlayerInfo* me = game.GetMenuParticipant(0);
        m_Remote = new COrqPlayerInfo;
        m_Remote->m_Id = m_Server->TakeNextPlayerId();
        m_Remote->m_Name = "Remote";
        m_Remote->m_PlayerType = EOrqPlayerType_Net;
        m_Room->AddClient(m_Remote.Get());
        game.m_CurrentPlayerInfos.RemoveAll();
        // Sizes the buckets through EOrqPlayerType_Spectator so that each player type up to it has
        // a bucket before the two records are added.
        game.m_CurrentPlayerInfos.SetBucketCount(EOrqPlayerType_Spectator + 1);
        game.m_CurrentPlayerInfos.AddToBucket(me, EOrqPlayerType_Human);
        game.m_CurrentPlayerInfos.AddToBucket(m_Remote.Get(), EOrqPlayerType_Net);

        m_Page = new CControlContainer;
        m_List = new COrqMenuPlayerList;
        char name[16];
        // Rows run 1 to 8, and each gets an "InfoN" entry and a "ReadyN" box. Child() and the list
        // find them by these names.
        for (u32 row = 1; row <= 8; ++row)
        {
            std::snprintf(name, sizeof(name), "Info%u", row);
            auto* entry = new COrqMenuPlayerInfos;
            entry->SetIdName(name);
            m_List->AddChild(entry);
            std::snprintf(name, sizeof(name), "Ready%u", row);
            auto* box = new CControlLabel;
            box->SetIdName(name);
            m_List->AddChild(box);
        }
        m_Page->AddChild(m_List.Get());
        // "Go" with its "Texte_Fond" sub-tree.
        m_Go = new CControlContainer;
        m_Go->SetIdName("Go");
        CMwNodRef<CPlugSolid> solid = NewQuadSolid(1.f, 0.5f);
        CPlugTree* back = NewQuadTree("Texte_Fond", 0.f, 0.f, 1.f, 0.5f);
        back->SetShader(new CPlugShaderApply);
        solid->GetTree()->AddChild(back);
        m_Go->SetSolid(solid.Get());
        m_Go->BuildVisual();
        m_Page->AddChild(m_Go.Get());
    }
    // Drops the list, Go and the page before the remote record, in the body, ahead of the
    // fixture's own teardown.
    ~OrqMenuPlayerListTest() override
    {
        m_List = nullptr;
        m_Go = nullptr;
        m_Page = nullptr;
        m_Remote = nullptr;
    }

    // Finds a row's child by its exact id name, so prefix "Ready" with row 2 looks for "Ready2".
    // It returns nullptr when no child has that name.
    CControl* Child(const char* prefix, u32 row) const
    {
        char name[16];
        std::snprintf(name, sizeof(name), "%s%u", prefix, row);
        for (u32 i = 0; i < m_List->GetChildCount(); ++i)
        {
            CControl* child = m_List->GetChild(i);
            if (std::string(child->GetMwIdPtr()->GetName().GetText()) == name)
                return child;
        }
        return nullptr;
    }
    // Reads the emissive red, green and blue of the shader on the "Texte_Fond" sub-tree, which is
    // where the list paints Go's colour.
    std::array<f32, 3> GoColour() const
    {
        CPlugTree* back = OrqMenuFindTree(m_Go->GetTree(), "Texte_Fond");
        auto* shader = static_cast<CPlugShaderGeneric*>(back->GetShader());
        const f32* rgb = &shader->GetColorBlock().m_Values[SPlugColorBlock::EmissiveRGB];
        return {rgb[0], rgb[1], rgb[2]};
    }
    // Rows are numbered from 1, so row 2 writes member MemberPlayer1Ready + 1 with 1 or 0. The
    // write is expected to return MwParam_Ok even for a read-only or hidden row.
    void Tick(u32 row, bool ready)
    {
        const u32 value = ready ? 1 : 0;
        EXPECT_EQ(MemberSet(*m_List, COrqMenuPlayerList::MemberPlayer1Ready + row - 1, &value), MwParam_Ok);
    }

    COrqNetGameRoom* m_Room = nullptr;
    CMwNodRef<COrqPlayerInfo> m_Remote;
    CMwNodRef<CControlContainer> m_Page;
    CMwNodRef<COrqMenuPlayerList> m_List;
    CMwNodRef<CControlContainer> m_Go;
};
} // namespace

TEST_F(OrqMenuPlayerListTest, TheLocalRowIsEditableTheRemoteReadOnlyTheRestHidden)
{
    // Only the remote player is marked ready in the room, so row 1 must read not ready and row 2
    // ready.
    m_Room->SetReady(m_Remote->m_Id, true);
    m_List->Update();
    EXPECT_FALSE(m_List->IsReady(0));
    EXPECT_TRUE(m_List->IsReady(1)) << "the room's flag for the remote player";
    EXPECT_TRUE(Child("Ready", 1)->IsVisible());
    EXPECT_FALSE(Child("Ready", 1)->IsReadOnly());
    EXPECT_TRUE(Child("Ready", 1)->HasFlag(CControl::Flag_IsMouseFocus));
    EXPECT_TRUE(Child("Ready", 2)->IsVisible());
    EXPECT_TRUE(Child("Ready", 2)->IsReadOnly());
    EXPECT_FALSE(Child("Ready", 2)->HasFlag(CControl::Flag_IsMouseFocus));
    // The room holds two players, so rows 3 to 8 have no player and stay hidden.
    for (u32 row = 3; row <= 8; ++row)
        EXPECT_FALSE(Child("Ready", row)->IsVisible()) << row;

    // A read-only row's member changes nothing in the room.
    Tick(2, false);
    EXPECT_EQ(m_Room->FindClient(m_Remote->m_Id)->m_IsReady, 1u);
    // Rows past the room do nothing either.
    Tick(5, true);
    // The ticks on the read-only row 2 and the empty row 5 left the room's count at the remote
    // player alone.
    EXPECT_EQ(m_Room->GetNbPlayerReady(), 1u);
}

TEST_F(OrqMenuPlayerListTest, GoTurnsGreenWhenTheLastPlayerTicks)
{
    m_List->Update();
    EXPECT_FALSE(m_Go->IsVisible()) << "the host's first player is not ready";

    Tick(1, true);
    const u32 myId = Game().GetMenuParticipant(0)->m_Id;
    // The tick on row 1 reaches the room's own record of the local player, not just the widget.
    EXPECT_EQ(m_Room->FindClient(myId)->m_IsReady, 1u) << "sent through the room";
    m_List->Update();
    EXPECT_TRUE(m_Go->IsVisible());
    // The local player is ready but the remote one is not, so Go shows red.
    EXPECT_EQ(GoColour(), (std::array<f32, 3>{1.0f, 0.1f, 0.1f}));

    m_Room->SetReady(m_Remote->m_Id, true); // the remote player's description arrives
    m_List->Update();
    // Once the room marks the remote player ready too, every player is ready and Go turns green.
    EXPECT_EQ(GoColour(), (std::array<f32, 3>{0.1f, 1.0f, 0.1f}));
}

TEST_F(OrqMenuPlayerListTest, AGuestNeverSeesGo)
{
    Tick(1, true);
    m_Room->SetReady(m_Remote->m_Id, true);
    // Both players are ready before the guest flag is set, so Go stays hidden only because this
    // machine is a guest.
    Game().GetNetDesc()->m_IsGuest = 1;
    m_List->Update();
    EXPECT_FALSE(m_Go->IsVisible());
}
