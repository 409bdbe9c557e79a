// Arithmetic, comparison and logic operators: the promotion rule and the
// integer edge cases as tables, NaN, equality across kinds, evaluation order
// and the short-circuit of And and Or.
#include "ScriptOperatorTestUtil.h"
#include "foundation/param/MwMemberPath.h"
#include "script/MwScriptNumbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The wrap-around cases land on these bounds: IntMax + 1 gives IntMin, and IntMin - 1 gives
// IntMax.
constexpr s32 IntMin = std::numeric_limits<s32>::min();
constexpr s32 IntMax = std::numeric_limits<s32>::max();
// A quiet NaN, used as an operand in the ordering and equality cases and as the expected result of
// 0.0 / 0.0.
const f32 NaN = std::numeric_limits<f32>::quiet_NaN();

// A Num value: its type and its 4 bytes.
struct SNum
{
    // The CMwCmdExpNum type code, copied as is into the node. Other() puts code 2 here.
    u32 m_Type;
    // The raw word: an Integer's two's-complement bits, or a Real's IEEE bits. For example, I(-1)
    // stores 0xFFFFFFFF.
    u32 m_Bits;
};

// The cast keeps the bit pattern, so negative integers compare bit for bit with the node's
// m_Value.
SNum I(s32 value)
{
    return {CMwCmdExpNum::Type_Integer, static_cast<u32>(value)};
}

// bit_cast keeps the exact float bits, so -0.0 and 0.0 stay distinct and NaN survives the trip.
SNum R(f32 value)
{
    return {CMwCmdExpNum::Type_Real, std::bit_cast<u32>(value)};
}

// A type that is neither Integer nor Real.
SNum Other(u32 bits)
{
    // The same code 2 that the arithmetic test writes into the result beforehand, so a result the
    // operator leaves alone still reads as Other.
    return {2, bits};
}

// The type and bits go straight into a bare Num node with no conversion, so any type code,
// including an invalid one, can reach an operator.
CMwCmdExpNum* NewNum(SNum n)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->m_Type = n.m_Type;
    num->m_Value = n.m_Bits;
    return num;
}

// Trace text for a failing case. I(7) gives "7i", R(2.0f) gives "2.000000r", and any other
// non-zero code gives the integer reading with "?", so Other(2) prints "2?".
std::string Describe(SNum n)
{
    if (n.m_Type == CMwCmdExpNum::Type_Real)
        return std::to_string(std::bit_cast<f32>(n.m_Bits)) + "r";
    return std::to_string(static_cast<s32>(n.m_Bits)) + (n.m_Type ? "?" : "i");
}

