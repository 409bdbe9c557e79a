// The game engine's create-by-class-id table and the class conventions of
// the framework's classes: kind tests, member and chunk enumerations.
#include "game/GameEngine.h"
#include "GameTestUtil.h"
#include "game/GameApp.h"
#include "game/GameControlPlayerNet.h"
#include "game/GameCutScene.h"
#include "game/GameGhost.h"
#include "game/GameMobil.h"
#include "game/GamePlayer.h"
#include "game/GameReplay.h"
#include "game/GameRule.h"
#include "game/GameUIPlayer.h"

#include <functional>
#include <vector>

namespace
{
// Adds nothing to the game node; it exists so a plain game node can be instantiated for the
// identity checks below.
class CBareGameNod : public CGameNod
{
};

// Empty overrides give a cut scene that can be built directly, because the engine's table makes
// nothing for the cut scene's own id (checked in the refusal list below).
class CBareCutScene : public CGameCutScene
{
public:
    void Start() override {}
    void Stop() override {}
    void Update() override {}
};

// A non-null address that is never dereferenced. Presetting the out parameter to it shows that a
// failed creation writes nullptr into the slot rather than leaving it untouched.
CMwNod* const Sentinel = reinterpret_cast<CMwNod*>(static_cast<uintptr_t>(0x10));
} // namespace

using GameEngine = CGameTest;

// Every row of the table whose class is linked makes a node of that id with
// count 0; the other rows, the abstract ids, the two factory-only classes
// and a foreign id make none and store none.
TEST_F(GameEngine, CreateNodByClassIdServesExactlyTheTable)
{
    CGameEngine engine;
    EXPECT_EQ(engine.Init(), 0u);
    u32 made = 0;
    for (u32 i = 0; i < CGameEngine::FactoryCount; ++i)
    {
        const SMwFactoryEntry& row = CGameEngine::GetFactoryTable()[i];
        // Every row lies in the game module's id range, whose top byte is 0x03; for example
        // 0x03008000 >> 24 is 0x03.
        EXPECT_EQ(row.m_ClassId >> 24, 0x03u) << row.m_Name;
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(row.m_ClassId);
        // A row counts as linked only if the registry returns a class with exactly that id and a
        // factory. Any other row must produce neither a node nor an out value.
        const bool linked = info && info->GetClassId() == row.m_ClassId && info->GetFactory();
        CMwNod* out = Sentinel;
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(row.m_ClassId, &out);
        if (!linked)
        {
            EXPECT_EQ(nod.Get(), nullptr) << row.m_Name;
            // The out slot started as Sentinel, so this catches a failure path that returns null
            // but forgets to clear the slot.
            EXPECT_EQ(out, nullptr) << row.m_Name;
            continue;
        }
        ++made;
        ASSERT_NE(nod.Get(), nullptr) << row.m_Name;
        EXPECT_EQ(out, nod.Get());
        EXPECT_EQ(nod->GetClassId(), row.m_ClassId) << row.m_Name;
        EXPECT_STREQ(nod->GetClassInfo()->GetName(), row.m_Name);
        // Creation itself leaves the count at 0 (see the raw pointer below), so the handle here is
        // the only reference.
        EXPECT_EQ(nod->GetRefCount(), 1u) << row.m_Name; // the test's handle alone
    }
    // The framework's own concrete classes are all linked here, the ghost
    // and the replay among them.
    EXPECT_GE(made, 10u);
    // Ghost and replay are made with a null out pointer, which shows the out parameter may be
    // omitted.
    for (u32 id : {CGameGhost::ClassId, CGameReplay::ClassId})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_NE(nod.Get(), nullptr) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
    // None of these ids may produce a node. They are the game node, the IA and input controls and
    // the cut scene, which are only built through subclasses here, four raw game ids, the engine's
    // own class, and two ids whose top byte is not 0x03.
    for (u32 id : {CGameNod::ClassId, CGameControlPlayerIA::ClassId, CGameControlPlayerInput::ClassId,
                   CGameCutScene::ClassId, 0x03025000u, 0x03038000u, 0x03039000u, 0x0304D000u, 0x03061000u,
                   CGameEngine::ClassId, 0x01001000u, 0x0A011000u})
    {
        CMwNod* out = Sentinel;
        EXPECT_EQ(engine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr) << std::hex << id;
    }
    // A new node has count 0.
    CMwNod* app = engine.CreateNodByClassId(CGameApp::ClassId, nullptr);
    ASSERT_NE(app, nullptr);
    // A raw pointer from CreateNodByClassId holds no reference yet.
    EXPECT_EQ(app->GetRefCount(), 0u);
    // Wrapping the node takes its first reference, so it is released when the test ends.
    CMwNodRef<CMwNod> drop(app);
}

