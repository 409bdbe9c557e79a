// The typed expressions: text conversion, equality, chunk bodies and the
// literals' evaluation.
#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Builds a Vec2 literal from two Num expressions stored as its first and second components. Either
// one may be null, and the partial-literal case uses that to leave a component unset.
CMwCmdExpVec2* NewVec2(CMwCmdExpNum* x, CMwCmdExpNum* y)
{
    CMwCmdExpVec2* v = new CMwCmdExpVec2;
    v->m_Exp1 = x;
    v->m_Exp2 = y;
    return v;
}

// Integers are grouped in threes from the right with spaces, so 1234567 gives "1 234 567" and -123
// needs no separator. 3.14159 is expected as "3.14", while 1e20 switches to exponent form.
TEST(ExpressionValues, ToString)
{
    CMwCmdExpBool* yes = new CMwCmdExpBool;
    yes->m_Bool = 1;
    CMwCmdExpString* string = new CMwCmdExpString;
    string->m_String.Set("Hi there");
    // A class expression is run before conversion, and with no node given its text is "Null".
    CMwCmdExpClass* null = new CMwCmdExpClass;
    null->Run();
    struct SCase
    {
        CMwNodRef<CMwCmdExp> m_Exp;
        const char* m_Text;
    };
    const SCase cases[] = {
        {NewInt(1234567), "1 234 567"},
        {NewInt(-1234), "-1 234"},
        {NewInt(-123), "-123"},
        {NewInt(0), "0"},
        {NewInt(-1234567), "-1 234 567"},
        {NewReal(3.14159f), "3.14"},
        {NewReal(1e20f), "1e+20"}, // exponent digits as the C library writes them
        {yes, "True"},
        {new CMwCmdExpBool, "False"},
        {string, "Hi there"},
        {null, "Null"},
        {NewVec2(NewInt(1), NewReal(2.5f)), "[1,2.5]"},
        {new CMwCmdExpVec2Add, "[,]"}, // operators have no components
        {new CMwCmdExpVec3, "[,,]"},
    };
    // Text() is the helper that converts an expression and returns its text, so each case checks a
    // whole conversion.
    for (const SCase& c : cases)
        EXPECT_EQ(Text(c.m_Exp.Get()), c.m_Text);
}

// A class expression reads its node's id name. A node with no id name set gives "Nod".
TEST(ExpressionValues, ClassAndEnumText)
{
    CMwNodRef<CMwExample> named(new CMwExample);
    named->SetIdName("Boat");
    CMwNodReals plain;
    CMwCmdExpClass exp;
    CMwNod* nod = named.Get();
    // SetValue takes the address of a node pointer, not the node itself, so nod is reassigned
    // between the two calls.
    exp.SetValue(&nod);
    EXPECT_EQ(Text(&exp), "Boat");
    nod = &plain;
    exp.SetValue(&nod);
    EXPECT_EQ(Text(&exp), "Nod");

    // The member id read back from the chunk names the texts.
    CMwCmdExpEnum source;
    source.m_Value = 1;
    // Value 1 of the Enum2 member's texts is expected to read back as "Enum2 Value2" after the
    // round trip.
    source.m_Enum = CMwMemberInfo::FromMemberId(CMwExample::Member_Enum2)->AsEnum();
    CMwNodRef<CMwNod> read = LoadScriptNod(SaveScriptNod(&source));
    ASSERT_TRUE(read);
    CMwCmdExpEnum* e = static_cast<CMwCmdExpEnum*>(read.Get());
    EXPECT_EQ(Text(e), "Enum2 Value2");
    // Value 3 has no text, and the conversion gives an empty string instead of failing.
    e->m_Value = 3; // beyond the texts
    EXPECT_EQ(Text(e), "");

    // A member id that names no enumerated member fails the read.
    source.m_Enum = nullptr;
    // Clears the log first, so the search below sees only this read's messages.
    TakeLog();
    EXPECT_FALSE(LoadScriptNod(SaveScriptNod(&source)));
    EXPECT_NE(TakeLog().find("01059000"), std::string::npos);
}

