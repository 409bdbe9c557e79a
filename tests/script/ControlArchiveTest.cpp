// The archive form of the control statements and the extern variable nodes:
// round trips in release format (binary and text), the reads that fail, and
// the cycle check over the statements' blocks.
#include "ScriptTestUtil.h"
#include "foundation/nod/MwNodReals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Returns a new block holding the given statements in the order listed.
CMwCmdBlock* BlockOf(std::initializer_list<CMwCmdScript*> statements)
{
    CMwCmdBlock* block = new CMwCmdBlock;
    for (CMwCmdScript* statement : statements)
        block->AddCmd(statement);
    return block;
}

// A boolean read of the named variable, used as the If and While condition.
CMwCmdExpBoolIdent* BoolOf(const char* name)
{
    CMwCmdExpBoolIdent* ident = new CMwCmdExpBoolIdent;
    ident->m_Access.m_Name.Set(name);
    return ident;
}

// Three parallel tables, one entry per extern variable: its name, its declared type and the
// wrapper class that exposes it. Their orders must match index by index.
const char* const s_VariableNames[] = {"vb", "vc", "vf", "vi", "vm", "vs", "v2", "v3", "ve"};
const u32 s_VariableTypes[] = {BlockVariable_Bool,    BlockVariable_Class, BlockVariable_Real,
                               BlockVariable_Integer, BlockVariable_Iso4,  BlockVariable_String,
                               BlockVariable_Vec2,    BlockVariable_Vec3,  BlockVariable_Enum};
const u32 s_WrapperIds[] = {
    CMwCmdScriptVarBool::ClassId, CMwCmdScriptVarClass::ClassId, CMwCmdScriptVarFloat::ClassId,
    CMwCmdScriptVarInt::ClassId,  CMwCmdScriptVarIso4::ClassId,  CMwCmdScriptVarString::ClassId,
    CMwCmdScriptVarVec2::ClassId, CMwCmdScriptVarVec3::ClassId,  CMwCmdScriptVarEnum::ClassId};

// main {
//   for i = 1..3 { if (b) continue; else break; }
//   while (b) break;
//   switchtype (n) { CMwCmdExpNum: cast block { return 2 } ; CMwCmdExpBool: null ; default { return } }
//   one initialiser and one extern variable node per type
// }
CMwNodRef<CMwCmdBlockMain> BuildControlScript()
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->m_Id = MwId::CreateFromName("Gate");
    main->DeclareVariable(CFastString("i"), BlockVariable_Integer, 0);
    main->DeclareVariable(CFastString("b"), BlockVariable_Bool, 0);
    main->DeclareVariable(CFastString("n"), BlockVariable_Class, 1);

    CMwCmdFor* loop = new CMwCmdFor;
    loop->m_VariableName.Set("i");
    loop->m_Min = NewInt(1);
    loop->m_Max = NewInt(3);
    // Continue and Break both name their loop, which counts them as dependants; the round trip
    // expects two on the For.
    CMwCmdContinue* next = new CMwCmdContinue;
    next->SetLoop(loop);
    CMwCmdBreak* stop = new CMwCmdBreak;
    stop->SetLoop(loop);
    CMwCmdIf* choice = new CMwCmdIf;
    choice->m_Condition = BoolOf("b");
    choice->m_IfBlock = BlockOf({next});
    choice->m_ElseBlock = BlockOf({stop});
    loop->SetBlock(BlockOf({choice}));
    main->AddCmd(loop);

    CMwCmdWhile* repeat = new CMwCmdWhile;
    repeat->m_Condition = BoolOf("b");
    CMwCmdBreak* leave = new CMwCmdBreak;
    leave->SetLoop(repeat);
    repeat->SetBlock(BlockOf({leave}));
    main->AddCmd(repeat);

    CMwCmdSwitchType* byClass = new CMwCmdSwitchType;
    byClass->m_VariableName.Set("n");
    byClass->m_ClassIds.Add(CMwCmdExpNum::ClassId);
    byClass->m_ClassIds.Add(CMwCmdExpBool::ClassId);
    // The case for CMwCmdExpNum is a cast block that declares its own n as a Class variable, the
    // variable named by m_CastVariableName.
    CMwCmdBlockCast* cast = new CMwCmdBlockCast;
    cast->m_CastVariableName.Set("n");
    cast->m_CastClassId = CMwCmdExpNum::ClassId;
    cast->DeclareVariable(CFastString("n"), BlockVariable_Class, 0);
    CMwCmdReturn* two = new CMwCmdReturn;
    two->m_Value = NewInt(2);
    cast->AddCmd(two);
    byClass->m_CaseArray.Add(cast);
    // A null case paired with the second class id; the read-back must keep it null.
    byClass->m_CaseArray.Add(nullptr);
    byClass->m_DefaultBlock = BlockOf({new CMwCmdReturn});
    main->AddCmd(byClass);

    // For each type: declare the variable on main, add an assignment to it, and register the
    // wrapper node tied to that assignment.
    for (u32 i = 0; i < std::size(s_VariableNames); ++i)
    {
        main->DeclareVariable(CFastString(s_VariableNames[i]), s_VariableTypes[i], 1);
        CMwCmdAffectIdent* init = new CMwCmdAffectIdent;
        init->m_Target.m_Name.Set(s_VariableNames[i]);
        main->AddCmd(init);
        main->AddExternVariable(NewNodFromClassId(s_WrapperIds[i]), init);
    }
    main->SetParentBlock(nullptr);
    return main;
}

