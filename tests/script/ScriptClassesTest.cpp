// The script classes are registered under their class ids with the right
// names and parents; the concrete ones create empty nodes, the three bases
// create nothing.
#include "foundation/cmd/MwCmd.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdScriptClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{

// One row of the expected class table: the class id, the name the registry must report for it, the
// name of its registered parent and whether a factory is expected. Only three rows have
// m_HasFactory false (CMwCmdInst, CMwCmdExp, CMwCmdScript), and for those NewNodFromClassId must
// return null.
struct SScriptClass
{
    const char* m_Name;
    u32 m_ClassId;
    const char* m_ParentName;
    bool m_HasFactory;
};

// Class ids and parents of the script language's class table, by id.
const SScriptClass g_ScriptClasses[] = {
    {"CMwCmdExpStringConcat", 0x00105100, "CMwCmdExpString", true},
    {"CMwCmdBlock", 0x01030000, "CMwCmdScript", true},
    {"CMwCmdInst", 0x01031000, "CMwCmdScript", false},
    {"CMwCmdAffectIdent", 0x01032000, "CMwCmdInst", true},
    {"CMwCmdAffectParam", 0x01033000, "CMwCmdInst", true},
    {"CMwCmdCall", 0x01034000, "CMwCmdInst", true},
    {"CMwCmdFor", 0x01035000, "CMwCmdInst", true},
    {"CMwCmdIf", 0x01036000, "CMwCmdInst", true},
    {"CMwCmdWhile", 0x01037000, "CMwCmdInst", true},
    {"CMwCmdExp", 0x01038000, "CMwCmdScript", false},
    {"CMwCmdExpAdd", 0x01039000, "CMwCmdExpNumBin", true},
    {"CMwCmdExpAnd", 0x0103A000, "CMwCmdExpBool", true},
    {"CMwCmdExpBool", 0x0103B000, "CMwCmdExp", true},
    {"CMwCmdExpBoolIdent", 0x0103C000, "CMwCmdExpBool", true},
    {"CMwCmdExpBoolParam", 0x0103D000, "CMwCmdExpBool", true},
    {"CMwCmdExpDiff", 0x0103E000, "CMwCmdExpBool", true},
    {"CMwCmdExpDiv", 0x0103F000, "CMwCmdExpNumBin", true},
    {"CMwCmdExpEgal", 0x01040000, "CMwCmdExpBool", true},
    {"CMwCmdExpInf", 0x01041000, "CMwCmdExpBoolBin", true},
    {"CMwCmdExpInfEgal", 0x01042000, "CMwCmdExpBoolBin", true},
    {"CMwCmdExpMult", 0x01043000, "CMwCmdExpNumBin", true},
    {"CMwCmdExpNeg", 0x01044000, "CMwCmdExpNum", true},
    {"CMwCmdExpNot", 0x01045000, "CMwCmdExpBool", true},
    {"CMwCmdExpNum", 0x01046000, "CMwCmdExp", true},
    {"CMwCmdExpNumIdent", 0x01047000, "CMwCmdExpNum", true},
    {"CMwCmdExpNumParam", 0x01048000, "CMwCmdExpNum", true},
    {"CMwCmdExpOr", 0x01049000, "CMwCmdExpBool", true},
    {"CMwCmdExpPower", 0x0104A000, "CMwCmdExpNumBin", true},
    {"CMwCmdExpSub", 0x0104B000, "CMwCmdExpNumBin", true},
    {"CMwCmdExpSup", 0x0104C000, "CMwCmdExpBoolBin", true},
    {"CMwCmdExpSupEgal", 0x0104D000, "CMwCmdExpBoolBin", true},
    {"CMwCmdExpString", 0x0104E000, "CMwCmdExp", true},
    {"CMwCmdExpStringIdent", 0x0104F000, "CMwCmdExpString", true},
    {"CMwCmdExpStringParam", 0x01050000, "CMwCmdExpString", true},
    {"CMwCmdScript", 0x01052000, "CMwCmd", false},
    {"CMwCmdExpNumBin", 0x01053000, "CMwCmdExpNum", true},
    {"CMwCmdExpBoolBin", 0x01054000, "CMwCmdExpBool", true},
    {"CMwCmdExpNumFunction", 0x01055000, "CMwCmdExpNum", true},
    {"CMwCmdExpClass", 0x01056000, "CMwCmdExp", true},
    {"CMwCmdExpClassIdent", 0x01057000, "CMwCmdExpClass", true},
    {"CMwCmdExpClassParam", 0x01058000, "CMwCmdExpClass", true},
    {"CMwCmdExpEnum", 0x01059000, "CMwCmdExp", true},
    {"CMwCmdExpEnumParam", 0x0105A000, "CMwCmdExpEnum", true},
    {"CMwCmdSwitch", 0x0105B000, "CMwCmdInst", true},
    {"CMwCmdExpVec2", 0x0105C000, "CMwCmdExp", true},
    {"CMwCmdExpVec2Ident", 0x0105D000, "CMwCmdExpVec2", true},
    {"CMwCmdExpVec2Param", 0x0105E000, "CMwCmdExpVec2", true},
    {"CMwCmdExpVec3", 0x0105F000, "CMwCmdExp", true},
    {"CMwCmdExpVec3Ident", 0x01060000, "CMwCmdExpVec3", true},
    {"CMwCmdExpVec3Param", 0x01061000, "CMwCmdExpVec3", true},
    {"CMwCmdExpIso4", 0x01062000, "CMwCmdExp", true},
    {"CMwCmdExpIso4Ident", 0x01063000, "CMwCmdExpIso4", true},
    {"CMwCmdExpIso4Param", 0x01064000, "CMwCmdExpIso4", true},
    {"CMwCmdBlockCast", 0x01065000, "CMwCmdBlock", true},
    {"CMwCmdSwitchType", 0x01066000, "CMwCmdInst", true},
    {"CMwCmdBlockMain", 0x01067000, "CMwCmdBlock", true},
    {"CMwCmdScriptVar", 0x01068000, "CMwNod", true},
    {"CMwCmdScriptVarBool", 0x01069000, "CMwCmdScriptVar", true},
    {"CMwCmdScriptVarClass", 0x0106A000, "CMwCmdScriptVar", true},
    {"CMwCmdScriptVarFloat", 0x0106B000, "CMwCmdScriptVar", true},
    {"CMwCmdScriptVarInt", 0x0106C000, "CMwCmdScriptVar", true},
    {"CMwCmdScriptVarIso4", 0x0106D000, "CMwCmdScriptVar", true},
    {"CMwCmdScriptVarString", 0x0106E000, "CMwCmdScriptVar", true},
    {"CMwCmdScriptVarVec2", 0x0106F000, "CMwCmdScriptVar", true},
    {"CMwCmdScriptVarVec3", 0x01070000, "CMwCmdScriptVar", true},
    {"CMwCmdAffectIdentBool", 0x01071000, "CMwCmdAffectIdent", true},
    {"CMwCmdAffectIdentClass", 0x01072000, "CMwCmdAffectIdent", true},
    {"CMwCmdAffectIdentIso4", 0x01073000, "CMwCmdAffectIdent", true},
    {"CMwCmdAffectIdentNum", 0x01074000, "CMwCmdAffectIdent", true},
    {"CMwCmdAffectIdentString", 0x01075000, "CMwCmdAffectIdent", true},
    {"CMwCmdAffectIdentVec2", 0x01076000, "CMwCmdAffectIdent", true},
    {"CMwCmdAffectIdentVec3", 0x01077000, "CMwCmdAffectIdent", true},
    {"CMwCmdAffectParamBool", 0x01078000, "CMwCmdAffectParam", true},
    {"CMwCmdAffectParamClass", 0x01079000, "CMwCmdAffectParam", true},
    {"CMwCmdAffectParamEnum", 0x0107A000, "CMwCmdAffectParam", true},
    {"CMwCmdAffectParamIso4", 0x0107B000, "CMwCmdAffectParam", true},
    {"CMwCmdAffectParamNum", 0x0107C000, "CMwCmdAffectParam", true},
    {"CMwCmdAffectParamString", 0x0107D000, "CMwCmdAffectParam", true},
    {"CMwCmdAffectParamVec2", 0x0107E000, "CMwCmdAffectParam", true},
    {"CMwCmdAffectParamVec3", 0x0107F000, "CMwCmdAffectParam", true},
    {"CBlockVariable", 0x01080000, "CMwNod", true},
    {"CMwCmdSleep", 0x01082000, "CMwCmdInst", true},
    {"CMwCmdWait", 0x01083000, "CMwCmdInst", true},
    {"CMwCmdLog", 0x01084000, "CMwCmdInst", true},
    {"CMwCmdExpVec2Add", 0x01085000, "CMwCmdExpVec2", true},
    {"CMwCmdExpVec2Sub", 0x01086000, "CMwCmdExpVec2", true},
    {"CMwCmdExpVec2Neg", 0x01087000, "CMwCmdExpVec2", true},
    {"CMwCmdExpVec2Mult", 0x01088000, "CMwCmdExpVec2", true},
    {"CMwCmdExpVec3Add", 0x01089000, "CMwCmdExpVec3", true},
    {"CMwCmdExpVec3Sub", 0x0108A000, "CMwCmdExpVec3", true},
    {"CMwCmdExpVec3Neg", 0x0108B000, "CMwCmdExpVec3", true},
    {"CMwCmdExpVec3Mult", 0x0108C000, "CMwCmdExpVec3", true},
    {"CMwCmdExpVec3MultIso", 0x0108D000, "CMwCmdExpVec3", true},
    {"CMwCmdExpVec3Product", 0x0108E000, "CMwCmdExpVec3", true},
    {"CMwCmdExpIso4Mult", 0x0108F000, "CMwCmdExpIso4", true},
    {"CMwCmdExpIso4Inverse", 0x01090000, "CMwCmdExpIso4", true},
    {"CMwCmdExpNumDotProduct2", 0x01091000, "CMwCmdExpNum", true},
    {"CMwCmdExpNumDotProduct3", 0x01092000, "CMwCmdExpNum", true},
    {"CMwCmdReturn", 0x01094000, "CMwCmdInst", true},
    {"CMwCmdBreak", 0x01095000, "CMwCmdInst", true},
    {"CMwCmdContinue", 0x01096000, "CMwCmdInst", true},
    {"CMwCmdProc", 0x01097000, "CMwCmdInst", true},
    {"CMwCmdBlockProcedure", 0x01098000, "CMwCmdBlock", true},
    {"CMwCmdBlockFunction", 0x01099000, "CMwCmdBlockProcedure", true},
    {"CMwCmdExpBoolFunction", 0x0109A000, "CMwCmdExpBool", true},
    {"CMwCmdExpClassFunction", 0x0109B000, "CMwCmdExpClass", true},
    {"CMwCmdExpIso4Function", 0x0109C000, "CMwCmdExpIso4", true},
    {"CMwCmdExpStringFunction", 0x0109D000, "CMwCmdExpString", true},
    {"CMwCmdExpVec2Function", 0x0109E000, "CMwCmdExpVec2", true},
    {"CMwCmdExpVec3Function", 0x0109F000, "CMwCmdExpVec3", true},
    {"CMwCmdArrayAdd", 0x010A0000, "CMwCmdInst", true},
    {"CMwCmdArrayRemove", 0x010A1000, "CMwCmdInst", true},
    {"CMwCmdExpClassThis", 0x010A2000, "CMwCmdExpClass", true},
    {"CMwCmdExpStringTrunc", 0x010A3000, "CMwCmdExpString", true},
    {"CMwCmdExpEnumIdent", 0x010A4000, "CMwCmdExpEnum", true},
    {"CMwCmdAffectIdentEnum", 0x010A5000, "CMwCmdAffectIdent", true},
    {"CMwCmdScriptVarEnum", 0x010A6000, "CMwCmdScriptVar", true},
    {"CMwCmdExpStringUpDownCase", 0x010A7000, "CMwCmdExpString", true},
    {"CMwCmdExpNumCastedEnum", 0x010A8000, "CMwCmdExpNum", true},
    {"CMwCmdExpEnumCastedNum", 0x010A9000, "CMwCmdExpEnum", true},
};