// Comparison is typed: Int 1 and Real 1.0 differ, NaN never equals itself, and strings compare
// with case ("abc" is not "ABC"). For vectors, a gap of about 9e-6 at 2.0 counts as equal, but
// 1e-5 against 0 does not. Two fresh Iso4 literals are expected to be unequal.
TEST(ExpressionValues, IsEqual)
{
    struct SCase
    {
        CMwNodRef<CMwCmdExp> m_A, m_B;
        u32 m_Equal;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    CMwNodRef<CMwCmdExpVec2> base(NewVec2(NewReal(1.0f), NewReal(2.0f)));
    CMwNodRef<CMwCmdExpVec2> near(NewVec2(NewReal(1.0f), NewReal(2.000009f)));
    CMwNodRef<CMwCmdExpVec2> far(NewVec2(NewReal(0.0f), NewReal(1e-5f)));
    CMwNodRef<CMwCmdExpVec2> zero(NewVec2(NewReal(0.0f), NewReal(0.0f)));
    // Each vector literal is run so that its value is computed from its components before IsEqual
    // compares it.
    for (CMwCmdExpVec2* v : {base.Get(), near.Get(), far.Get(), zero.Get()})
        v->Run();
    CMwNodRef<CMwCmdExpString> a(new CMwCmdExpString), b(new CMwCmdExpString);
    a->m_String.Set("abc");
    b->m_String.Set("ABC");
    const SCase cases[] = {
        {NewInt(1), NewReal(1.0f), 0},
        {NewInt(1), NewInt(1), 1},
        {NewReal(nan), NewReal(nan), 0},
        {base.Get(), near.Get(), 1},
        {far.Get(), zero.Get(), 0},
        {a.Get(), b.Get(), 0},
        {new CMwCmdExpIso4, new CMwCmdExpIso4, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.m_A->IsEqual(c.m_B.Get()), c.m_Equal) << c.m_A->GetClassId();
}

// The value bytes are little endian: 1.5f is 0x3FC00000, written as 00 00 C0 3F. They sit between
// the type word and the end marker 0xFACADE01.
TEST(ExpressionValues, NumChunkBodies)
{
    CMwNodRef<CMwCmdExpNum> real(NewReal(1.5f));
    std::vector<u8> bytes = SaveScriptNod(real.Get());
    // tag 0, class id, chunk id, type 1, the float, the end marker.
    const std::vector<u8> expected = {0, 0, 0, 0, 0x00, 0x60, 0x04, 0x01, 0x00, 0x60, 0x04, 0x01,
                                      1, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F, 0x01, 0xDE, 0xCA, 0xFA};
    EXPECT_EQ(bytes, expected);
    // With a type other than the number types, no value is written. The body is 4 bytes shorter,
    // and reading it back keeps the type.
    real->m_Type = 7; // no value follows another type
    bytes = SaveScriptNod(real.Get());
    EXPECT_EQ(bytes.size(), expected.size() - 4);
    CMwNodRef<CMwNod> read = LoadScriptNod(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<CMwCmdExpNum*>(read.Get())->m_Type, 7u);
}

// The position's middle component is an Int expression, so the literal also shows that integer
// components become floats.
TEST(ExpressionValues, VectorLiteralsRunTheirComponents)
{
    CMwNodRef<CMwCmdExpVec3> axes[4];
    const f32 values[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    CMwNodRef<CMwCmdExpIso4> iso(new CMwCmdExpIso4);
    // Pointers to the four Vec3 members, so the loop can fill them in order.
    CMwNodRef<CMwCmdExpVec3>* slots[4] = {&iso->m_AxisX, &iso->m_AxisY, &iso->m_AxisZ, &iso->m_Position};
    for (u32 i = 0; i < 4; ++i)
    {
        CMwCmdExpVec3* v = new CMwCmdExpVec3;
        v->m_Exp1 = NewReal(values[i][0]);
        v->m_Exp2 = NewInt(static_cast<s32>(values[i][1]));
        v->m_Exp3 = NewReal(values[i][2]);
        *slots[i] = v;
    }
    iso->Run();
    // Column j is axis j; the translation is the position.
    EXPECT_EQ(iso->m_Value.m_Rot.m[0], 1.0f);
    EXPECT_EQ(iso->m_Value.m_Rot.m[3], 2.0f);
    EXPECT_EQ(iso->m_Value.m_Rot.m[1], 4.0f);
    EXPECT_EQ(iso->m_Value.m_Trans.z, 12.0f);

    // A literal missing a component keeps its value.
    CMwNodRef<CMwCmdExpVec2> partial(NewVec2(NewReal(5.0f), nullptr));
    partial->m_Value = {3.0f, 4.0f};
    partial->Run();
    EXPECT_EQ(partial->m_Value.x, 3.0f);
    // With the Y axis gone, the Iso4 keeps its entire previous value, including the hand-set
    // translation.
    iso->m_AxisY.Reset();
    iso->m_Value.m_Trans.z = -1.0f;
    iso->Run();
    EXPECT_EQ(iso->m_Value.m_Trans.z, -1.0f);

    // Iso4 leaves the text and logs.
    TakeLog();
    // The text is pre-filled so the check can show that ToString appends nothing and clears
    // nothing.
    CFastString text("kept");
    iso->ToString(text);
    EXPECT_STREQ(text.GetText(), "kept");
    EXPECT_EQ(TakeLog(), "Iso4 not converted in string\r\n");
}

// The bytes are written by hand: tag, class id, a chunk id equal to the class id, then a node
// reference to a Bool expression where a Num component is expected. The read must reject the
// class, and the log names the Vec2 class and chunk.
TEST(ExpressionValues, ComponentsOfTheWrongClassFailTheRead)
{
    // A Vec2 whose component is a Bool expression.
    CMwNodRef<CMwCmdExpVec2> vec(new CMwCmdExpVec2);
    CScriptTestArchive ar;
    CMwNod* nod = vec.Get();
    u32 tag = 0, classId = CMwCmdExpVec2::ClassId, chunk = CMwCmdExpVec2::ClassId;
    ar.ArchiveNat32(&tag, 1, true);
    ar.ArchiveNat32(&classId, 1, true);
    ar.ArchiveNat32(&chunk, 1, true);
    CMwNodRef<CMwCmdExpBool> wrong(new CMwCmdExpBool);
    nod = wrong.Get();
    ar.ArchiveNodRef(nod);
    TakeLog();
    EXPECT_FALSE(LoadScriptNod(ar.Bytes()));
    EXPECT_EQ(TakeLog(),
              "Script read error: class 0105C000 chunk 0105C000: node of another class than expected\r\n");
}
} // namespace