// Each row names an operator class, two operands and the exact expected type and bits. The rows
// are run one by one on a fresh node.
TEST(ScriptOperators, ArithmeticPromotionAndIntegerEdges)
{
    struct SCase
    {
        u32 m_ClassId;
        SNum m_A;
        SNum m_B;
        SNum m_Result;
    };
    const f32 Inf = std::numeric_limits<f32>::infinity();
    // Worked rows. Integer division truncates toward zero, so -7 / 2 gives -3. 65536 * 65536 =
    // 2^32 wraps to 0. IntMax * 2 = 0xFFFFFFFE reads as -2. 16777217 has no exact float, so it
    // becomes 16777216.0. 6^13 = 0x30A7A6000 keeps its low word 0x0A7A6000. 10^20 exceeds 2^64 and
    // gives 0. 2^-1 = 0.5 truncates to 0.
    const SCase cases[] = {
        {CMwCmdExpDiv::ClassId, I(7), I(2), I(3)},
        {CMwCmdExpDiv::ClassId, I(7), R(2.0f), R(3.5f)},
        {CMwCmdExpDiv::ClassId, R(7.0f), I(2), R(3.5f)},
        {CMwCmdExpDiv::ClassId, I(-7), I(2), I(-3)},
        {CMwCmdExpDiv::ClassId, I(7), I(-2), I(-3)},
        {CMwCmdExpAdd::ClassId, I(IntMax), I(1), I(IntMin)},
        {CMwCmdExpSub::ClassId, I(IntMin), I(1), I(IntMax)},
        {CMwCmdExpMult::ClassId, I(65536), I(65536), I(0)},
        {CMwCmdExpMult::ClassId, I(IntMax), I(2), I(-2)},
        {CMwCmdExpMult::ClassId, I(3), I(-4), I(-12)},
        {CMwCmdExpAdd::ClassId, R(1.5f), I(2), R(3.5f)},
        {CMwCmdExpSub::ClassId, I(1), R(0.25f), R(0.75f)},
        {CMwCmdExpMult::ClassId, R(1.5f), R(-2.0f), R(-3.0f)},
        // The second operand of another type counts as an Integer.
        {CMwCmdExpAdd::ClassId, I(1), Other(2), I(3)},
        // The Integer side becomes a float before a real operation.
        {CMwCmdExpAdd::ClassId, I(16777217), R(0.0f), R(16777216.0f)},
        {CMwCmdExpPower::ClassId, I(2), I(10), I(1024)},
        {CMwCmdExpPower::ClassId, I(2), R(0.5f), R(static_cast<f32>(std::sqrt(2.0)))},
        {CMwCmdExpPower::ClassId, I(2), I(-1), I(0)},
        {CMwCmdExpPower::ClassId, I(-2), I(31), I(IntMin)},
        // Out of the 32-bit range: the low 32 bits of the 64-bit integer.
        {CMwCmdExpPower::ClassId, I(2), I(31), I(IntMin)},
        {CMwCmdExpPower::ClassId, I(6), I(13), I(0x0A7A6000)}, // 0x30A7A6000
        {CMwCmdExpPower::ClassId, I(2), I(40), I(0)},
        // Beyond 64 bits and infinite: 0.
        {CMwCmdExpPower::ClassId, I(10), I(20), I(0)},
        {CMwCmdExpPower::ClassId, I(0), I(-1), I(0)},
        {CMwCmdExpPower::ClassId, R(0.0f), I(-1), R(Inf)},
        // Integer division by zero and -2147483648 / -1 do not trap.
        {CMwCmdExpDiv::ClassId, I(7), I(0), I(0)},
        {CMwCmdExpDiv::ClassId, I(IntMin), I(-1), I(IntMin)},
        {CMwCmdExpDiv::ClassId, I(IntMin), I(1), I(IntMin)},
        {CMwCmdExpDiv::ClassId, R(1.0f), I(0), R(Inf)},
        {CMwCmdExpDiv::ClassId, R(0.0f), R(0.0f), R(NaN)},
        // A first operand of another type: the result stays as it was.
        {CMwCmdExpAdd::ClassId, Other(1), I(2), Other(0xDEAD)},
        {CMwCmdExpDiv::ClassId, Other(1), R(2.0f), Other(0xDEAD)},
    };
    for (const SCase& c : cases)
    {
        // The node is made from the row's class id and used through the shared two-operand base.
        // The ASSERT stops the test if the class id makes nothing.
        CMwNodRef<CMwCmdExpNumBin> op(static_cast<CMwCmdExpNumBin*>(NewNodFromClassId(c.m_ClassId)));
        ASSERT_TRUE(op);
        SCOPED_TRACE(op->GetClassInfo()->GetName() + std::string(" ") + Describe(c.m_A) + " " +
                     Describe(c.m_B));
        // The result is preset to type 2 and a marker value. Rows that expect the result left
        // unchanged check that both survive, and every other row needs both overwritten.
        op->m_Type = 2;
        op->m_Value = 0xDEAD;
        op->m_Value1 = NewNum(c.m_A);
        op->m_Value2 = NewNum(c.m_B);
        // Run reads both operands and picks the result type from them, as the rows show.
        op->Run();
        // The type is checked on its own, so an Integer result with the right bits but the wrong
        // type still fails.
        EXPECT_EQ(op->m_Type, c.m_Result.m_Type);
        // A NaN result is tested with isnan, because NaN payload bits may differ and NaN never
        // compares equal.
        if (c.m_Result.m_Type == CMwCmdExpNum::Type_Real && std::isnan(std::bit_cast<f32>(c.m_Result.m_Bits)))
            EXPECT_TRUE(std::isnan(op->GetRealBits()));
        else
            EXPECT_EQ(op->m_Value, c.m_Result.m_Bits) << Describe({op->m_Type, op->m_Value});
    }
}

// The result type is not fixed when the node is built. Each Run derives it again from the
// operands' current types.
TEST(ScriptOperators, TheSameNodeChangesTypeWithItsOperands)
{
    CMwCmdExpNum* divisor = NewInt(2);
    CMwNodRef<CMwCmdExpDiv> div = NewBinary<CMwCmdExpDiv>(NewInt(7), divisor);
    div->Run();
    EXPECT_EQ(div->m_Type, CMwCmdExpNum::Type_Integer);
    EXPECT_EQ(div->GetInteger(), 3);
    // The divisor node is held by div and changed in place. On the next Run, 7 / 2.0 is a Real
    // division and gives 3.5.
    divisor->SetReal(2.0f);
    div->Run();
    EXPECT_EQ(div->m_Type, CMwCmdExpNum::Type_Real);
    EXPECT_EQ(div->GetRealBits(), 3.5f);
}