// Records a non-fatal failure when the node is null or of another class, then casts without any
// further check.
template <class T>
T* As(CMwNod* nod)
{
    EXPECT_TRUE(nod && nod->IsKindOf(T::ClassId));
    return static_cast<T*>(nod);
}

// Each pass saves in release form, reads the script back, checks each statement, link and extern
// variable, then runs the script and saves again.
TEST(ControlArchive, ReleaseRoundTripsKeepEveryStatement)
{
    for (bool text : {false, true})
    {
        SCOPED_TRACE(text);
        CMwNodRef<CMwCmdBlockMain> source = BuildControlScript();
        const std::vector<u8> bytes = SaveScriptNod(source.Get(), true, text);
        CMwNodRef<CMwNod> read = LoadScriptNod(bytes, true, text);
        ASSERT_TRUE(read);
        CMwCmdBlockMain* main = As<CMwCmdBlockMain>(read.Get());
        // Three control statements plus one initialiser per extern variable.
        ASSERT_EQ(main->GetCmdCount(), 3u + std::size(s_VariableNames));

        CMwCmdFor* loop = As<CMwCmdFor>(main->GetCmd(0));
        EXPECT_STREQ(loop->m_VariableName.GetText(), "i");
        EXPECT_EQ(loop->m_Min->GetInteger(), 1);
        EXPECT_EQ(loop->m_Max->GetInteger(), 3);
        // The For's variable after the read is the very variable main returns for "i".
        EXPECT_EQ(loop->GetVariable(), main->LookupVariable(CFastString("i")));
        CMwCmdBlock* body = loop->GetBlock();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetOwnerLoop(), loop);
        // The For's body lacks the FramePerRun flag while the While's body has it.
        EXPECT_EQ(body->GetFlags() & CMwCmdBlock::Flag_FramePerRun, 0u);
        CMwCmdIf* choice = As<CMwCmdIf>(body->GetCmd(0));
        EXPECT_STREQ(As<CMwCmdExpBoolIdent>(choice->m_Condition.Get())->m_Access.m_Name.GetText(), "b");
        EXPECT_EQ(As<CMwCmdContinue>(choice->m_IfBlock->GetCmd(0))->GetLoop(), loop);
        EXPECT_EQ(As<CMwCmdBreak>(choice->m_ElseBlock->GetCmd(0))->GetLoop(), loop);
        // The Continue and the Break read back both point to the For and count as its dependants.
        EXPECT_EQ(loop->GetDependantCount(), 2u);

        CMwCmdWhile* repeat = As<CMwCmdWhile>(main->GetCmd(1));
        ASSERT_NE(repeat->GetBlock(), nullptr);
        EXPECT_EQ(repeat->GetBlock()->GetOwnerLoop(), repeat);
        EXPECT_NE(repeat->GetBlock()->GetFlags() & CMwCmdBlock::Flag_FramePerRun, 0u);
        EXPECT_EQ(As<CMwCmdBreak>(repeat->GetBlock()->GetCmd(0))->GetLoop(), repeat);

        CMwCmdSwitchType* byClass = As<CMwCmdSwitchType>(main->GetCmd(2));
        EXPECT_STREQ(byClass->m_VariableName.GetText(), "n");
        ASSERT_EQ(byClass->m_ClassIds.GetCount(), 2u);
        EXPECT_EQ(byClass->m_ClassIds[1], CMwCmdExpBool::ClassId);
        ASSERT_EQ(byClass->m_CaseArray.GetCount(), 2u);
        EXPECT_FALSE(byClass->m_CaseArray[1]);
        CMwCmdBlockCast* cast = byClass->m_CaseArray[0].Get();
        ASSERT_NE(cast, nullptr);
        EXPECT_STREQ(cast->m_CastVariableName.GetText(), "n");
        EXPECT_EQ(cast->m_CastClassId, CMwCmdExpNum::ClassId);
        EXPECT_EQ(As<CMwCmdExpNum>(As<CMwCmdReturn>(cast->GetCmd(0))->m_Value.Get())->GetInteger(), 2);
        EXPECT_FALSE(As<CMwCmdReturn>(byClass->m_DefaultBlock->GetCmd(0))->m_Value);

        ASSERT_EQ(main->GetExternVariableCount(), std::size(s_VariableNames));
        for (u32 i = 0; i < std::size(s_VariableNames); ++i)
        {
            // Each wrapper comes back with its own class, tied to the variable of the same index
            // in the tables.
            CMwCmdScriptVar* wrapper = As<CMwCmdScriptVar>(main->GetExternVariable(i));
            EXPECT_EQ(wrapper->GetClassId(), s_WrapperIds[i]);
            EXPECT_EQ(wrapper->GetVariable(), main->LookupVariable(CFastString(s_VariableNames[i])));
        }

        // It runs: b is false, so the For breaks at once and the While never
        // runs; n is null, so the SwitchType logs.
        CMwNodReals host;
        TakeLog();
        EXPECT_EQ(main->RunOnNod(&host), 1u);
        EXPECT_EQ(TakeLog(), "SwitchType Failed : Null nod\r\n");
        EXPECT_EQ(main->LookupVariable(CFastString("i"))->GetInteger(), 0); // the run's frame is gone

        // Running leaves nothing that is saved changed: a second save matches the first bytes
        // exactly.
        EXPECT_EQ(SaveScriptNod(main, true, text), bytes);
    }
}

