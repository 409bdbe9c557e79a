// The operator, cast and string classes in the script archive: round trips
// of every class in release binary and text form, the chunk layouts the
// classes share, and the reads that fail (a missing or wrong operand, a cycle
// or too deep a nesting through operators).
#include "ScriptOperatorTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/param/MwMemberInfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The value of an expression as text (the bytes of vectors and transforms).
std::string ValueOf(CMwCmdExp* exp)
{
    // The kind comes first, so values of different kinds never give the same text.
    std::string out = std::to_string(exp->GetKind()) + ":";
    switch (exp->GetKind())
    {
    case MwExpKind_Num:
    {
        const CMwCmdExpNum* num = static_cast<CMwCmdExpNum*>(exp);
        // A Num shows its type as well as its value, so an integer 7 and a real 7 differ.
        return out + std::to_string(num->m_Type) + "/" + std::to_string(num->m_Value);
    }
    case MwExpKind_Bool:
        return out + std::to_string(static_cast<CMwCmdExpBool*>(exp)->m_Bool);
    case MwExpKind_Enum:
        return out + std::to_string(static_cast<CMwCmdExpEnum*>(exp)->m_Value);
    case MwExpKind_String:
        return out + static_cast<CMwCmdExpString*>(exp)->m_String.GetText();
    case MwExpKind_Vec2:
    case MwExpKind_Vec3:
    case MwExpKind_Iso4:
    {
        // The kind picks how many floats to read: 2 for Vec2, 3 for Vec3 and 12 for Iso4. They are
        // read as f32 values laid out one after another from GetValuePtr.
        const u32 floats = exp->GetKind() == MwExpKind_Vec2 ? 2 : exp->GetKind() == MwExpKind_Vec3 ? 3 : 12;
        const f32* value = static_cast<const f32*>(exp->GetValuePtr());
        for (u32 i = 0; i < floats; ++i)
            out += std::to_string(value[i]) + ",";
        return out;
    }
    // Other kinds give only their kind, so two of them compare equal whatever they hold.
    default:
        return out;
    }
}

// A named builder for one test tree. The name is the class name without its "CMwCmdExp" prefix,
// which the round-trip test checks.
struct SBuilt
{
    const char* m_Name;
    // Each call builds a new tree, so every round trip starts from nodes that have not been run.
    std::function<CMwNodRef<CMwCmdExp>()> m_Build;
};

template <class T>
CMwNodRef<CMwCmdExp> Exp(CMwNodRef<T> nod)
{
    // The typed reference is turned into a reference to the base expression type through its raw
    // pointer.
    return CMwNodRef<CMwCmdExp>(nod.Get());
}

template <class T, class A, class B>
SBuilt Binary(const char* name, std::function<A*()> a, std::function<B*()> b)
{
    // The operand factories are captured by value and called again on every build. Even with one
    // factory on both sides, as in Sub with seven and seven, the two operands are separate nodes.
    return {name, [a, b] { return Exp(NewBinary<T>(a(), b())); }};
}