// The rows give the conversion rule. It truncates toward zero, then keeps the low 32 bits of the
// 64-bit integer. For example, 2^32 + 5 gives 5, and 2^63 - 1024 gives 0xFFFFFC00, which is -1024.
// Magnitudes of 2^63 and beyond, the infinities and NaN all give 0.
TEST(ScriptOperators, RealToIntegerConversion)
{
    struct SCase
    {
        f64 m_Value;
        s32 m_Integer;
    };
    const SCase cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2147483648.0, IntMin},
        {4294967296.0 + 5.0, 5},
        {-4294967296.0 - 5.0, -5},
        {9223372036854774784.0, -1024}, // 2^63 - 1024: its low 32 bits
        {9223372036854775808.0, 0},     // 2^63
        {-9223372036854775808.0, 0},
        {std::numeric_limits<f64>::infinity(), 0},
        {-std::numeric_limits<f64>::infinity(), 0},
        {std::numeric_limits<f64>::quiet_NaN(), 0},
    };
    // The message streams the input double, so the failing row can be identified.
    for (const SCase& c : cases)
        EXPECT_EQ(ScriptRealToInteger(c.m_Value), c.m_Integer) << c.m_Value;
}

TEST(ScriptOperators, Negation)
{
    struct SCase
    {
        SNum m_Operand;
        SNum m_Result;
    };
    const SCase cases[] = {
        {I(5), I(-5)},
        {I(IntMin), I(IntMin)},
        {I(0), I(0)},
        {R(2.5f), R(-2.5f)},
        {R(0.0f), R(-0.0f)},
        {R(-0.0f), R(0.0f)},
        {Other(std::bit_cast<u32>(1.0f)), R(-1.0f)}, // any other type: a float
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Describe(c.m_Operand));
        // NewUnary sets the single m_Operand field.
        CMwNodRef<CMwCmdExpNeg> neg = NewUnary<CMwCmdExpNeg>(NewNum(c.m_Operand));
        neg->Run();
        EXPECT_EQ(neg->m_Type, c.m_Result.m_Type);
        EXPECT_EQ(neg->m_Value, c.m_Result.m_Bits); // -0.0 and 0.0 differ in their bits
    }
}

// Each row runs all four operators on the same two operands. The columns match <, <=, > and >= (1
// < 2 gives 1, 1, 0, 0). Mixed Integer and Real operands compare by value, so 3 and 3.0 are equal,
// and any NaN makes all four false.
TEST(ScriptOperators, OrderingComparisonsAndNaN)
{
    struct SCase
    {
        SNum m_A;
        SNum m_B;
        u32 m_Inf, m_InfEgal, m_Sup, m_SupEgal;
    };
    const SCase cases[] = {
        {I(3), R(3.0f), 0, 1, 0, 1},        {R(3.0f), I(3), 0, 1, 0, 1},    {I(1), I(2), 1, 1, 0, 0},
        {I(-1), I(0), 1, 1, 0, 0}, // signed
        {I(IntMin), I(IntMax), 1, 1, 0, 0}, {R(2.5f), R(2.5f), 0, 1, 0, 1}, {R(-0.5f), I(0), 1, 1, 0, 0},
        {R(NaN), R(1.0f), 0, 0, 0, 0},      {I(1), R(NaN), 0, 0, 0, 0},     {R(NaN), R(NaN), 0, 0, 0, 0},
    };
    // The class ids are in the same order as the four expected columns, so index i pairs each
    // operator with its column.
    const u32 classIds[] = {CMwCmdExpInf::ClassId, CMwCmdExpInfEgal::ClassId, CMwCmdExpSup::ClassId,
                            CMwCmdExpSupEgal::ClassId};
    for (const SCase& c : cases)
    {
        const u32 expected[] = {c.m_Inf, c.m_InfEgal, c.m_Sup, c.m_SupEgal};
        for (u32 i = 0; i < 4; ++i)
        {
            // A fresh node for every operator and row, so no result carries over from the previous
            // run.
            CMwNodRef<CMwCmdExpBoolBin> op(static_cast<CMwCmdExpBoolBin*>(NewNodFromClassId(classIds[i])));
            SCOPED_TRACE(op->GetClassInfo()->GetName() + std::string(" ") + Describe(c.m_A) + " " +
                         Describe(c.m_B));
            // 7 is neither 0 nor 1, so a Run that writes nothing is caught.
            op->m_Bool = 7;
            op->m_Value1 = NewNum(c.m_A);
            op->m_Value2 = NewNum(c.m_B);
            op->Run();
            EXPECT_EQ(op->m_Bool, expected[i]);
        }
    }

    // A first operand of another type leaves the Bool as it was.
    CMwNodRef<CMwCmdExpInf> inf = NewBinary<CMwCmdExpInf>(NewNum(Other(0)), NewInt(5));
    // With a first operand of type 2, the preset 1 must survive the Run.
    inf->m_Bool = 1;
    inf->Run();
    EXPECT_EQ(inf->m_Bool, 1u);
}