// Members each class declares itself.
u32 OwnMemberCount(u32 classId)
{
    // Gives the number of members a class declares itself, not counting inherited ones, which is
    // what the class info's GetMemberCount is compared against. Any id not listed falls to the
    // default of 0. So a class that starts declaring members must be listed here, or
    // EveryClassIdResolvesToItsNameAndParent fails on it. Several ids return the same count from
    // separate groups; the order of the cases has no effect.
    switch (classId)
    {
    case 0x01053000: // CMwCmdExpNumBin: Value1, Value2
    case 0x01054000: // CMwCmdExpBoolBin
    case 0x01040000: // CMwCmdExpEgal
    case 0x0103E000: // CMwCmdExpDiff
    case 0x0103A000: // CMwCmdExpAnd
    case 0x01049000: // CMwCmdExpOr
        return 2;
    case 0x01044000: // CMwCmdExpNeg: Value
    case 0x01045000: // CMwCmdExpNot: Value
    case 0x01084000: // CMwCmdLog: Text
    case 0x01082000: // CMwCmdSleep: Time
    case 0x01083000: // CMwCmdWait: Condition
    case 0x01032000: // CMwCmdAffectIdent: Value
        return 1;
    case 0x01052000: // CMwCmdScript: Run
    case 0x0103B000: // CMwCmdExpBool: Bool
    case 0x01046000: // CMwCmdExpNum: Type
    case 0x0104E000: // CMwCmdExpString: String
        return 1;
    case 0x0105C000: // CMwCmdExpVec2: Exp1, Exp2
    case 0x01030000: // CMwCmdBlock: Cmds, IsSleeping
        return 2;
    case 0x0105F000: // CMwCmdExpVec3
    case 0x01067000: // CMwCmdBlockMain: Variables, Execute, Methods
        return 3;
    case 0x01037000: // CMwCmdWhile: Condition, Block
    case 0x01066000: // CMwCmdSwitchType: CaseArray, DefaultBlock
        return 2;
    case 0x01036000: // CMwCmdIf: Condition, IfBlock, ElseBlock
    case 0x0105B000: // CMwCmdSwitch: EnumParam, CaseArray, DefaultBlock
        return 3;
    case 0x01035000: // CMwCmdFor: VariableName, Min, Max, Block
        return 4;
    // The nine variable-wrapper ids below (Bool through Vec3, plus Enum at 0x010A6000) each
    // declare one member.
    case 0x01069000: // the extern variable nodes: their typed member
    case 0x0106A000:
    case 0x0106B000:
    case 0x0106C000:
    case 0x0106D000:
    case 0x0106E000:
    case 0x0106F000:
    case 0x01070000:
    case 0x010A6000:
        return 1;
    // For example, CMwCmdExpBoolIdent (0x0103C000) lands here, which agrees with its member list
    // in MemberListsRunDownTheChain being the same as CMwCmdExpBool's.
    default:
        return 0;
    }
}