// One node of every class, with operands.
std::vector<SBuilt> EveryClass()
{
    using NumF = std::function<CMwCmdExpNum*()>;
    using BoolF = std::function<CMwCmdExpBool*()>;
    using Vec2F = std::function<CMwCmdExpVec2*()>;
    using Vec3F = std::function<CMwCmdExpVec3*()>;
    using Iso4F = std::function<CMwCmdExpIso4*()>;
    using ExpF = std::function<CMwCmdExp*()>;
    // Each factory makes a new node on every call.
    const NumF seven = [] { return NewInt(7); };
    const NumF half = [] { return NewReal(0.5f); };
    const BoolF yes = [] { return NewBool(1); };
    const Vec2F v2 = [] { return NewVec2(1, 2); };
    const Vec3F v3 = [] { return NewVec3(1, 2, 3); };
    const Iso4F iso = [] { return NewIso4Moved(4, 0, 0); };
    const ExpF text = [] { return NewString("a.b"); };
    // 36 entries, a count the round-trip test checks, so a new class must be added here too.
    std::vector<SBuilt> all = {
        Binary<CMwCmdExpNumBin>("NumBin", seven, half),
        Binary<CMwCmdExpAdd>("Add", seven, half),
        Binary<CMwCmdExpSub>("Sub", seven, seven),
        Binary<CMwCmdExpMult>("Mult", half, seven),
        Binary<CMwCmdExpDiv>("Div", seven, seven),
        Binary<CMwCmdExpPower>("Power", seven, half),
        {"Neg", [] { return Exp(NewUnary<CMwCmdExpNeg>(NewReal(2.5f))); }},
        Binary<CMwCmdExpBoolBin>("BoolBin", seven, half),
        Binary<CMwCmdExpInf>("Inf", seven, half),
        Binary<CMwCmdExpInfEgal>("InfEgal", half, seven),
        Binary<CMwCmdExpSup>("Sup", seven, half),
        Binary<CMwCmdExpSupEgal>("SupEgal", seven, seven),
        Binary<CMwCmdExpEgal>("Egal", text, text),
        Binary<CMwCmdExpDiff>("Diff", ExpF(seven), text),
        Binary<CMwCmdExpAnd>("And", yes, yes),
        Binary<CMwCmdExpOr>("Or", BoolF([] { return NewBool(0); }), yes),
        {"Not", [] { return Exp(NewUnary<CMwCmdExpNot>(NewBool(1))); }},
        Binary<CMwCmdExpVec2Add>("Vec2Add", v2, v2),
        Binary<CMwCmdExpVec2Sub>("Vec2Sub", v2, v2),
        {"Vec2Neg", [] { return Exp(NewUnary<CMwCmdExpVec2Neg>(NewVec2(1, 2))); }},
        Binary<CMwCmdExpVec2Mult>("Vec2Mult", half, v2),
        Binary<CMwCmdExpVec3Add>("Vec3Add", v3, v3),
        Binary<CMwCmdExpVec3Sub>("Vec3Sub", v3, v3),
        {"Vec3Neg", [] { return Exp(NewUnary<CMwCmdExpVec3Neg>(NewVec3(1, 2, 3))); }},
        Binary<CMwCmdExpVec3Mult>("Vec3Mult", seven, v3),
        Binary<CMwCmdExpVec3MultIso>("Vec3MultIso", v3, iso),
        Binary<CMwCmdExpVec3Product>("Vec3Product", v3, Vec3F([] { return NewVec3(0, 1, 0); })),
        Binary<CMwCmdExpIso4Mult>("Iso4Mult", iso, iso),
        {"Iso4Inverse", [] { return Exp(NewUnary<CMwCmdExpIso4Inverse>(NewIso4Moved(2, 0, 0))); }},
        {"NumDotProduct2",
         []
         {
             auto dot = NewBinary<CMwCmdExpNumDotProduct2>(NewVec2(1, 2), NewVec2(3, 4));
             // The result type of the dot products is set to Type_Real by hand after they are
             // built.
             dot->m_Type = CMwCmdExpNum::Type_Real;
             return Exp(dot);
         }},
        {"NumDotProduct3",
         []
         {
             auto dot = NewBinary<CMwCmdExpNumDotProduct3>(NewVec3(1, 2, 3), NewVec3(3, 4, 5));
             dot->m_Type = CMwCmdExpNum::Type_Real;
             return Exp(dot);
         }},
        {"NumCastedEnum",
         []
         {
             // The enum operand is built by hand with Enum2 and the value 2.
             CMwCmdExpEnum* e = new CMwCmdExpEnum;
             e->m_Enum = Enum2();
             e->m_Value = 2;
             return Exp(NewUnary<CMwCmdExpNumCastedEnum>(e));
         }},
        {"EnumCastedNum",
         []
         {
             auto cast = NewUnary<CMwCmdExpEnumCastedNum>(NewInt(1));
             cast->m_Enum = Enum2();
             return Exp(cast);
         }},
        {"StringUpDownCase",
         []
         {
             auto up = NewUnary<CMwCmdExpStringUpDownCase>(NewString("Abc"));
             // Setting m_UpperCase to 1 picks the upper-case mode.
             up->m_UpperCase = 1;
             return Exp(up);
         }},
        {"StringTrunc",
         []
         {
             // StringTrunc is built field by field. Its source, separator and include flag are
             // operand nodes, while m_KeepLeft is a plain value.
             auto trunc = NewScriptNod<CMwCmdExpStringTrunc>();
             trunc->m_Source = NewString("a.b.c");
             trunc->m_Separator = NewString(".");
             trunc->m_IncludeSeparator = NewBool(0);
             trunc->m_KeepLeft = 1;
             return Exp(trunc);
         }},
        Binary<CMwCmdExpStringConcat>("StringConcat", ExpF(seven), text),
    };
    return all;
}