// The bytes of one node: a tag, its class id, then words and strings.
class CNodBytes
{
public:
    // Writes the node header, a tag word 0 followed by the class id; each case below then writes
    // the class id again and the node's own fields.
    CNodBytes(u32 classId) { Words({0, classId}); }
    // Appends 32-bit words through the test archive's writer, one at a time, returning itself so
    // calls chain.
    CNodBytes& Words(std::initializer_list<u32> words)
    {
        for (u32 w : words)
            m_Ar.ArchiveNat32(&w, 1, true);
        return *this;
    }
    // Appends a string in the archive's string form.
    CNodBytes& Text(const char* text)
    {
        CFastString s(text);
        m_Ar.ArchiveString(&s);
        return *this;
    }
    std::vector<u8> Bytes() const { return m_Ar.Bytes(); }

private:
    CScriptTestArchive m_Ar;
};

TEST(ControlArchive, ReadsThatFail)
{
    // End closes a node's fields and Null stands for an absent node reference, as the cases use
    // them. Counts of 0x7FFFFFFF run past the bytes that follow.
    constexpr u32 End = 0xFACADE01, Null = 0xFFFFFFFF;
    // Fragments of the log line each failing read must write.
    const char* const missing = "a required node is missing";
    const char* const wrongClass = "node of another class than expected";
    const char* const count = "count beyond the bytes that remain";
    // An enum read's member access (current form, from this): one path of
    // one member element, its end mark.
    const std::initializer_list<u32> enumRead = {CMwCmdExpEnumParam::ClassId + 1, 0,  1, Null, 0, 1, 1, 0,
                                                 CMwNod::IdNameMemberId,          End};
    const struct
    {
        const char* m_What;
        std::vector<u8> m_Bytes;
        const char* m_Log;
    } cases[] = {
        {"If without condition", CNodBytes(CMwCmdIf::ClassId).Words({CMwCmdIf::ClassId, Null}).Bytes(),
         missing},
        {"If with a Num condition",
         CNodBytes(CMwCmdIf::ClassId).Words({CMwCmdIf::ClassId, 1, CMwCmdExpNum::ClassId, End}).Bytes(),
         wrongClass},
        {"If without if block",
         CNodBytes(CMwCmdIf::ClassId)
             .Words({CMwCmdIf::ClassId, 1, CMwCmdExpBool::ClassId, End, Null})
             .Bytes(),
         missing},
        {"For without Min",
         CNodBytes(CMwCmdFor::ClassId).Words({CMwCmdFor::ClassId}).Text("i").Words({Null}).Bytes(), missing},
        {"For with a Bool Max",
         CNodBytes(CMwCmdFor::ClassId)
             .Words({CMwCmdFor::ClassId})
             .Text("i")
             .Words({1, CMwCmdExpNum::ClassId, End, 2, CMwCmdExpBool::ClassId, End})
             .Bytes(),
         wrongClass},
        {"While with a block of another class",
         CNodBytes(CMwCmdWhile::ClassId)
             .Words({CMwCmdWhile::ClassId, Null, 1, CMwCmdReturn::ClassId, End})
             .Bytes(),
         wrongClass},
        {"Break of a Return",
         CNodBytes(CMwCmdBreak::ClassId).Words({CMwCmdBreak::ClassId, 1, CMwCmdReturn::ClassId, End}).Bytes(),
         "the loop is neither a While nor a For"},
        {"Continue of a block",
         CNodBytes(CMwCmdContinue::ClassId)
             .Words({CMwCmdContinue::ClassId, 1, CMwCmdBlock::ClassId, End})
             .Bytes(),
         wrongClass},
        {"Switch without its enum read",
         CNodBytes(CMwCmdSwitch::ClassId).Words({CMwCmdSwitch::ClassId, Null}).Bytes(), missing},
        {"Switch with too many cases",
         CNodBytes(CMwCmdSwitch::ClassId)
             .Words({CMwCmdSwitch::ClassId, 1, CMwCmdExpEnumParam::ClassId})
             .Words(enumRead)
             .Words({End, 0x7FFFFFFF})
             .Bytes(),
         count},
        {"SwitchType with too many class ids",
         CNodBytes(CMwCmdSwitchType::ClassId)
             .Words({CMwCmdSwitchType::ClassId})
             .Text("n")
             .Words({0x7FFFFFFF})
             .Bytes(),
         count},
        {"SwitchType with too many cases",
         CNodBytes(CMwCmdSwitchType::ClassId)
             .Words({CMwCmdSwitchType::ClassId})
             .Text("n")
             .Words({1, CMwCmdExpNum::ClassId, 0x7FFFFFFF})
             .Bytes(),
         count},
        {"SwitchType with a plain block as case",
         CNodBytes(CMwCmdSwitchType::ClassId)
             .Words({CMwCmdSwitchType::ClassId})
             .Text("n")
             .Words({0, 1, 1, CMwCmdBlock::ClassId, End})
             .Bytes(),
         wrongClass},
        {"Return of a statement",
         CNodBytes(CMwCmdReturn::ClassId)
             .Words({CMwCmdReturn::ClassId, 1, CMwCmdBreak::ClassId, End})
             .Bytes(),
         wrongClass},
    };
    // Each read must return no node, and its log must contain the expected reason.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        TakeLog();
        EXPECT_FALSE(LoadScriptNod(c.m_Bytes));
        EXPECT_NE(TakeLog().find(c.m_Log), std::string::npos);
    }
}