// Egal and Diff run on the same operand nodes, and Diff must always give the opposite. Values of
// different kinds never count as equal, even Integer 3 and Real 3.0, which the ordering operators
// do treat as equal. String equality is case-sensitive, vectors within a small tolerance are
// equal, and two Iso4 values do not count as equal.
TEST(ScriptOperators, EqualityNeedsOneKindAndUsesTheFirstOperandsComparison)
{
    struct SCase
    {
        const char* m_What;
        CMwCmdExp* m_A;
        CMwCmdExp* m_B;
        u32 m_Equal;
    };
    GmIso4 identity = GmIso4Identity;
    const SCase cases[] = {
        {"Integer 3 and Real 3.0", NewInt(3), NewReal(3.0f), 0},
        {"Integers", NewInt(3), NewInt(3), 1},
        {"NaNs", NewReal(NaN), NewReal(NaN), 0},
        {"strings", NewString("Ab"), NewString("Ab"), 1},
        {"strings by case", NewString("Ab"), NewString("ab"), 0},
        {"String and Num", NewString("4"), NewInt(4), 0},
        {"Num and String", NewInt(4), NewString("4"), 0},
        {"Bool and Num holding 1", NewBool(1), NewInt(1), 0},
        {"Num and Bool holding 1", NewInt(1), NewBool(1), 0},
        {"Vec2 and Vec3", NewVec2Value(1, 2), NewVec3Value(1, 2, 0), 0},
        {"near vectors", NewVec2Value(1, 2), NewVec2Value(1.000009f, 2), 1},
        {"Iso4 with itself", NewIso4Value(identity), NewIso4Value(identity), 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_What);
        // Both operators take the same two operand nodes, so every row checks Egal and Diff on
        // identical inputs.
        CMwNodRef<CMwCmdExpEgal> egal = NewBinary<CMwCmdExpEgal>(c.m_A, c.m_B);
        CMwNodRef<CMwCmdExpDiff> diff = NewBinary<CMwCmdExpDiff>(c.m_A, c.m_B);
        egal->Run();
        diff->Run();
        EXPECT_EQ(egal->m_Bool, c.m_Equal);
        // Diff must be exactly 1 - Egal, never both 0 or both 1.
        EXPECT_EQ(diff->m_Bool, 1 - c.m_Equal);
    }
}

// The second operand's Run sets the first to 100 and itself to 2. A result of 3 (1 + 2) rather
// than 102 shows that the first value was read before the second operand ran.
TEST(ScriptOperators, TheFirstOperandsValueIsCopiedBeforeTheSecondRuns)
{
    // The second operand changes the first one's value when it runs.
    CMwCmdExpNum* first = NewInt(1);
    CTestNum* second = new CTestNum(
        [first](CTestNum& self)
        {
            first->SetInteger(100);
            self.SetInteger(2);
        });
    CMwNodRef<CMwCmdExpAdd> add = NewBinary<CMwCmdExpAdd>(first, second);
    add->Run();
    EXPECT_EQ(add->GetInteger(), 3);

    // The previous Run of second left first at 100, so it is set back before the comparison.
    first->SetInteger(1);
    // second is reused and now sits under both add and inf. Its lambda still writes 100 into first
    // when it runs.
    CMwNodRef<CMwCmdExpInf> inf = NewBinary<CMwCmdExpInf>(first, second);
    inf->Run(); // 1 < 2, not 100 < 2
    EXPECT_EQ(inf->m_Bool, 1u);
}

