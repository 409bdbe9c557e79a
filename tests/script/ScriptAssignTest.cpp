// Assignments: variable assignments by type (numbers, components, strings,
// vectors, nodes), the extern initialiser's marker, targets that do not fit;
// member assignments by type and number kind, rights, value fit, the order
// of source and target, and the chunks of both families.
#include "ScriptMemberTestNod.h"
#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using E = CMwExample;
using T = CScriptMemberTestNod;

// A Num expression that counts its runs.
class CCountingNum : public CMwCmdExpNum
{
public:
    // Run only counts. The value stays as SetInteger left it, so the tests can tell whether a
    // statement evaluated its source.
    void Run() override { ++m_Runs; }
    u32 m_Runs = 0;
};

// A main block running on an example (with an owner), static variables of
// every type, and the assignments under test bound in it.
class ScriptAssignTest : public testing::Test
{
protected:
    ScriptAssignTest()
    {
        CMwExample::SetCounter(1);
        m_Example = new CMwExample;
        CMwExample::SetCounter(-1000);
        const std::pair<const char*, u32> variables[] = {
            {"b", BlockVariable_Bool},   {"i", BlockVariable_Integer}, {"r", BlockVariable_Real},
            {"s", BlockVariable_String}, {"c", BlockVariable_Class},   {"e", BlockVariable_Enum},
            {"v2", BlockVariable_Vec2},  {"v3", BlockVariable_Vec3},   {"m", BlockVariable_Iso4},
            {"u", BlockVariable_Untyped}};
        // One static variable of each type is declared, the block is bound, and the example is set
        // as the this node. The assigned flags are then cleared so tests can check that
        // assignments leave them at 0. TakeLog discards any setup messages.
        for (const auto& [name, type] : variables)
            m_Main->DeclareVariable(CFastString(name), type, 1);
        m_Main->SetParentBlock(nullptr);
        m_Main->SetThisNod(m_Example.Get());
        for (const auto& [name, type] : variables)
            Var(name)->m_Assigned = 0;
        TakeLog();
    }

    // Looks a variable up among the main block's live variables by exact name.
    CBlockVariable* Var(const char* name) { return m_Main->FindLiveVariable(CFastString(name)); }

    // The statement is kept in m_Statements and given its target name and source before
    // SetParentBlock binds it in the main block. The example is its this node.
    template <class A>
    A* Affect(const char* target, CMwCmdExp* source)
    {
        A* affect = new A;
        m_Statements.emplace_back(affect);
        affect->m_Target.m_Name.Set(target);
        affect->m_Source = source;
        affect->SetParentBlock(m_Main.Get());
        affect->SetThisNod(m_Example.Get());
        return affect;
    }
    // Component -1 targets the whole variable. A number 0 or above targets one float of a vector
    // or Iso4.
    CMwCmdAffectIdentNum* AffectNum(const char* target, CMwCmdExp* source, s32 component = -1)
    {
        CMwCmdAffectIdentNum* affect = Affect<CMwCmdAffectIdentNum>(target, source);
        affect->m_Component = component;
        return affect;
    }
    // A member assignment of a path of the this node (first step first).
    template <class A>
    A* Set(std::initializer_list<std::initializer_list<u32>> paths, CMwCmdExp* source)
    {
        // Each inner list becomes one path step, and the first step starts from the this node.
        A* affect = new A;
        m_Statements.emplace_back(affect);
        for (std::initializer_list<u32> ids : paths)
            affect->m_Target.AddPath(ids);
        affect->m_Source = source;
        affect->SetParentBlock(m_Main.Get());
        affect->SetThisNod(m_Example.Get());
        return affect;
    }
    CMwCmdAffectParamNum* SetNum(std::initializer_list<u32> ids, CMwCmdExp* source, u32 numberKind)
    {
        CMwCmdAffectParamNum* affect = Set<CMwCmdAffectParamNum>({ids}, source);
        // The number kind chooses the conversion; cases 0 to 3 and NumberKind_None are traced in
        // NumMembersBySetNumberKind.
        affect->m_NumberKind = numberKind;
        return affect;
    }