TEST(ScriptOperatorArchive, EveryClassRoundTripsInBothForms)
{
    std::vector<SBuilt> all = EveryClass();
    // The count is checked so that a class dropped from the list fails the test.
    EXPECT_EQ(all.size(), 36u);
    for (const SBuilt& built : all)
    {
        // Each class goes through the binary form first, then the text form.
        for (bool text : {false, true})
        {
            SCOPED_TRACE(std::string(built.m_Name) + (text ? " text" : " binary"));
            CMwNodRef<CMwCmdExp> source = built.m_Build();
            ASSERT_TRUE(source);
            EXPECT_STREQ(source->GetClassInfo()->GetName(),
                         (std::string("CMwCmdExp") + built.m_Name).c_str());
            // The bytes are saved once and then compared with a second save of the node that was
            // read back.
            const std::vector<u8> bytes = SaveScriptNod(source.Get(), true, text);
            CMwNodRef<CMwNod> read = LoadScriptNod(bytes, true, text);
            ASSERT_TRUE(read);
            // The class id must match before the static_cast to CMwCmdExp below can be relied on.
            ASSERT_EQ(read->GetClassId(), source->GetClassId());
            CMwCmdExp* exp = static_cast<CMwCmdExp*>(read.Get());
            // Everything the classes store came back: the same bytes again.
            EXPECT_EQ(SaveScriptNod(exp, true, text), bytes);
            // And the read node computes what the built one does.
            CFastBuffer<CMwCmdScript*> children;
            exp->GetScriptChildren(children);
            // Every class in the list has at least one operand, so the read node must report at
            // least one child.
            EXPECT_GE(children.GetCount(), 1u);
            source->Run();
            exp->Run();
            // Both trees are run first, because ValueOf reads the computed result, not the
            // operands.
            EXPECT_EQ(ValueOf(exp), ValueOf(source.Get()));
        }
    }
}

// The words of a node saved in binary form, after its reference tag.
std::vector<u32> Words(CMwNod* nod)
{
    const std::vector<u8> bytes = SaveScriptNod(nod);
    // A byte count that is not a multiple of 4 drops its last 1 to 3 bytes.
    std::vector<u32> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

TEST(ScriptOperatorArchive, ChunkLayouts)
{
    // End and Null are named here only to make the expected word lists readable.
    constexpr u32 End = 0xFACADE01;
    constexpr u32 Null = 0xFFFFFFFF;
    struct SCase
    {
        const char* m_What;
        CMwNodRef<CMwCmdExp> m_Nod;
        std::vector<u32> m_Head; // class id, then the first words of the body
    };
    CMwNodRef<CMwCmdExpAdd> add = NewBinary<CMwCmdExpAdd>(NewInt(1), NewInt(2));
    CMwNodRef<CMwCmdExpDiv> div = NewBinary<CMwCmdExpDiv>(NewInt(1), NewInt(2));
    // Add and Div get the same type, so their heads can differ only in the class id.
    add->m_Type = div->m_Type = CMwCmdExpNum::Type_Real;
    CMwNodRef<CMwCmdExpNeg> neg = NewUnary<CMwCmdExpNeg>(NewInt(2));
    // The value set here is expected, as the bits of 1.5f, among the head words of Neg.
    neg->SetReal(1.5f);
    CMwNodRef<CMwCmdExpInf> inf = NewBinary<CMwCmdExpInf>(NewInt(1), NewInt(2));
    inf->m_Bool = 1;
    CMwNodRef<CMwCmdExpEgal> egal = NewBinary<CMwCmdExpEgal>(NewInt(1), NewInt(2));
    egal->m_Bool = 1;
    // Only the first operand of the dot product is set, so the second is saved empty.
    CMwNodRef<CMwCmdExpNumDotProduct3> dot = NewScriptNod<CMwCmdExpNumDotProduct3>();
    dot->m_Value1 = NewVec3Value(0, 0, 0);
    dot->SetReal(3.0f);
    CMwNodRef<CMwCmdExpStringUpDownCase> up = NewScriptNod<CMwCmdExpStringUpDownCase>();
    up->m_UpperCase = 1;
    // The up-case node gets a string and the upper-case flag, but no operand.
    up->m_String.Set("not stored");
    const SCase cases[] = {
        // The type alone, then the operands: Add and Div differ only by class.
        {"Add", Exp(add), {CMwCmdExpAdd::ClassId, 0x01046000, 1, 0x01053000, 1, CMwCmdExpNum::ClassId}},
        {"Div", Exp(div), {CMwCmdExpDiv::ClassId, 0x01046000, 1, 0x01053000, 1, CMwCmdExpNum::ClassId}},
        {"Neg", Exp(neg), {CMwCmdExpNeg::ClassId, 0x01046000, 1, std::bit_cast<u32>(1.5f), 0x01044000, 1}},
        {"Inf", Exp(inf), {CMwCmdExpInf::ClassId, 0x0103B000, 0x01054000, 1, CMwCmdExpNum::ClassId}},
        {"Egal", Exp(egal), {CMwCmdExpEgal::ClassId, 0x0103B000, 1, 0x01040000, 1, CMwCmdExpNum::ClassId}},
        {"Iso4Mult",
         Exp(NewScriptNod<CMwCmdExpIso4Mult>()),
         {CMwCmdExpIso4Mult::ClassId, 0x01062000, 0x01063000, Null, Null, End}},
        {"Iso4Inverse",
         Exp(NewScriptNod<CMwCmdExpIso4Inverse>()),
         {CMwCmdExpIso4Inverse::ClassId, 0x01062000, 0x01063000, Null, End}},
        {"Vec2Mult",
         Exp(NewScriptNod<CMwCmdExpVec2Mult>()),
         {CMwCmdExpVec2Mult::ClassId, 0x0105C000, CMwCmdExpVec2Mult::ClassId, Null, Null, End}},
        {"Vec3Neg",
         Exp(NewScriptNod<CMwCmdExpVec3Neg>()),
         {CMwCmdExpVec3Neg::ClassId, 0x0105F000, CMwCmdExpVec3Neg::ClassId, Null, End}},
        {"NumDotProduct3", Exp(dot), {CMwCmdExpNumDotProduct3::ClassId, 0x01046000, 1, 0x01055000, 1}},
        {"StringUpDownCase",
         Exp(up),
         {CMwCmdExpStringUpDownCase::ClassId, 0x0104E000, 0x010A7000, Null, 1, End}},
        {"StringConcat",
         Exp(NewScriptNod<CMwCmdExpStringConcat>()),
         {CMwCmdExpStringConcat::ClassId, 0x0104E000, 0x00105100, Null, Null, End}},
    };
    // Word 0 is skipped, and the head is compared with the words that follow it. For Add, with a
    // head of 6 words, the save must give at least 7 words, which ASSERT_GT checks first.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        const std::vector<u32> words = Words(c.m_Nod.Get());
        ASSERT_GT(words.size(), c.m_Head.size());
        EXPECT_EQ(std::vector<u32>(words.begin() + 1, words.begin() + 1 + c.m_Head.size()), c.m_Head);
    }
}