namespace
{
// One class under test: a maker for an instance, the expected class id, ids that IsKindOf must
// accept and reject, and the expected member and chunk ids in enumeration order.
struct SClassCase
{
    const char* m_Name;
    std::function<CMwNod*()> m_Make;
    u32 m_ClassId;
    std::vector<u32> m_Kinds;    // answered true
    std::vector<u32> m_NotKinds; // answered false
    std::vector<u32> m_Members;  // the member enumeration
    std::vector<u32> m_Chunks;   // the chunk enumeration (empty: not checked)
};
} // namespace

TEST_F(GameEngine, ClassIdentityKindsMembersAndChunks)
{
    // Shared base ids, so rows can name inherited members; for example control + 1 is 0x03003001,
    // the control player's second member.
    const u32 nod = 0x01001000, container = 0x01093000, process = 0x03004000, rule = 0x03001000,
              gameNod = 0x03008000, control = 0x03003000;
    // A row with empty member or chunk lists skips that check, as for CGameApp. Subclasses list
    // their bases' members first: the net control player has nod, the three control members, then
    // its own 0x03012000.
    const SClassCase cases[] = {
        {"CGameNod",
         [] { return new CBareGameNod; },
         gameNod,
         {gameNod, nod},
         {process},
         {nod, gameNod},
         {nod, gameNod}},
        {"CGameProcess",
         [] { return new CGameProcess; },
         process,
         {process, container, nod},
         {rule, gameNod},
         {nod},
         {}},
        {"CGameRule",
         [] { return new CGameRule; },
         rule,
         {rule, process, container, nod},
         {gameNod},
         {nod},
         {}},
        {"CGamePlayer",
         [] { return new CGamePlayer; },
         0x03002000,
         {0x03002000, gameNod, nod},
         {process},
         {nod, gameNod, 0x03002000, 0x03002001, 0x03002002, 0x03002003},
         {nod, gameNod}},
        {"CGameControlPlayer",
         [] { return new CGameControlPlayer; },
         control,
         {control, rule, process, nod},
         {gameNod},
         {nod, control, control + 1, control + 2},
         {}},
        {"CGameControlPlayerInput",
         [] { return new CQuietControlInput; },
         0x03013000,
         {0x03013000, control, rule},
         {0x03011000},
         {nod, control, control + 1, control + 2, 0x03013000},
         {}},
        {"CGameControlPlayerIA",
         [] { return new CCountingControlIA; },
         0x03011000,
         {0x03011000, control},
         {0x03013000},
         {nod, control, control + 1, control + 2},
         {}},
        {"CGameControlPlayerNet",
         [] { return new CGameControlPlayerNet; },
         0x03012000,
         {0x03012000, control, rule, process, container, nod},
         {0x03011000},
         {nod, control, control + 1, control + 2, 0x03012000},
         {}},
        {"CGameUIPlayer",
         [] { return new CGameUIPlayer; },
         0x03036000,
         {0x03036000, nod},
         {gameNod},
         {nod, 0x03036000},
         {nod}},
        {"CGameMobil",
         [] { return new CGameMobil; },
         0x03007000,
         {0x03007000, nod},
         {gameNod},
         {nod, 0x03007000},
         {nod, 0x03007000}},
        {"CGameCutScene",
         [] { return new CBareCutScene; },
         0x03020000,
         {0x03020000, gameNod, nod},
         {process},
         {nod, gameNod},
         {nod, gameNod}},
        {"CGameGhost",
         [] { return new CGameGhost; },
         0x0303F000,
         {0x0303F000, nod},
         {gameNod},
         {nod, 0x0303F000, 0x0303F001},
         {nod, 0x0303F000}},
        {"CGameReplay",
         [] { return new CGameReplay; },
         0x03043000,
         {0x03043000, nod},
         {gameNod},
         {nod, 0x03043000, 0x03043001},
         {nod, 0x03043000}},
        {"CGameApp",
         [] { return new CGameApp; },
         0x03005000,
         {0x03005000, process, container, nod},
         {rule, gameNod},
         {},
         {}},
    };
    for (const SClassCase& c : cases)
    {
        // Tags every failure with the class name, since all cases run in one test.
        SCOPED_TRACE(c.m_Name);
        CMwNodRef<CMwNod> node = c.m_Make();
        // The registry found by id must carry the row's class name, which ties the id to the class
        // and not just to the instance.
        EXPECT_STREQ(CMwClassRegistry::Global().Find(c.m_ClassId)->GetName(), c.m_Name);
        EXPECT_EQ(node->GetClassInfo()->GetClassId(), c.m_ClassId);
        for (u32 kind : c.m_Kinds)
            EXPECT_TRUE(node->IsKindOf(kind)) << std::hex << kind;
        for (u32 kind : c.m_NotKinds)
            EXPECT_FALSE(node->IsKindOf(kind)) << std::hex << kind;
        if (!c.m_Members.empty())
        {
            // ASSERT ends this case before GetMemberId is indexed past the real count.
            ASSERT_EQ(node->GetMemberCount(), c.m_Members.size());
            for (u32 i = 0; i < c.m_Members.size(); ++i)
                EXPECT_EQ(node->GetMemberId(i), c.m_Members[i]) << i;
        }
        if (!c.m_Chunks.empty())
        {
            ASSERT_EQ(node->GetChunkCount(), c.m_Chunks.size());
            for (u32 i = 0; i < c.m_Chunks.size(); ++i)
            {
                EXPECT_EQ(node->GetChunkId(i), c.m_Chunks[i]) << i;
                // The first chunk has flags 1 and every later one 3; for CGamePlayer the nod chunk
                // gives 1 and the game-node chunk gives 3.
                EXPECT_EQ(node->GetChunkFlags(c.m_Chunks[i]), i == 0 ? 1u : 3u) << i;
            }
            // An id the class does not archive answers 0xFACADE01 rather than any flag value.
            EXPECT_EQ(node->GetChunkFlags(0x03FFF000), 0xFACADE01u);
        }
    }
}