    CMwNodRef<CMwExample> m_Example;
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    std::vector<CMwNodRef<CMwCmdInst>> m_Statements;
};

TEST_F(ScriptAssignTest, NumbersConvertByTheVariableType)
{
    struct SCase
    {
        const char* m_Target;
        CMwCmdExpNum* m_Source;
        u32 m_Word;
    };
    // Reals are truncated toward zero: -2.7 gives -2 and 2.9 gives 2. NaN and 1e19 (beyond 64
    // bits) give 0. 2^32+512 keeps its low 32 bits, 512. An Int into a Real variable is stored as
    // the float's bits.
    const SCase cases[] = {
        {"i", NewReal(-2.7f), static_cast<u32>(-2)},
        {"i", NewReal(2.9f), 2u},
        {"i", NewReal(std::numeric_limits<f32>::quiet_NaN()), 0u},
        {"i", NewReal(1e19f), 0u},                    // beyond 64 bits
        {"i", NewReal(4294967296.0f + 512.0f), 512u}, // the low 32 bits
        {"i", NewInt(-7), static_cast<u32>(-7)},
        {"r", NewInt(3), std::bit_cast<u32>(3.0f)},
        {"r", NewReal(0.5f), std::bit_cast<u32>(0.5f)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_Target << " " << c.m_Source->GetRealValue());
        // 12345 is preset so that cases expecting 0 cannot pass by leaving an old 0 in place.
        Var(c.m_Target)->SetWord(12345);
        AffectNum(c.m_Target, c.m_Source)->Run();
        EXPECT_EQ(Var(c.m_Target)->GetWord(), c.m_Word);
    }
    // A source of neither number type assigns nothing.
    CMwCmdExpNum* odd = NewInt(5);
    // Type 7 is neither Integer nor Real. The statement writes nothing and logs nothing, so i
    // keeps -7 from the last Integer case.
    odd->m_Type = 7;
    AffectNum("i", odd)->Run();
    EXPECT_EQ(Var("i")->GetWord(), static_cast<u32>(-7));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptAssignTest, ComponentsStoreFloatsAndMakeMissingStorage)
{
    const f32 v3[3] = {1.0f, 2.0f, 4.0f};
    Var("v3")->SetValueFrom(v3);
    // Int 3 goes into component 2 as the float 3.0, and the other components are untouched.
    AffectNum("v3", NewInt(3), 2)->Run();
    EXPECT_EQ(Var("v3")->GetFloats()[0], 1.0f);
    EXPECT_EQ(Var("v3")->GetFloats()[1], 2.0f);
    EXPECT_EQ(Var("v3")->GetFloats()[2], 3.0f);
    AffectNum("m", NewReal(6.5f), 11)->Run();
    EXPECT_EQ(Var("m")->GetFloats()[11], 6.5f);

    // A Vec2 variable read from a file has no storage: it is made zeroed.
    CMwCmdAffectIdentNum* y = AffectNum("v2", NewReal(-1.5f), 1);
    CBlockVariable* v2 = Var("v2");
    CScriptTestArchive out;
    // Archiving a variable with only a name and type, then reading it into v2, leaves v2 without
    // float storage.
    CBlockVariable bare{CFastString("v2"), BlockVariable_Vec2};
    bare.ArchiveEmbedded(out);
    CScriptTestArchive in(out.Bytes(), true, false);
    v2->ArchiveEmbedded(in);
    ASSERT_EQ(v2->GetFloats(), nullptr);
    // Storage is created zero-filled, so component 0 reads 0 and component 1 gets -1.5.
    y->Run();
    ASSERT_NE(v2->GetFloats(), nullptr);
    EXPECT_EQ(v2->GetFloats()[0], 0.0f);
    EXPECT_EQ(v2->GetFloats()[1], -1.5f);
    EXPECT_EQ(TakeLog(), "");

    // A component the type lacks, or component -1 of a vector: nothing, and
    // the name logged once per statement.
    CMwCmdAffectIdentNum* z = AffectNum("v2", NewReal(9.0f), 2);
    // Component 2 of a Vec2 does not exist. Two runs of the same statement produce one log line.
    z->Run();
    z->Run();
    // Component -1 of a vector is rejected for assignment, unlike the length it gives when read.
    CMwCmdAffectIdentNum* whole = AffectNum("v3", NewReal(9.0f), -1);
    whole->Run();
    EXPECT_EQ(v2->GetFloats()[1], -1.5f);
    EXPECT_EQ(Var("v3")->GetFloats()[2], 3.0f);
    EXPECT_EQ(TakeLog(), "Script assignment to v2: the value does not fit the variable's type\r\n"
                         "Script assignment to v3: the value does not fit the variable's type\r\n");
}