// Bytes written word by word.
std::vector<u8> Bytes(std::initializer_list<u32> words)
{
    // Each word is written as one natural through the test archive, so the bytes match what a save
    // would write for the same words.
    CScriptTestArchive ar;
    for (u32 w : words)
        ar.ArchiveNat32(&w, 1, true);
    return ar.Bytes();
}

TEST(ScriptOperatorArchive, OperandsAreRequiredAndOfTheirClass)
{
    // Every class with its operands dropped.
    for (const SBuilt& built : EveryClass())
    {
        SCOPED_TRACE(built.m_Name);
        CMwNodRef<CMwCmdExp> source = built.m_Build();
        // Once its operands are dropped, a node is saved with empty operand slots, and the load
        // must then fail.
        source->DropScriptChildren();
        const std::vector<u8> bytes = SaveScriptNod(source.Get());
        // The log is cleared first, so the search below finds only what this load wrote.
        TakeLog();
        EXPECT_FALSE(LoadScriptNod(bytes));
        EXPECT_NE(TakeLog().find("a required node is missing"), std::string::npos);
    }

    constexpr u32 End = 0xFACADE01;
    constexpr u32 Null = 0xFFFFFFFF;
    struct SCase
    {
        const char* m_What;
        std::vector<u8> m_Bytes;
    };
    // Hand-written streams, each with one operand of a class other than the one its slot needs.
    const SCase cases[] = {
        // A Vec2 where the point transform needs an Iso4.
        {"Vec3MultIso with a Vec2",
         Bytes({0, CMwCmdExpVec3MultIso::ClassId, 0x0105F000, CMwCmdExpVec3MultIso::ClassId, 1,
                CMwCmdExpVec3::ClassId, 0x0105F000, Null, Null, Null, End, 2, CMwCmdExpVec2::ClassId,
                0x0105C000, Null, Null, End, End})},
        {"Add with a Bool", Bytes({0, CMwCmdExpAdd::ClassId, 0x01046000, 0, 0x01053000, 1,
                                   CMwCmdExpBool::ClassId, 0x0103B000, 1, End})},
        {"And with a Num", Bytes({0, CMwCmdExpAnd::ClassId, 0x0103B000, 0, CMwCmdExpAnd::ClassId, 1,
                                  CMwCmdExpNum::ClassId, 0x01046000, 0, 5, End})},
        {"Trunc with a Bool separator",
         Bytes({0, CMwCmdExpStringTrunc::ClassId, 0x0104E000, CMwCmdExpStringTrunc::ClassId, 1,
                CMwCmdExpString::ClassId, End, 2, CMwCmdExpBool::ClassId, End})},
        {"Dot product with a Vec3 and a Vec2",
         Bytes({0, CMwCmdExpNumDotProduct3::ClassId, 0x01046000, 1, 0x01055000, 1, CMwCmdExpVec3::ClassId,
                End, 2, CMwCmdExpVec2::ClassId, End})},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        TakeLog();
        // Each load must fail and log the class mismatch.
        EXPECT_FALSE(LoadScriptNod(c.m_Bytes));
        EXPECT_NE(TakeLog().find("node of another class than expected"), std::string::npos);
    }
}