// Each test runs CMwClassInfo::InitAll before its body, and every lookup in these tests depends on
// that having happened.
class ScriptClassesTest : public ::testing::Test
{
protected:
    void SetUp() override { CMwClassInfo::InitAll(); }
};

// Walks every row of g_ScriptClasses and checks the registry entry for its id against the row.
TEST_F(ScriptClassesTest, EveryClassIdResolvesToItsNameAndParent)
{
    std::set<u32> ids;
    for (const SScriptClass& c : g_ScriptClasses)
    {
        SCOPED_TRACE(c.m_Name);
        // std::set::insert returns false in .second when the id was already seen, so a row pasted
        // with a repeated id is reported here.
        EXPECT_TRUE(ids.insert(c.m_ClassId).second) << "duplicate id in the table";
        const CMwClassInfo* info = CMwClassInfo::FromClassId(c.m_ClassId);
        // This is an ASSERT rather than an EXPECT because every following line dereferences info;
        // an unknown id ends the test at the first such row.
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->GetName(), c.m_Name);
        EXPECT_EQ(info->GetClassId(), c.m_ClassId);
        // Every row, including CBlockVariable and CMwCmdScriptVar whose parent is CMwNod, must
        // have a parent before its name is read.
        ASSERT_NE(info->GetParent(), nullptr);
        EXPECT_STREQ(info->GetParent()->GetName(), c.m_ParentName);
        EXPECT_EQ(info->GetFactory() != nullptr, c.m_HasFactory);
        // The class info counts only the class's own members. CMwCmdBlockMain, for example, must
        // report 3 here, while its node enumeration in the next test lists 7 ids.
        EXPECT_EQ(info->GetMemberCount(), OwnMemberCount(c.m_ClassId));
    }
}