TEST_F(ScriptAssignTest, EveryTypeAssignsItsValueAndNeverTheAssignedFlag)
{
    CMwCmdExpBool* yes = new CMwCmdExpBool;
    yes->m_Bool = 1;
    Affect<CMwCmdAffectIdentBool>("b", yes)->Run();
    EXPECT_EQ(Var("b")->GetWord(), 1u);

    CMwCmdExpEnum* two = new CMwCmdExpEnum;
    two->m_Value = 2;
    Affect<CMwCmdAffectIdentEnum>("e", two)->Run();
    EXPECT_EQ(Var("e")->GetWord(), 2u);

    // A node: linked as a dependant, no counted reference.
    CMwCmdExpClassThis* self = new CMwCmdExpClassThis;
    // The node is linked as a dependant, and its reference count does not change.
    const u32 refs = m_Example->GetRefCount();
    Affect<CMwCmdAffectIdentClass>("c", self)->Run();
    EXPECT_EQ(Var("c")->GetNod(), m_Example.Get());
    EXPECT_EQ(m_Example->GetRefCount(), refs);

    // A string is made once, then reused.
    CMwCmdExpString* text = new CMwCmdExpString;
    text->m_String.Set("first");
    CMwCmdAffectIdentString* s = Affect<CMwCmdAffectIdentString>("s", text);
    s->Run();
    // The string storage made by the first run is reused by the second; the same pointer now holds
    // "second".
    const CFastString* storage = Var("s")->GetString();
    text->m_String.Set("second");
    s->Run();
    EXPECT_EQ(Var("s")->GetString(), storage);
    EXPECT_STREQ(storage->GetText(), "second");

    CMwCmdExpVec2* v2 = new CMwCmdExpVec2;
    v2->m_Value = {1.0f, 2.0f};
    Affect<CMwCmdAffectIdentVec2>("v2", v2)->Run();
    EXPECT_EQ(Var("v2")->GetFloats()[1], 2.0f);
    CMwCmdExpVec3* v3 = new CMwCmdExpVec3;
    v3->m_Value = {1.0f, 2.0f, 3.0f};
    Affect<CMwCmdAffectIdentVec3>("v3", v3)->Run();
    EXPECT_EQ(Var("v3")->GetFloats()[2], 3.0f);
    CMwCmdExpIso4* m = new CMwCmdExpIso4;
    m->m_Value.SetIdentity();
    m->m_Value.SetTranslation(4.0f, 5.0f, 6.0f);
    Affect<CMwCmdAffectIdentIso4>("m", m)->Run();
    // The whole GmIso4, rotation and translation, is copied byte for byte.
    EXPECT_EQ(std::memcmp(Var("m")->GetFloats(), &m->m_Value, sizeof(GmIso4)), 0);

    // None of these assignments set the assigned flag.
    for (const char* name : {"b", "e", "c", "s", "v2", "v3", "m"})
        EXPECT_EQ(Var(name)->m_Assigned, 0u) << name;
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptAssignTest, TargetsThatDoNotFitAssignNothingAndLogTheNameOnce)
{
    // No variable of that name.
    CMwCmdAffectIdentNum* missing = AffectNum("nowhere", NewInt(1));
    missing->Run();
    missing->Run();
    EXPECT_EQ(TakeLog(), "Script assignment to nowhere: no such variable\r\n");

    // A String into an Integer, a Vec3 into a Vec2, a number into an untyped
    // variable: nothing is written.
    Var("i")->SetWord(5);
    // A String into an Integer, a Vec3 into a Vec2 and a number into an untyped variable each
    // leave the target unchanged. Each logs one line, even though the first statement runs twice.
    CMwCmdExpString* text = new CMwCmdExpString;
    text->m_String.Set("text");
    CMwCmdAffectIdentString* intoInteger = Affect<CMwCmdAffectIdentString>("i", text);
    intoInteger->Run();
    intoInteger->Run();
    EXPECT_EQ(Var("i")->GetWord(), 5u);
    const f32 v2[2] = {1.0f, 2.0f};
    Var("v2")->SetValueFrom(v2);
    CMwCmdExpVec3* wide = new CMwCmdExpVec3;
    wide->m_Value = {7.0f, 8.0f, 9.0f};
    Affect<CMwCmdAffectIdentVec3>("v2", wide)->Run();
    EXPECT_EQ(Var("v2")->GetFloats()[1], 2.0f);
    AffectNum("u", NewInt(3))->Run();
    EXPECT_EQ(Var("u")->GetType(), static_cast<u32>(BlockVariable_Untyped));
    EXPECT_EQ(TakeLog(), "Script assignment to i: the value does not fit the variable's type\r\n"
                         "Script assignment to v2: the value does not fit the variable's type\r\n"
                         "Script assignment to u: the value does not fit the variable's type\r\n");

    // A source of another class than the statement's is never used.
    Affect<CMwCmdAffectIdentNum>("i", new CMwCmdExpBool)->Run();
    EXPECT_EQ(Var("i")->GetWord(), 5u);
}