// main { x = <source>; }
CMwNodRef<CMwCmdBlockMain> ScriptWith(CMwCmdExp* source)
{
    // The script declares an integer x and holds a single command that assigns the given
    // expression to it.
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->DeclareVariable(CFastString("x"), BlockVariable_Integer, 0);
    CMwCmdAffectIdent* affect = new CMwCmdAffectIdent;
    affect->m_Target.m_Name.Set("x");
    affect->m_Source = source;
    main->AddCmd(affect);
    return main;
}

TEST(ScriptOperatorArchive, OperatorsJoinTheTreeCheck)
{
    // A cycle through two operators.
    CMwNodRef<CMwCmdExpNot> a = NewScriptNod<CMwCmdExpNot>();
    // b holds a as its second operand. Once a's operand is set to b, a and b form a loop.
    CMwNodRef<CMwCmdExpAnd> b = NewBinary<CMwCmdExpAnd>(NewBool(1), a.Get());
    CMwNodRef<CMwCmdBlockMain> cyclic = ScriptWith(a.Get());
    a->m_Operand = b.Get(); // closed once bound: binding would not end
    std::vector<u8> bytes = SaveScriptNod(cyclic.Get());
    // The loop is undone after saving, so the two nodes no longer hold each other and can be
    // freed.
    a->m_Operand.Reset();
    cyclic.Reset();
    TakeLog();
    EXPECT_FALSE(LoadScriptNod(bytes));
    EXPECT_NE(TakeLog().find("the script's references form a cycle"), std::string::npos);

    // Operators nested deeper than allowed.
    CMwNodRef<CMwCmdExp> deep(NewInt(1));
    // ScriptMaxTreeDepth Neg nodes are stacked on one Num. Under the main block and the
    // assignment, this nests deeper than the limit allows.
    for (u32 i = 0; i < ScriptMaxTreeDepth; ++i)
        deep = Exp(NewUnary<CMwCmdExpNeg>(static_cast<CMwCmdExpNum*>(deep.Get())));
    bytes = SaveScriptNod(ScriptWith(deep.Get()).Get());
    TakeLog();
    EXPECT_FALSE(LoadScriptNod(bytes));
    EXPECT_NE(TakeLog().find("the script is nested too deep"), std::string::npos);

    // A tree that shares one operand is no cycle; it loads bound and runs.
    CMwCmdExpNum* shared = NewInt(3);
    // One node is both operands, so the saved tree refers to it twice.
    CMwNodRef<CMwCmdExpMult> square = NewBinary<CMwCmdExpMult>(shared, shared);
    bytes = SaveScriptNod(ScriptWith(square.Get()).Get());
    CMwNodRef<CMwNod> read = LoadScriptNod(bytes);
    ASSERT_TRUE(read);
    CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(read.Get());
    CMwCmdAffectIdent* affect = static_cast<CMwCmdAffectIdent*>(main->GetCmd(0));
    CMwCmdExpMult* mult = static_cast<CMwCmdExpMult*>(affect->m_Source.Get());
    // After loading, both operands are still the same node, not two copies.
    EXPECT_EQ(mult->m_Value1.Get(), mult->m_Value2.Get());
    // The shared operand is bound to the main block that was read.
    EXPECT_EQ(mult->m_Value1->GetParentBlock(), main);
    mult->Run();
    // 3 times 3 gives 9, which shows the shared operand supplies both factors.
    EXPECT_EQ(mult->GetInteger(), 9);
}
} // namespace