// The member enumeration of a node: IdName, Run, then the members of each
// class down the chain in index order.
TEST_F(ScriptClassesTest, MemberListsRunDownTheChain)
{
    // One class to instantiate, together with the full list of member ids its node must enumerate,
    // inherited ones first.
    struct SCase
    {
        u32 m_ClassId;
        std::vector<u32> m_Members;
    };
    // Every list begins with 0x01001000 and 0x01052000. After those, each class on the chain adds
    // ids counted up from its own class id. CMwCmdExpVec3 (0x0105F000) adds 0x0105F000 to
    // 0x0105F002, which matches its count of 3 in OwnMemberCount. CMwCmdExpClass and CMwCmdExpIso4
    // declare none, so only the two common ids appear for them.
    const SCase cases[] = {
        {0x0103B000, {0x01001000, 0x01052000, 0x0103B000}},
        {0x0103C000, {0x01001000, 0x01052000, 0x0103B000}}, // the identifier adds none
        {0x01046000, {0x01001000, 0x01052000, 0x01046000}},
        {0x0104E000, {0x01001000, 0x01052000, 0x0104E000}},
        {0x0105C000, {0x01001000, 0x01052000, 0x0105C000, 0x0105C001}},
        {0x0105F000, {0x01001000, 0x01052000, 0x0105F000, 0x0105F001, 0x0105F002}},
        {0x01056000, {0x01001000, 0x01052000}},
        {0x01062000, {0x01001000, 0x01052000}},
        {0x01036000, {0x01001000, 0x01052000, 0x01036000, 0x01036001, 0x01036002}},
        {0x01030000, {0x01001000, 0x01052000, 0x01030000, 0x01030001}},
        {0x01067000, {0x01001000, 0x01052000, 0x01030000, 0x01030001, 0x01067000, 0x01067001, 0x01067002}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_ClassId);
        // CMwNodRef holds the new node and drops it at the end of each iteration. ASSERT_TRUE
        // fails if the class has no factory.
        CMwNodRef<CMwNod> nod(NewNodFromClassId(c.m_ClassId));
        ASSERT_TRUE(nod);
        std::vector<u32> members;
        // The node's member count covers the whole chain, unlike the class info's count checked in
        // the previous test.
        for (u32 i = 0; i < nod->GetMemberCount(); ++i)
            members.push_back(nod->GetMemberId(i));
        EXPECT_EQ(members, c.m_Members);
    }
    // Run is an action with access flags 0x2; IsSleeping goes through the node (0x33).
    EXPECT_EQ(CMwMemberInfo::FromMemberId(0x01052000)->m_Flags, 0x2u);
    EXPECT_EQ(CMwMemberInfo::FromMemberId(0x01030001)->m_Flags, 0x33u);
    // This is the second member CMwCmdBlockMain declares (listed after 0x01067000 in the expected
    // list above).
    EXPECT_EQ(CMwMemberInfo::FromMemberId(0x01067001)->m_Flags, 0x22u);
}