TEST_F(ScriptAssignTest, AnExternInitialiserRunsOnceAndNotAfterAHostWrite)
{
    // Without a host write, the initialiser runs its source once over two RunOnNod calls and marks
    // itself done. After a ParamSet on the wrapper, it never runs the source, x keeps 41, and the
    // done flag stays 0.
    for (const bool hostWrites : {false, true})
    {
        SCOPED_TRACE(hostWrites);
        CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
        main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 1);
        CCountingNum* source = new CCountingNum;
        source->SetInteger(5);
        CMwCmdAffectIdentNum* init = new CMwCmdAffectIdentNum;
        init->m_Target.m_Name.Set("x");
        init->m_Source = source;
        init->m_InitOnce = 1;
        main->AddCmd(init);
        CMwCmdScriptVarInt* wrapper = new CMwCmdScriptVarInt;
        main->AddExternVariable(wrapper, init);
        main->SetParentBlock(nullptr);
        CBlockVariable* x = main->FindLiveVariable(CFastString("x"));
        ASSERT_EQ(wrapper->GetVariable(), x);
        // Cleared so that only the host's ParamSet can mark x as assigned.
        x->m_Assigned = 0;
        if (hostWrites)
        {
            const s32 value = 41;
            CMwMemberPath path;
            // The path's single member id is the wrapper's class id, addressing the wrapped value.
            path.SetFromMemberIds({CMwCmdScriptVarInt::ClassId});
            ASSERT_EQ(wrapper->ParamSet(&path, &value), 0u);
        }
        CMwNodReals host;
        main->RunOnNod(&host);
        main->RunOnNod(&host);
        EXPECT_EQ(x->GetInteger(), hostWrites ? 41 : 5);
        EXPECT_EQ(source->m_Runs, hostWrites ? 0u : 1u);
        EXPECT_EQ(init->m_InitOnceDone, hostWrites ? 0u : 1u);
        // Once run, the initialiser stays done even for a variable set back.
        x->SetWord(9);
        x->m_Assigned = 0;
        init->Run();
        EXPECT_EQ(x->GetInteger(), hostWrites ? 5 : 9);
        // Clears the block's this node before the local host goes out of scope.
        main->SetThisNod(nullptr);
    }
}