// An enumerated member the least form of the enum read can name in a file.
const CMwMemberInfoEnum* AnyEnum()
{
    // Looks up the member whose id equals the enum wrapper's class id and returns its enum info.
    return CMwMemberInfo::FromMemberId(CMwCmdScriptVarEnum::ClassId)->AsEnum();
}

// Every statement that holds blocks shows them to the tree check: one of
// its blocks holding the statement itself is a cycle, and the read fails.
// (The statement is bound while empty: binding the cycle would not end.)
TEST(ControlArchive, BlocksOfTheStatementsJoinTheCycleCheck)
{
    // Each entry fills the fields a statement needs for the save to succeed, then puts the given
    // block into one of its block slots.
    const std::vector<std::pair<const char*, std::function<void(CMwCmdInst*, CMwCmdBlock*)>>> kinds = {
        {"If",
         [](CMwCmdInst* s, CMwCmdBlock* block)
         {
             static_cast<CMwCmdIf*>(s)->m_Condition = new CMwCmdExpBool;
             static_cast<CMwCmdIf*>(s)->m_IfBlock = block;
         }},
        {"While", [](CMwCmdInst* s, CMwCmdBlock* block) { static_cast<CMwCmdWhile*>(s)->SetBlock(block); }},
        {"For",
         [](CMwCmdInst* s, CMwCmdBlock* block)
         {
             static_cast<CMwCmdFor*>(s)->m_Min = NewInt(0);
             static_cast<CMwCmdFor*>(s)->m_Max = NewInt(0);
             static_cast<CMwCmdFor*>(s)->SetBlock(block);
         }},
        {"Switch",
         [](CMwCmdInst* s, CMwCmdBlock* block)
         {
             CMwCmdExpEnumParam* selector = new CMwCmdExpEnumParam;
             selector->m_Enum = AnyEnum();
             selector->m_Access.AddPath({AnyEnum()->m_MemberId}); // a member read names a member
             static_cast<CMwCmdSwitch*>(s)->m_EnumParam = selector;
             static_cast<CMwCmdSwitch*>(s)->m_CaseArray.Add(block);
         }},
        {"SwitchType", [](CMwCmdInst* s, CMwCmdBlock* block)
         { static_cast<CMwCmdSwitchType*>(s)->m_CaseArray.Add(static_cast<CMwCmdBlockCast*>(block)); }},
    };
    const u32 classIds[] = {CMwCmdIf::ClassId, CMwCmdWhile::ClassId, CMwCmdFor::ClassId,
                            CMwCmdSwitch::ClassId, CMwCmdSwitchType::ClassId};
    for (u32 k = 0; k < kinds.size(); ++k)
    {
        SCOPED_TRACE(kinds[k].first);
        CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
        CMwCmdInst* statement = static_cast<CMwCmdInst*>(NewNodFromClassId(classIds[k]));
        main->AddCmd(statement);
        // SwitchType cases must be cast blocks, as the failing read of a plain block shows, so
        // that kind gets a CMwCmdBlockCast.
        CMwCmdBlock* block = classIds[k] == CMwCmdSwitchType::ClassId ? new CMwCmdBlockCast : new CMwCmdBlock;
        // The block holds the statement that will in turn hold it, which makes the cycle.
        block->AddCmd(statement);
        kinds[k].second(statement, block);
        // Saved while the cycle still exists, so the bytes encode it.
        const std::vector<u8> bytes = SaveScriptNod(main.Get());
        statement->DropScriptChildren(); // undo the cycle made in memory
        TakeLog();
        EXPECT_FALSE(LoadScriptNod(bytes));
        // The read refuses the cycle and logs that the references form one.
        EXPECT_NE(TakeLog().find("the script's references form a cycle"), std::string::npos);
    }
}
} // namespace