// The second operand counts its runs. And with a false first operand, and Or with a true one, must
// give their result without running it.
TEST(ScriptOperators, AndOrShortCircuitAndNot)
{
    struct SCase
    {
        u32 m_ClassId;
        u32 m_First;
        u32 m_Second;
        u32 m_Result;
        u32 m_SecondRuns;
    };
    const SCase cases[] = {
        {CMwCmdExpAnd::ClassId, 0, 1, 0, 0}, {CMwCmdExpAnd::ClassId, 1, 0, 0, 1},
        {CMwCmdExpAnd::ClassId, 1, 1, 1, 1}, {CMwCmdExpOr::ClassId, 1, 0, 1, 0},
        {CMwCmdExpOr::ClassId, 0, 1, 1, 1},  {CMwCmdExpOr::ClassId, 0, 0, 0, 1},
    };
    for (const SCase& c : cases)
    {
        // A counter per row. The lambda reads it and the row by reference, within the iteration
        // that creates them.
        u32 runs = 0;
        CTestBool* second = new CTestBool(
            [&runs, &c](CTestBool& self)
            {
                ++runs;
                self.m_Bool = c.m_Second;
            });
        // The node is made from the row's class id. And and Or each have their own operand fields,
        // so the branch below casts to the concrete class.
        CMwNodRef<CMwCmdExpBool> op(static_cast<CMwCmdExpBool*>(NewNodFromClassId(c.m_ClassId)));
        SCOPED_TRACE(op->GetClassInfo()->GetName() + std::to_string(c.m_First) + std::to_string(c.m_Second));
        if (c.m_ClassId == CMwCmdExpAnd::ClassId)
        {
            static_cast<CMwCmdExpAnd*>(op.Get())->m_Value1 = NewBool(c.m_First);
            static_cast<CMwCmdExpAnd*>(op.Get())->m_Value2 = second;
        }
        else
        {
            static_cast<CMwCmdExpOr*>(op.Get())->m_Value1 = NewBool(c.m_First);
            static_cast<CMwCmdExpOr*>(op.Get())->m_Value2 = second;
        }
        // The preset 7 shows whether Run wrote a result.
        op->m_Bool = 7;
        op->Run();
        EXPECT_EQ(op->m_Bool, c.m_Result);
        // 0 where the second operand was skipped, 1 where it ran exactly once.
        EXPECT_EQ(runs, c.m_SecondRuns);
    }

    // Not of 0 gives 1.
    CMwNodRef<CMwCmdExpNot> no = NewUnary<CMwCmdExpNot>(NewBool(0));
    no->Run();
    EXPECT_EQ(no->m_Bool, 1u);
    // The operand is replaced by a Bool holding 5. Any non-zero value counts as true, so Not gives
    // 0.
    no->m_Operand = NewBool(5);
    no->Run();
    EXPECT_EQ(no->m_Bool, 0u);
}

// An operator without all its operands leaves its current value as it was.
TEST(ScriptOperators, MissingOperandsLeaveTheValue)
{
    CMwNodRef<CMwCmdExpAdd> add = NewScriptNod<CMwCmdExpAdd>();
    // The preset 9 must survive, because the Add has no second operand.
    add->SetInteger(9);
    add->m_Value1 = NewInt(1);
    add->Run();
    EXPECT_EQ(add->GetInteger(), 9);
    CMwNodRef<CMwCmdExpNeg> neg = NewScriptNod<CMwCmdExpNeg>();
    // The Neg has no operand at all. Nothing is checked beyond Run returning.
    neg->Run();
    CMwNodRef<CMwCmdExpEgal> egal = NewScriptNod<CMwCmdExpEgal>();
    egal->m_Bool = 1;
    egal->Run();
    EXPECT_EQ(egal->m_Bool, 1u);
}