TEST_F(ScriptAssignTest, AnInitialiserWithoutEvaluateSourceAssignsTheValueAsItIs)
{
    CCountingNum* source = new CCountingNum;
    source->SetInteger(8);
    CMwCmdAffectIdentNum* param = AffectNum("i", source);
    // With m_EvaluateSource 0 the source is not run. Its preset 8 is assigned as it is.
    param->m_EvaluateSource = 0;
    param->Run();
    EXPECT_EQ(source->m_Runs, 0u);
    EXPECT_EQ(Var("i")->GetInteger(), 8);
    param->m_EvaluateSource = 1;
    param->Run();
    EXPECT_EQ(source->m_Runs, 1u);
}

// ---------------------------------------------------------------------------
// Member assignments.

TEST_F(ScriptAssignTest, NumMembersBySetNumberKind)
{
    struct SCase
    {
        u32 m_Member;
        u32 m_Kind;
        CMwCmdExpNum* m_Source;
        u32 m_Bits;
    };
    // Kinds 0 and 1 truncate into an integer member: 9.99 gives 9 and -2.7 gives -2. Infinity
    // gives 0, and -2^32-1024 keeps its low 32 bits, -1024. Kind 2 stores a float. Kind 3 and
    // NumberKind_None leave both members at their preset 777.
    const SCase cases[] = {
        {E::Member_Int, 0, NewReal(9.99f), 9u},
        {E::Member_Int, 1, NewReal(-2.7f), static_cast<u32>(-2)},
        {E::Member_Int, 0, NewInt(-4), static_cast<u32>(-4)},
        {E::Member_Int, 0, NewReal(std::numeric_limits<f32>::infinity()), 0u},
        {E::Member_Int, 1, NewReal(-4294967296.0f - 1024.0f), static_cast<u32>(-1024)},
        {E::Member_Real, 2, NewInt(5), std::bit_cast<u32>(5.0f)},
        {E::Member_Real, 2, NewReal(0.25f), std::bit_cast<u32>(0.25f)},
        {E::Member_Int, 3, NewInt(5), 777u},
        {E::Member_Int, CMwCmdAffectParam::NumberKind_None, NewInt(5), 777u},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.m_Kind);
        m_Example->m_Int = 777;
        // The Real member gets the bit pattern of 777 so that one expected word checks either
        // member.
        m_Example->m_Real = std::bit_cast<f32>(777u);
        SetNum({c.m_Member}, c.m_Source, c.m_Kind)->Run();
        u32 bits = 0;
        // The member's raw 4 bytes are copied, comparing bits rather than values.
        std::memcpy(&bits,
                    c.m_Member == E::Member_Int ? static_cast<void*>(&m_Example->m_Int)
                                                : static_cast<void*>(&m_Example->m_Real),
                    4);
        EXPECT_EQ(bits, c.m_Bits);
    }
    // A component of a vector member takes a float.
    CMwCmdAffectParamNum* y = SetNum({E::Member_Vec3}, NewInt(2), 2);
    // The path is rebuilt with an index step whose expression picks component 1 (y).
    // SetParentBlock binds the new target, and the Int 2 is stored as the float 2.0.
    y->m_Target.m_Paths.Clear();
    y->m_Target.AddPath({E::Member_Vec3}, true);
    y->m_Target.SetIndex(0, NewInt(1));
    y->SetParentBlock(m_Main.Get());
    y->Run();
    EXPECT_EQ(m_Example->m_Vec3.y, 2.0f);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptAssignTest, MembersOfEveryTypeAndThroughSteps)
{
    CMwCmdExpBool* no = new CMwCmdExpBool;
    Set<CMwCmdAffectParamBool>({{E::Member_Bool}}, no)->Run();
    EXPECT_EQ(m_Example->m_Bool, 0u);

    CMwCmdExpEnum* two = new CMwCmdExpEnum;
    two->m_Value = 2;
    Set<CMwCmdAffectParamEnum>({{E::Member_Enum}}, two)->Run();
    EXPECT_EQ(m_Example->m_Enum, 2u);

    CMwCmdExpString* text = new CMwCmdExpString;
    text->m_String.Set("set");
    // The String member is set on the owner reached through the Owner step, not on the example
    // itself.
    Set<CMwCmdAffectParamString>({{E::Member_Owner}, {E::Member_String}}, text)->Run();
    CMwExample* owner = static_cast<CMwExample*>(m_Example->m_Owner);
    EXPECT_STREQ(owner->m_String.GetText(), "set");
    EXPECT_STREQ(m_Example->m_String.GetText(), "Hello World");
    // Changing the source afterwards does not reach the member: the text was copied.
    text->m_String.Set("later");
    EXPECT_STREQ(owner->m_String.GetText(), "set");

    CMwCmdExpVec2* v2 = new CMwCmdExpVec2;
    v2->m_Value = {1.0f, 2.0f};
    Set<CMwCmdAffectParamVec2>({{E::Member_Vec2}}, v2)->Run();
    EXPECT_EQ(m_Example->m_Vec2.y, 2.0f);
    CMwCmdExpVec3* v3 = new CMwCmdExpVec3;
    v3->m_Value = {0.5f, 0.25f, 0.125f};
    Set<CMwCmdAffectParamVec3>({{E::Member_Color}}, v3)->Run();
    EXPECT_EQ(m_Example->m_Color.b, 0.125f);
    CMwCmdExpIso4* m = new CMwCmdExpIso4;
    m->m_Value.SetIdentity();
    m->m_Value.SetTranslation(1.0f, 2.0f, 3.0f);
    Set<CMwCmdAffectParamIso4>({{E::Member_Iso4}}, m)->Run();
    EXPECT_EQ(std::memcmp(&m_Example->m_Iso4, &m->m_Value, sizeof(GmIso4)), 0);

    // A Class member gets the node itself (no counted reference).
    const u32 refs = m_Example->GetRefCount();
    // The this expression gives the example itself, linked into Owner without a counted reference.
    Set<CMwCmdAffectParamClass>({{E::Member_Owner}}, new CMwCmdExpClassThis)->Run();
    EXPECT_EQ(m_Example->m_Owner, m_Example.Get());
    EXPECT_EQ(m_Example->GetRefCount(), refs);
    // Restores the owner replaced above.
    m_Example->m_Owner = owner;
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptAssignTest, TheSourceRunsFirstEvenWhenTheTargetFails)
{
    CCountingNum* source = new CCountingNum;
    source->SetInteger(3);
    // The target path goes through Owner, which is nulled below. The source must still run once
    // before the null node fails the target, and the log carries ScriptParamNullNodText.
    CMwCmdAffectParamNum* affect = Set<CMwCmdAffectParamNum>({{E::Member_Owner}, {E::Member_Int}}, source);
    affect->m_NumberKind = 0;
    m_Example->m_Owner = nullptr; // the example still holds the owner it made
    affect->Run();
    EXPECT_EQ(source->m_Runs, 1u);
    EXPECT_EQ(TakeLog(), std::string(ScriptParamNullNodText).append("\r\n"));
}