// For each row: a class with no factory yields null, and a class with one yields an unowned node
// of exactly that class.
TEST_F(ScriptClassesTest, FactoriesMakeEmptyNodesOfTheirClassAndBasesMakeNothing)
{
    for (const SScriptClass& c : g_ScriptClasses)
    {
        SCOPED_TRACE(c.m_Name);
        // This is a raw pointer rather than a CMwNodRef. The loop disposes of the node itself
        // through the AddRef and Release at the bottom, and the null case skips that step.
        CMwNod* nod = NewNodFromClassId(c.m_ClassId);
        if (!c.m_HasFactory)
        {
            EXPECT_EQ(nod, nullptr);
            continue;
        }
        ASSERT_NE(nod, nullptr);
        // The factory hands out nodes with a count of 0, so the first AddRef is what takes
        // ownership.
        EXPECT_EQ(nod->GetRefCount(), 0u);
        EXPECT_EQ(nod->GetClassId(), c.m_ClassId);
        EXPECT_STREQ(nod->GetClassInfo()->GetName(), c.m_Name);
        // The kind test must reach the parent named in the registry, and from there CMwNod.
        EXPECT_TRUE(nod->IsKindOf(CMwClassInfo::FromClassId(c.m_ClassId)->GetParent()->GetClassId()));
        EXPECT_TRUE(nod->IsKindOf(CMwNod::ClassId));
        // Every script class but the variable slot and the variable wrappers is a command.
        const bool notCommand = std::strcmp(c.m_Name, "CBlockVariable") == 0 ||
                                std::strncmp(c.m_Name, "CMwCmdScriptVar", 15) == 0;
        // The 15-character prefix compare matches CMwCmdScriptVar and every CMwCmdScriptVar* row.
        // Together with CBlockVariable, these have CMwNod as parent. Every other row reaches
        // CMwCmdScript and CMwCmd through the table's parents.
        EXPECT_EQ(nod->IsKindOf(CMwCmdScript::ClassId), !notCommand);
        EXPECT_EQ(nod->IsKindOf(CMwCmd::ClassId), !notCommand);
        nod->AddRef();
        // One AddRef followed by Release brings the count back to 0, which is how each node made
        // in this loop is disposed of.
        EXPECT_EQ(nod->Release(), 0u);
    }
}

