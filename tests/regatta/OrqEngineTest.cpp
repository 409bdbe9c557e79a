// The game's engine: its create-by-class-id table.
#include "regatta/OrqEngine.h"

#include "foundation/nod/MwClassInfo.h"
#include "regatta/OrqChallenge.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqMenuChat.h"
#include "regatta/OrqUIBase.h"
#include "regatta/OrqUIButton.h"

#include "RegattaTestUtil.h"
#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The rows whose class is linked into this program, with the class id the
// node made answers.
struct SLinkedRow
{
    u32 m_Id;
    u32 m_AnsweredId;
};
constexpr SLinkedRow s_LinkedRows[] = {
    {0x21001000, 0x21001000}, // CSalvorin
    {0x21002000, 0x21002000}, // COrqRegatta
    {0x21003000, 0x21003000}, // COrqPlayer
    {0x21004000, 0x21004000}, // COrqControlPlayer
    {0x21005000, 0x21005000}, // COrqCourseComponent
    {0x2101C000, 0x2101C000}, // COrqUIBase
    {0x2101C100, 0x2101C000}, // the button: no record of its own
    {0x2101D000, 0x2101D000}, // COrqMenuList3d
    {0x2101E000, 0x2101E000}, // COrqUIEdit
    {0x2101F000, 0x2101F000}, // CControlLayer3DList
    {0x21020000, 0x21020000}, // COrqIAFR
    {0x21021000, 0x21021000}, // COrqIAMR
    {0x21023000, 0x21023000}, // COrqISAFRuleEngine
    {0x21028000, 0x21028000}, // COrqMenuEnum
    {0x2102A000, 0x2102A000}, // COrqPlayerInfo
    {0x2102B000, 0x2102B000}, // COrqMenuPlayerInfos
    {0x2102C000, 0x2102C000}, // COrqMenuSinglePlayerInfos
    {0x2102E000, 0x2102E000}, // COrqMenuFlagList
    {0x21030000, 0x21030000}, // COrqMenuShow
    {0x21031000, 0x21031000}, // COrqMenuKeyBinding
    {COrqMenuChat::ClassId, COrqMenuChat::ClassId},
    {0x21024000, 0x21024000}, // COrqMenuPlayerList
    {0x21025000, 0x21025000}, // COrqMenuServerList
};
} // namespace

class OrqEngineTest : public SalvorinGameFixture
{
protected:
    OrqEngineTest() { CMwClassInfo::InitAll(); }

    CTempConfigFolder m_ConfigFolder;
    COrqEngine m_OrqEngine;
};

TEST_F(OrqEngineTest, TheTableHoldsItsIdsInOrder)
{
    const u32 ids[COrqEngine::FactoryCount] = {
        0x21001000, 0x21002000, 0x21003000, 0x21004000, 0x21005000, 0x2101C000, 0x2101C100, 0x2101D000,
        0x2101E000, 0x2101F000, 0x21020000, 0x21021000, 0x21023000, 0x21024000, 0x21025000, 0x21026000,
        0x21028000, 0x2102A000, 0x2102B000, 0x2102C000, 0x2102E000, 0x21030000, 0x21031000};
    const SMwFactoryEntry* table = COrqEngine::GetFactoryTable();
    for (u32 i = 0; i < COrqEngine::FactoryCount; ++i)
        EXPECT_EQ(table[i].m_ClassId, ids[i]) << i;
}

// Every row of the table serves a class linked into this program: each makes
// its node, and the ids beside a row (one below, one above, half a class
// step above) make none, so the search answers exact ids only.
TEST_F(OrqEngineTest, EveryRowMakesItsClassAndTheIdsBesideItNone)
{
    std::set<u32> linked;
    for (const SLinkedRow& row : s_LinkedRows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.m_Id);
        linked.insert(row.m_Id);
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        CMwNodRef<CMwNod> made = m_OrqEngine.CreateNodByClassId(row.m_Id, &out);
        ASSERT_TRUE(made);
        EXPECT_EQ(out, made.Get());
        EXPECT_EQ(made->GetClassId(), row.m_AnsweredId);
        EXPECT_EQ(made->GetRefCount(), 1u) << "only the test's reference";
    }
    const SMwFactoryEntry* table = COrqEngine::GetFactoryTable();
    std::set<u32> rows;
    for (u32 i = 0; i < COrqEngine::FactoryCount; ++i)
        rows.insert(table[i].m_ClassId);
    EXPECT_EQ(rows, linked) << "the table's rows are the linked rows";
    for (u32 id : rows)
        for (u32 beside : {id - 1, id + 1, id + 0x800})
        {
            ASSERT_EQ(rows.count(beside), 0u) << std::hex << beside;
            CMwNod* out = reinterpret_cast<CMwNod*>(1);
            EXPECT_EQ(m_OrqEngine.CreateNodByClassId(beside, &out), nullptr) << std::hex << beside;
            EXPECT_EQ(out, nullptr);
        }
    EXPECT_EQ(m_OrqEngine.GetInstanceListsAllocated(), 0u) << "nothing is stored";
}

TEST_F(OrqEngineTest, IdsOutsideTheTableMakeNone)
{
    // Registered classes of the module made only from their records or by
    // code, ids of other engines, an id next to a row.
    const u32 foreign[] = {COrqChallenge::ClassId,
                           COrqConfig::ClassId,
                           0x21006000,
                           0x21012000,
                           0x2101B000,
                           0x21007000,
                           0x03005000,
                           0x2101C001,
                           0x21FFF000,
                           0};
    for (u32 id : foreign)
    {
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        EXPECT_EQ(m_OrqEngine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr);
    }
    // The challenge's class record still makes one.
    const CMwClassInfo* challenge = CMwClassInfo::FromClassId(COrqChallenge::ClassId);
    ASSERT_NE(challenge, nullptr);
    ASSERT_NE(challenge->GetFactory(), nullptr);
    CMwNodRef<CMwNod> made = challenge->GetFactory()();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(COrqChallenge::ClassId));
    // Records without a factory: made only by code.
    for (u32 id : {0x21006000u, 0x21012000u, 0x2101B000u})
    {
        const CMwClassInfo* info = CMwClassInfo::FromClassId(id);
        ASSERT_NE(info, nullptr) << std::hex << id;
        EXPECT_EQ(info->GetFactory(), nullptr) << std::hex << id;
    }
}

TEST_F(OrqEngineTest, TheRulesEngineAndTheButtonAreBare)
{
    CMwNodRef<CMwNod> made = m_OrqEngine.CreateNodByClassId(COrqISAFRuleEngine::ClassId, nullptr);
    auto* rules = dynamic_cast<COrqISAFRuleEngine*>(made.Get());
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetReferee(), nullptr);
    // No parameter defaults: the archive chunk gives them.
    EXPECT_EQ(rules->m_TimeCollisionMAEPenalite, 0.0f);
    EXPECT_EQ(rules->m_AnglePourTestCollisionMAE, 0.0f);
    EXPECT_EQ(rules->m_Dist184Penalite, 0.0f);
    EXPECT_EQ(rules->m_PavillonI, 0u);

    CMwNodRef<CMwNod> button = m_OrqEngine.CreateNodByClassId(COrqUIButton::EngineClassId, nullptr);
    auto* ui = dynamic_cast<COrqUIButton*>(button.Get());
    ASSERT_NE(ui, nullptr);
    EXPECT_STREQ(ui->GetElementName().GetText(), "");
    EXPECT_FALSE(ui->IsByName());
}