TEST_F(ScriptAssignTest, ReadOnlyMembersAndValuesOfAnotherTypeAreNotSet)
{
    CMwNodRef<T> nod(new T);
    m_Main->DeclareVariable(CFastString("node"), BlockVariable_Class, 1);
    m_Main->SetParentBlock(nullptr);
    m_Main->FindLiveVariable(CFastString("node"))->SetNod(nod.Get());
    CMwCmdAffectParamNum* readOnly = SetNum({T::Member_ReadOnly}, NewInt(1), 0);
    // The path starts from the variable "node" instead of the this node, and SetParentBlock binds
    // it.
    readOnly->m_Target.SetStartVariable("node");
    readOnly->SetParentBlock(m_Main.Get());
    // The member keeps 7 over two runs, and the refused right is logged once.
    readOnly->Run();
    readOnly->Run();
    EXPECT_EQ(nod->m_ReadOnly, 7);
    EXPECT_EQ(TakeLog(), "Script Warning : Param access refused (right 02) /ReadOnly\r\n");

    // A String into an integer member, a Vec3 into a Vec2 member.
    CMwCmdExpString* text = new CMwCmdExpString;
    text->m_String.Set("12");
    m_Example->m_Int = 4;
    CMwCmdAffectParamString* intoInt = Set<CMwCmdAffectParamString>({{E::Member_Int}}, text);
    // Type mismatches log once per statement, with the member's kind in the text.
    intoInt->Run();
    intoInt->Run();
    EXPECT_EQ(m_Example->m_Int, 4);
    CMwCmdExpVec3* wide = new CMwCmdExpVec3;
    wide->m_Value = {1.0f, 2.0f, 3.0f};
    Set<CMwCmdAffectParamVec3>({{E::Member_Vec2}}, wide)->Run();
    EXPECT_EQ(m_Example->m_Vec2.y, 0.0f);
    EXPECT_EQ(TakeLog(), "Script Warning : Param type mismatch (kind 5) /Int\r\n"
                         "Script Warning : Param type mismatch (kind 7) /Vec2\r\n");
}