// Builds nodes on the stack, with no factory or reference counting, and checks that IsKindOf
// answers for every ancestor and for nothing off the chain.
TEST_F(ScriptClassesTest, KindTestsFollowTheWholeChain)
{
    // By the table, CMwCmdExpInfEgal's chain is CMwCmdExpBoolBin, then CMwCmdExpBool, then
    // CMwCmdExp. Its siblings under CMwCmdScript (statements) and under CMwCmdExp (numbers) must
    // not match.
    CMwCmdExpInfEgal infEgal;
    EXPECT_TRUE(infEgal.IsKindOf(0x01054000));  // CMwCmdExpBoolBin
    EXPECT_TRUE(infEgal.IsKindOf(0x0103B000));  // CMwCmdExpBool
    EXPECT_TRUE(infEgal.IsKindOf(0x01038000));  // CMwCmdExp
    EXPECT_FALSE(infEgal.IsKindOf(0x01031000)); // not a statement
    EXPECT_FALSE(infEgal.IsKindOf(0x01046000)); // not a number

    // CMwCmdBlock's parent is CMwCmdScript directly, so a function block is not a statement
    // (0x01031000), even though blocks hold statements.
    CMwCmdBlockFunction function;
    EXPECT_TRUE(function.IsKindOf(0x01098000)); // CMwCmdBlockProcedure
    EXPECT_TRUE(function.IsKindOf(0x01030000)); // CMwCmdBlock
    EXPECT_FALSE(function.IsKindOf(0x01031000));

    // Concat's id lies outside the 0x01xxx000 range used by the other rows. IsKindOf matches exact
    // ids on the chain, so the neighbouring 0x00105000 must not match it.
    CMwCmdExpStringConcat concat;
    EXPECT_EQ(concat.GetClassId(), 0x00105100u);
    EXPECT_TRUE(concat.IsKindOf(0x0104E000)); // CMwCmdExpString
    EXPECT_FALSE(concat.IsKindOf(0x00105000));
}

