// Vector and transform operators: sums, scaling, the point transform, the
// cross product, composition and inversion of transforms, dot products,
// evaluation order and text.
#include "ScriptOperatorTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A quarter turn about Z: the X axis goes to Y, Y to -X.
GmIso4 QuarterTurnZ(f32 tx, f32 ty, f32 tz)
{
    // Column 0 is where X goes, (0, 1, 0), and column 1 is where Y goes, (-1, 0, 0); Z's column
    // keeps the identity's.
    GmIso4 iso = GmIso4Identity;
    iso.m_Rot.SetColumn(0, GmVec3{0, 1, 0});
    iso.m_Rot.SetColumn(1, GmVec3{-1, 0, 0});
    iso.m_Trans.Set(tx, ty, tz);
    return iso;
}

GmIso4 Translation(f32 x, f32 y, f32 z)
{
    GmIso4 iso = GmIso4Identity;
    iso.m_Trans.Set(x, y, z);
    return iso;
}

void ExpectVec2(const GmVec2& v, f32 x, f32 y)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}

// A fixed absolute 1e-6 rather than FLOAT_EQ, so a computed value near zero matches an expected 0.
void ExpectVec3(const GmVec3& v, f32 x, f32 y, f32 z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

// Compares the nine rotation entries by flat index, streaming the index so a failure names the
// entry, then compares the translation.
void ExpectIso4(const GmIso4& iso, const GmIso4& expected)
{
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(iso.m_Rot.m[i], expected.m_Rot.m[i], 1e-6f) << i;
    ExpectVec3(iso.m_Trans, expected.m_Trans.x, expected.m_Trans.y, expected.m_Trans.z);
}

// Runs the operator node and returns it, so a test can read m_Value or its number right after.
template <class T>
T& Evaluate(CMwNodRef<T>& nod)
{
    nod->Run();
    return *nod;
}

TEST(ScriptVectorOperators, Vec2)
{
    auto add = NewBinary<CMwCmdExpVec2Add>(NewVec2Value(1, 2), NewVec2Value(0.5f, -4));
    ExpectVec2(Evaluate(add).m_Value, 1.5f, -2);
    auto sub = NewBinary<CMwCmdExpVec2Sub>(NewVec2Value(1, 2), NewVec2Value(0.5f, -4));
    ExpectVec2(Evaluate(sub).m_Value, 0.5f, 6);
    auto neg = NewUnary<CMwCmdExpVec2Neg>(NewVec2Value(1, -2));
    ExpectVec2(Evaluate(neg).m_Value, -1, 2);
    auto byInt = NewBinary<CMwCmdExpVec2Mult>(NewInt(2), NewVec2Value(1.5f, -1));
    ExpectVec2(Evaluate(byInt).m_Value, 3, -2);
    auto byReal = NewBinary<CMwCmdExpVec2Mult>(NewReal(0.5f), NewVec2Value(1.5f, -1));
    ExpectVec2(Evaluate(byReal).m_Value, 0.75f, -0.5f);
    // (1, 2)·(3, -4) = 3 - 8 = -5; the type is set to Real first, as a file would set it.
    auto dot = NewBinary<CMwCmdExpNumDotProduct2>(NewVec2Value(1, 2), NewVec2Value(3, -4));
    dot->m_Type = CMwCmdExpNum::Type_Real;
    EXPECT_EQ(Evaluate(dot).GetRealBits(), -5.0f);
}

TEST(ScriptVectorOperators, Vec3)
{
    auto add = NewBinary<CMwCmdExpVec3Add>(NewVec3Value(1, 2, 3), NewVec3Value(1, 1, -1));
    ExpectVec3(Evaluate(add).m_Value, 2, 3, 2);
    auto sub = NewBinary<CMwCmdExpVec3Sub>(NewVec3Value(1, 2, 3), NewVec3Value(1, 1, -1));
    ExpectVec3(Evaluate(sub).m_Value, 0, 1, 4);
    auto neg = NewUnary<CMwCmdExpVec3Neg>(NewVec3Value(1, -2, 0.5f));
    ExpectVec3(Evaluate(neg).m_Value, -1, 2, -0.5f);
    auto mult = NewBinary<CMwCmdExpVec3Mult>(NewInt(-3), NewVec3Value(1, 0, 2));
    ExpectVec3(Evaluate(mult).m_Value, -3, 0, -6);
    // X cross Y is Z; swapping the operands gives -Z.
    auto cross = NewBinary<CMwCmdExpVec3Product>(NewVec3Value(1, 0, 0), NewVec3Value(0, 1, 0));
    ExpectVec3(Evaluate(cross).m_Value, 0, 0, 1);
    auto crossBack = NewBinary<CMwCmdExpVec3Product>(NewVec3Value(0, 1, 0), NewVec3Value(1, 0, 0));
    ExpectVec3(Evaluate(crossBack).m_Value, 0, 0, -1);

    // Dot products keep the type read from the file and store a float.
    auto dot = NewBinary<CMwCmdExpNumDotProduct3>(NewVec3Value(1, 2, 3), NewVec3Value(4, 5, 6));
    // 1*4 + 2*5 + 3*6 = 32.
    dot->m_Type = CMwCmdExpNum::Type_Real;
    EXPECT_EQ(Evaluate(dot).GetRealBits(), 32.0f);
    EXPECT_EQ(dot->m_Type, CMwCmdExpNum::Type_Real);
    // With Integer set, the run keeps that type and still stores 32 as a float.
    dot->m_Type = CMwCmdExpNum::Type_Integer;
    EXPECT_EQ(Evaluate(dot).m_Type, CMwCmdExpNum::Type_Integer);
    EXPECT_EQ(dot->GetRealBits(), 32.0f);
}

TEST(ScriptVectorOperators, Transforms)
{
    // The point (1, 0, 0) turned a quarter about Z and moved by (0, 0, 5).
    auto point = NewBinary<CMwCmdExpVec3MultIso>(NewVec3Value(1, 0, 0), NewIso4Value(QuarterTurnZ(0, 0, 5)));
    // X turned a quarter goes to (0, 1, 0), then (0, 0, 5) is added.
    ExpectVec3(Evaluate(point).m_Value, 0, 1, 5);
    // The translation is always added, the rotation read by rows.
    GmIso4 rows = GmIso4Identity;
    rows.m_Rot.SetRow(0, GmVec3{1, 2, 3});
    rows.m_Trans.Set(10, 20, 30);
    auto byRows = NewBinary<CMwCmdExpVec3MultIso>(NewVec3Value(1, 1, 1), NewIso4Value(rows));
    // Row 0 (1, 2, 3) against (1, 1, 1) gives 6, and rows 1 and 2 of the identity give 1 each;
    // adding (10, 20, 30) gives 16, 21, 31.
    ExpectVec3(Evaluate(byRows).m_Value, 16, 21, 31);

    // A translation by (1, 0, 0), then a quarter turn about Z.
    auto moveThenTurn =
        NewBinary<CMwCmdExpIso4Mult>(NewIso4Value(Translation(1, 0, 0)), NewIso4Value(QuarterTurnZ(0, 0, 0)));
    // The translation (1, 0, 0) is itself turned to (0, 1, 0), so the left operand acts first.
    ExpectIso4(Evaluate(moveThenTurn).m_Value, QuarterTurnZ(0, 1, 0));
    auto turnThenMove =
        NewBinary<CMwCmdExpIso4Mult>(NewIso4Value(QuarterTurnZ(0, 0, 0)), NewIso4Value(Translation(1, 0, 0)));
    // Turning first leaves the later move (1, 0, 0) as it is.
    ExpectIso4(Evaluate(turnThenMove).m_Value, QuarterTurnZ(1, 0, 0));

    auto inverse = NewUnary<CMwCmdExpIso4Inverse>(NewIso4Value(Translation(1, 2, 3)));
    ExpectIso4(Evaluate(inverse).m_Value, Translation(-1, -2, -3));
    // A turn and a move: the inverse brings the moved point back.
    auto turned = NewUnary<CMwCmdExpIso4Inverse>(NewIso4Value(QuarterTurnZ(0, 1, 5)));
    GmIso4 expected = QuarterTurnZ(0, 0, 0);
    expected.m_Rot.Transpose();
    expected.m_Trans.Set(-1, 0, -5);
    // Transposed rotation, and translation -Rᵀt: Rᵀ takes (0, 1, 5) to (1, 0, 5), negated to (-1,
    // 0, -5).
    ExpectIso4(Evaluate(turned).m_Value, expected);
    // Not checked: a scale is transposed as if it were a rotation.
    GmIso4 scaled = GmIso4Identity;
    scaled.m_Rot.m[0] = 2;
    scaled.m_Rot.m[1] = 3;
    auto skew = NewUnary<CMwCmdExpIso4Inverse>(NewIso4Value(scaled));
    // The 3 from m[1] reappears at m[3], as in a transpose, and the 2 on the diagonal stays.
    EXPECT_EQ(Evaluate(skew).m_Value.m_Rot.m[0], 2.0f);
    EXPECT_EQ(skew->m_Value.m_Rot.m[3], 3.0f);
}

TEST(ScriptVectorOperators, TheFirstOperandsValueIsCopiedBeforeTheSecondRuns)
{
    // Its value is changed while the second operand evaluates, so the result shows which value the
    // sum used.
    CMwCmdExpVec2* first = NewVec2Value(1, 1);
    // A scale factor whose evaluation moves the first operand.
    CMwCmdExpVec2* second = NewVec2Value(2, 2);
    CTestNum* scale = new CTestNum(
        [first](CTestNum& self)
        {
            first->m_Value.Set(100, 100);
            self.SetInteger(1);
        });
    // scale times second is 1 * (2, 2); running scale sets first to (100, 100).
    auto moved = NewBinary<CMwCmdExpVec2Mult>(scale, second);
    auto add = NewBinary<CMwCmdExpVec2Add>(first, moved.Get());
    // (1, 1) + (2, 2) = (3, 3): the sum used first's value from before the second operand ran, not
    // (100, 100).
    ExpectVec2(Evaluate(add).m_Value, 3, 3);

    // Reset; running moved again inside the dot moves first again.
    first->m_Value.Set(1, 1);
    auto dot = NewBinary<CMwCmdExpNumDotProduct2>(first, moved.Get());
    // (1, 1)·(2, 2) = 4, again from first's earlier value.
    EXPECT_EQ(Evaluate(dot).GetRealBits(), 4.0f);
}

TEST(ScriptVectorOperators, TextOfOperatorsHasNoComponents)
{
    auto vec2 = NewBinary<CMwCmdExpVec2Add>(NewVec2Value(1, 2), NewVec2Value(3, 4));
    auto vec3 = NewUnary<CMwCmdExpVec3Neg>(NewVec3Value(1, 2, 3));
    CFastString text;
    Evaluate(vec2).ToString(text);
    // Only brackets and commas, one comma fewer than the components.
    EXPECT_STREQ(text.GetText(), "[,]");
    Evaluate(vec3).ToString(text);
    EXPECT_STREQ(text.GetText(), "[,,]");
    // Two transform results never compare equal.
    auto a = NewUnary<CMwCmdExpIso4Inverse>(NewIso4Value(GmIso4Identity));
    auto b = NewUnary<CMwCmdExpIso4Inverse>(NewIso4Value(GmIso4Identity));
    Evaluate(a);
    Evaluate(b);
    EXPECT_EQ(a->IsEqual(b.Get()), 0u);
}
} // namespace