// ---------------------------------------------------------------------------
// Chunks.

TEST_F(ScriptAssignTest, VariableAssignmentChunksRoundTrip)
{
    // The round trip keeps name, component and m_InitOnce, but m_InitOnceDone always reads back 0.
    // A source reference count of 1 means the loaded statement holds the only reference.
    CMwCmdAffectIdentNum* affect = AffectNum("v3", NewReal(1.5f), 2);
    affect->m_InitOnce = 1;
    for (const bool text : {false, true})
    {
        CMwNodRef<CMwNod> back = LoadScriptNod(SaveScriptNod(affect, true, text), true, text);
        ASSERT_TRUE(back);
        auto* read = static_cast<CMwCmdAffectIdentNum*>(back.Get());
        EXPECT_STREQ(read->m_Target.m_Name.GetText(), "v3");
        EXPECT_EQ(read->m_Component, 2);
        EXPECT_EQ(read->m_InitOnce, 1u);
        EXPECT_EQ(read->m_InitOnceDone, 0u);
        ASSERT_TRUE(read->m_Source);
        EXPECT_EQ(read->m_Source->GetRefCount(), 1u);
    }
    // The source must be of the statement's source class.
    CMwCmdAffectIdentBool* wrong = Affect<CMwCmdAffectIdentBool>("b", NewInt(1));
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(wrong)));
    TakeLog();
}

TEST_F(ScriptAssignTest, MemberAssignmentsReadTheOlderChunkAndWriteTheCurrentOne)
{
    CMwCmdAffectParamNum* affect = SetNum({E::Member_Int}, NewInt(6), 0);
    // m_Spare is set to a marked value so that the conversion to the older chunk below shows it is
    // kept.
    affect->m_Spare = 0xABCD;
    const std::vector<u8> current = SaveScriptNod(affect);
    // Word(current, 2) is the third 32-bit word, the chunk id. The current chunk is the class id
    // plus 1.
    EXPECT_EQ(Word(current, 2), CMwCmdAffectParam::ClassId + 1);

    // The same statement in the older chunk: no version word, no start
    // expression (words 3 and 5 of the current form).
    std::vector<u32> words(current.size() / 4);
    std::memcpy(words.data(), current.data(), current.size());
    ASSERT_EQ(words[3], 0u);
    ASSERT_EQ(words[5], 0xFFFFFFFFu);
    words[2] = CMwCmdAffectParam::ClassId;
    // Index 5 is erased before 3, so the first erase does not shift the second.
    words.erase(words.begin() + 5);
    words.erase(words.begin() + 3);
    std::vector<u8> older(words.size() * 4);
    std::memcpy(older.data(), words.data(), older.size());
    CMwNodRef<CMwNod> old = LoadScriptNod(older);
    ASSERT_TRUE(old);
    auto* read = static_cast<CMwCmdAffectParamNum*>(old.Get());
    EXPECT_EQ(read->m_Spare, 0xABCDu);
    EXPECT_EQ(read->m_NumberKind, 0u);
    // Saving the statement read from the older chunk gives exactly the current bytes.
    EXPECT_EQ(SaveScriptNod(read), current);

    // The source is required.
    CMwCmdAffectParamNum* noSource = SetNum({E::Member_Int}, nullptr, 0);
    // Without a source, the save succeeds but the load fails.
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(noSource)));
    TakeLog();

    // A statement made in memory: no number kind, spare 0.
    CMwNodRef<CMwCmdAffectParam> fresh(new CMwCmdAffectParam);
    // 0xFFFFFFFF means no number kind has been chosen.
    EXPECT_EQ(fresh->m_NumberKind, 0xFFFFFFFFu);
    EXPECT_EQ(fresh->m_Spare, 0u);
}