TEST_F(ScriptClassesTest, ConcatIsFiledUnderEngineByteZero)
{
    // The id 0x00105100 has a top byte of 0, hence engine table 0. The next three hex digits,
    // 0x105, give the slot checked below.
    const CMwEngineClassTable* table = GetEngineClassTable(0);
    ASSERT_NE(table, nullptr);
    // This check keeps the index 0x105 below inside m_Classes before it is used.
    ASSERT_GT(table->m_Classes.GetCount(), 0x105u);
    ASSERT_NE(table->m_Classes[0x105], nullptr);
    EXPECT_STREQ(table->m_Classes[0x105]->GetName(), "CMwCmdExpStringConcat");
}

// The foundation engine serves the script classes through their records.
TEST_F(ScriptClassesTest, FoundationEngineMakesTheScriptClasses)
{
    // The foundation engine's factory table lists classes by record. Only entries whose id the
    // global registry knows are created, so entries for unregistered classes are skipped, not
    // failed.
    CMwFoundationEngine engine;
    u32 made = 0;
    for (u32 i = 0; i < CMwFoundationEngine::GetFactoryCount(); ++i)
    {
        const CMwFoundationEngine::SFactoryEntry& entry = CMwFoundationEngine::GetFactoryTable()[i];
        if (!CMwClassRegistry::Global().Find(entry.m_ClassId))
            continue;
        // CreateNodByClassId is given nullptr as its second argument, and the created node must
        // carry exactly the entry's id.
        CMwNodRef<CMwNod> nod(engine.CreateNodByClassId(entry.m_ClassId, nullptr));
        ASSERT_TRUE(nod) << entry.m_Name;
        EXPECT_EQ(nod->GetClassId(), entry.m_ClassId) << entry.m_Name;
        ++made;
    }
    // This is a lower bound on how many registered records were made, not an exact count.
    EXPECT_GE(made, 141u);
}

// CMwCmd itself is registered with CMwNod as its parent. Unlike the three script bases, it has a
// factory that makes a bare node.
TEST_F(ScriptClassesTest, CommandBaseIsRegisteredBare)
{
    const CMwClassInfo* info = CMwClassInfo::FromClassId(CMwCmd::ClassId);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "CMwCmd");
    ASSERT_NE(info->GetParent(), nullptr);
    EXPECT_EQ(info->GetParent()->GetClassId(), CMwNod::ClassId);

    CMwNod* cmd = NewNodFromClassId(CMwCmd::ClassId);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->GetClassId(), CMwCmd::ClassId);
    EXPECT_EQ(cmd->GetRefCount(), 0u);
    // AddRef then Release returns the unowned node's count to 0, disposing of it.
    cmd->AddRef();
    cmd->Release();
}

} // namespace