// Value1 and Value2 of the equality classes are assigned through reflection:
// the node is held counted, a node that is not an expression or that holds
// the operator is refused.
TEST(ScriptOperators, EqualityOperandsAreWritable)
{
    // The path has one step: the member info for id ClassId + 1, which the assertions below show
    // to be Value2.
    CMwNodRef<CMwCmdExpEgal> egal = NewBinary<CMwCmdExpEgal>(NewInt(1), NewInt(2));
    CMwMemberPath path;
    path.Reserve(1);
    path.Append(reinterpret_cast<uptr>(CMwMemberInfo::FromMemberId(CMwCmdExpEgal::ClassId + 1)),
                MwPathKind_Member);
    const auto set = [&](CMwNod* nod)
    {
        // The cursor is reset so that each ParamSet walks the path from its first step.
        path.ResetCursor();
        return egal->ParamSet(&path, nod);
    };
    CMwNodRef<CMwCmdExpNum> one(NewInt(1));
    // 0 means the set succeeded, and Value2 now holds the node passed in.
    EXPECT_EQ(set(one.Get()), 0u);
    EXPECT_EQ(egal->m_Value2.Get(), one.Get());
    one.Reset(); // the operator holds its own reference
    // The operands are 1 and 1, so Egal gives 1, which also shows the operator's reference kept
    // the node alive.
    egal->Run();
    EXPECT_EQ(egal->m_Bool, 1u);

    CMwNodRef<CMwNod> plain(new CMwNod);
    // A node that is not an expression is refused with a non-zero code.
    EXPECT_NE(set(plain.Get()), 0u);
    CMwNodRef<CMwCmdExpNot> holder = NewUnary<CMwCmdExpNot>(egal.Get());
    EXPECT_NE(set(holder.Get()), 0u); // would make a cycle
    // The operator itself as its own operand is refused as well.
    EXPECT_NE(set(egal.Get()), 0u);
    // After the three refusals, Value2 still holds the Num set earlier.
    EXPECT_TRUE(egal->m_Value2->IsKindOf(CMwCmdExpNum::ClassId));

    // Read: the node held.
    path.ResetCursor();
    CMwValueHolder out;
    // ParamGet follows the same path and writes the held node into the holder.
    EXPECT_EQ(egal->ParamGet(&path, &out), 0u);
    EXPECT_EQ(out.m_Value, egal->m_Value2.Get());
}
} // namespace

namespace
{
// IdName, Run, the base's member, then the operators' own: inherited by the
// arithmetic and comparison classes from their base.
TEST(ScriptOperators, MemberEnumeration)
{
    // Each row gives a node and its member names in the order the node lists them.
    struct SCase
    {
        CMwNodRef<CMwNod> m_Nod;
        std::vector<const char*> m_Names;
    };
    const SCase cases[] = {
        {CMwNodRef<CMwNod>(NewScriptNod<CMwCmdExpAdd>().Get()),
         {"IdName", "Run", "Type", "Value1", "Value2"}},
        {CMwNodRef<CMwNod>(NewScriptNod<CMwCmdExpSupEgal>().Get()),
         {"IdName", "Run", "Bool", "Value1", "Value2"}},
        {CMwNodRef<CMwNod>(NewScriptNod<CMwCmdExpDiff>().Get()),
         {"IdName", "Run", "Bool", "Value1", "Value2"}},
        {CMwNodRef<CMwNod>(NewScriptNod<CMwCmdExpOr>().Get()), {"IdName", "Run", "Bool", "Value1", "Value2"}},
        {CMwNodRef<CMwNod>(NewScriptNod<CMwCmdExpNeg>().Get()), {"IdName", "Run", "Type", "Value"}},
        {CMwNodRef<CMwNod>(NewScriptNod<CMwCmdExpNot>().Get()), {"IdName", "Run", "Bool", "Value"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Nod->GetClassInfo()->GetName());
        // The count is asserted before the loop, so the names vector is never indexed out of
        // range.
        ASSERT_EQ(c.m_Nod->GetMemberCount(), c.m_Names.size());
        for (u32 i = 0; i < c.m_Names.size(); ++i)
        {
            // GetMemberId(i) gives the i-th member's id, which FromMemberId turns into its info.
            const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(c.m_Nod->GetMemberId(i));
            ASSERT_NE(member, nullptr);
            EXPECT_STREQ(member->m_Name, c.m_Names[i]);
        }
    }
    // Value1 of the two-operand Num base has the class id itself as its member id, and it is
    // read-only.
    const CMwMemberInfo* value1 = CMwMemberInfo::FromMemberId(CMwCmdExpNumBin::ClassId);
    EXPECT_STREQ(value1->m_Label, "Value 1");
    EXPECT_EQ(value1->m_Flags & MwAccess_Rights, static_cast<u32>(MwAccess_Read));
    // Egal's Value2 (ClassId + 1) allows read and write, which is why the ParamSet test above can
    // assign it.
    EXPECT_EQ(CMwMemberInfo::FromMemberId(CMwCmdExpEgal::ClassId + 1)->m_Flags & MwAccess_Rights,
              static_cast<u32>(MwAccess_Read | MwAccess_Write));
}
} // namespace