TEST_F(ScriptAssignTest, AScriptAssignsThroughItsRun)
{
    // x = this.Int * 1 through a member read, then this.Owner.Int = x.
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 0);
    CMwCmdExpNumParam* read = new CMwCmdExpNumParam;
    read->m_Access.AddPath({E::Member_Int});
    CMwCmdAffectIdentNum* toX = new CMwCmdAffectIdentNum;
    toX->m_Target.m_Name.Set("x");
    toX->m_Source = read;
    main->AddCmd(toX);
    CMwCmdExpNumIdent* x = new CMwCmdExpNumIdent;
    x->m_Access.m_Name.Set("x");
    CMwCmdAffectParamNum* toOwner = new CMwCmdAffectParamNum;
    toOwner->m_Target.AddPath({E::Member_Owner});
    toOwner->m_Target.AddPath({E::Member_Int});
    toOwner->m_Source = x;
    toOwner->m_NumberKind = 0;
    main->AddCmd(toOwner);
    main->SetParentBlock(nullptr);
    // The block runs only after a save and load, so binding after a read is exercised as well. x
    // gets this.Int (23) and writes it to this.Owner.Int.
    CMwNodRef<CMwNod> loaded = LoadScriptNod(SaveScriptNod(main.Get()));
    ASSERT_TRUE(loaded);
    m_Example->m_Int = 23;
    static_cast<CMwCmdBlockMain*>(loaded.Get())->RunOnNod(m_Example.Get());
    EXPECT_EQ(static_cast<CMwExample*>(m_Example->m_Owner)->m_Int, 23);
    EXPECT_EQ(TakeLog(), "");
}

// The member-access record's expressions join the tree check: a read whose
// index expression is the read itself is a cycle, and the read fails.
TEST(ScriptAssignArchive, AccessExpressionsJoinTheCycleCheck)
{
    for (const bool asStart : {false, true})
    {
        SCOPED_TRACE(asStart);
        CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
        // Bound while empty: binding the cycle would not end.
        CMwCmdAffectParamNum* affect = new CMwCmdAffectParamNum;
        main->AddCmd(affect);
        affect->m_Target.AddPath({E::Member_Int});
        CMwCmdExpNumParam* read = new CMwCmdExpNumParam;
        read->m_Access.AddPath({E::Member_Naturals}, true);
        CMwCmdExpClassParam* start = new CMwCmdExpClassParam;
        start->m_Access.AddPath({E::Member_Owner});
        if (asStart)
        {
            affect->m_Source = NewInt(1);
            affect->m_Target.SetStartExpression(start);
            start->m_Access.SetStartExpression(start);
        }
        else
        {
            // start is unused in this case, and unused holds it so it is released.
            CMwNodRef<CMwCmdExpClassParam> unused(start);
            affect->m_Source = read;
            read->m_Access.SetIndex(0, read);
        }
        const std::vector<u8> bytes = SaveScriptNod(main.Get());
        (asStart ? static_cast<CMwCmdScript*>(start) : read)->DropScriptChildren(); // undo the cycle
        TakeLog();
        EXPECT_FALSE(LoadScriptNod(bytes));
        EXPECT_NE(TakeLog().find("the script's references form a cycle"), std::string::npos);
        if (asStart)
        {
            // In this case read was never attached, and unusedRead holds it so it is released.
            CMwNodRef<CMwCmdExpNumParam> unusedRead(read);
        }
    }
}
} // namespace