// Member records: field names m_ + member name (the holder's Player is
// m_GamePlayer), labels and rights.
TEST_F(GameEngine, MemberRecords)
{
    struct SMember
    {
        u32 m_Id;
        const char* m_Name;
        const char* m_Field;
        const char* m_Label;
        bool m_Writable;
    };
    // Field names are m_ plus the member name, except that the UI player's Player lives in
    // m_GamePlayer. Labels match the names except CameraLinks, labelled Links.
    const SMember members[] = {
        {0x03008000, "Game", "m_Game", "Game", false},
        {0x03002000, "Control", "m_Control", "Control", true},
        {0x03002001, "Mobil", "m_Mobil", "Mobil", false},
        {0x03002002, "UI", "m_UI", "UI", false},
        {0x03002003, "Name", "m_Name", "Name", true},
        {0x03003000, "Camera", "m_Camera", "Camera", true},
        {0x03003001, "CameraLinks", "m_CameraLinks", "Links", true},
        {0x03003002, "GamePlayer", "m_GamePlayer", "GamePlayer", true},
        {0x03013000, "Keyboard", "m_Keyboard", "Keyboard", false},
        {0x03012000, "Bidon", "m_Bidon", "Bidon", true},
        {0x03036000, "Player", "m_GamePlayer", "Player", true},
        {0x03007000, "Mobil", "m_Mobil", "Mobil", true},
    };
    for (const SMember& m : members)
    {
        // The record is found from the member id alone, with no instance.
        const CMwMemberInfo* info = CMwMemberInfo::FromMemberId(m.m_Id);
        ASSERT_NE(info, nullptr) << std::hex << m.m_Id;
        EXPECT_STREQ(info->m_Name, m.m_Name);
        EXPECT_STREQ(info->m_FieldName, m.m_Field);
        EXPECT_STREQ(info->m_Label, m.m_Label);
        // Every listed member is readable; only the Write bit varies, following the last column of
        // the table.
        EXPECT_NE(info->m_Flags & MwAccess_Read, 0u) << m.m_Name;
        EXPECT_EQ((info->m_Flags & MwAccess_Write) != 0, m.m_Writable) << m.m_Name;
    }
}
