// Casts between enumerated values and numbers, and the string operations.
#include "ScriptOperatorTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/param/MwMemberInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Builds the exact log line, ending in CRLF. The number is passed as text because the log groups
// digits with spaces.
std::string CastLog(const char* number)
{
    return std::string("Error in enum cast : trying to set value ") + number + "\r\n";
}

// Index 2 is accepted and names Enum2's third value, with no log.
TEST(ScriptCasts, NumberToEnumChecksTheIndex)
{
    CMwCmdExpNum* number = NewInt(2);
    CMwNodRef<CMwCmdExpEnumCastedNum> cast = NewUnary<CMwCmdExpEnumCastedNum>(number);
    cast->m_Enum = Enum2();
    TakeLog();
    cast->Run();
    EXPECT_EQ(cast->m_Value, 2u);
    EXPECT_EQ(Text(cast.Get()), "Enum2 Value3");
    EXPECT_EQ(TakeLog(), "");

    struct SCase
    {
        s32 m_Number;
        const char* m_Logged;
    };
    // Negative numbers keep the sign in front of spaced groups of three, so -1234567 becomes "-1
    // 234 567".
    const SCase rejected[] = {{3, "3"}, {-1, "-1"}, {12345, "12 345"}, {-1234567, "-1 234 567"}};
    for (const SCase& c : rejected)
    {
        number->SetInteger(c.m_Number);
        cast->Run();
        // A rejected index leaves the previous value in place and only logs it.
        EXPECT_EQ(cast->m_Value, 2u) << c.m_Number; // kept
        EXPECT_EQ(TakeLog(), CastLog(c.m_Logged));
    }
    number->SetInteger(0);
    cast->Run();
    EXPECT_EQ(cast->m_Value, 0u);

    // The raw 4 bytes of a Real are the index.
    number->SetReal(1.0f);
    cast->Run();
    EXPECT_EQ(cast->m_Value, 0u);
    EXPECT_EQ(TakeLog(), CastLog("1 065 353 216"));
}

// With no enum set, even index 0 is rejected and logged, and the text is empty.
TEST(ScriptCasts, WithoutDescriptorTheCastKeepsItsValueAndTheTextIsEmpty)
{
    CMwNodRef<CMwCmdExpEnumCastedNum> cast = NewUnary<CMwCmdExpEnumCastedNum>(NewInt(0));
    cast->m_Value = 1;
    TakeLog();
    cast->Run();
    EXPECT_EQ(cast->m_Value, 1u);
    EXPECT_EQ(TakeLog(), CastLog("0"));
    EXPECT_EQ(Text(cast.Get()), "");
}

TEST(ScriptCasts, EnumToNumberCopiesTheIndexAndKeepsTheType)
{
    CMwCmdExpEnum* value = new CMwCmdExpEnum;
    value->m_Enum = Enum2();
    value->m_Value = 2;
    CMwNodRef<CMwCmdExpNumCastedEnum> cast = NewUnary<CMwCmdExpNumCastedEnum>(value);
    cast->Run();
    EXPECT_EQ(cast->m_Type, CMwCmdExpNum::Type_Integer);
    EXPECT_EQ(cast->GetInteger(), 2);
    EXPECT_EQ(Text(cast.Get()), "2");
    // Run copies the index but never sets the type, so a Real type stays and holds index 1 as raw
    // bits.
    cast->m_Type = CMwCmdExpNum::Type_Real; // as a file may store it
    value->m_Value = 1;
    cast->Run();
    EXPECT_EQ(cast->m_Type, CMwCmdExpNum::Type_Real);
    EXPECT_EQ(cast->m_Value, 1u);
}

// Only ASCII letters change: '-', '9' and the byte above 0x7F pass through. A node with
// m_UpperCase left unset lowers the text.
TEST(ScriptStrings, UpDownCaseMapsAsciiLettersOnly)
{
    CMwNodRef<CMwCmdExpStringUpDownCase> upper = NewUnary<CMwCmdExpStringUpDownCase>(NewString("Abc-9\xE9z"));
    upper->m_UpperCase = 1;
    upper->Run();
    EXPECT_EQ(upper->m_String.Compare(CFastString("ABC-9\xE9Z")), 0);
    CMwNodRef<CMwCmdExpStringUpDownCase> lower = NewUnary<CMwCmdExpStringUpDownCase>(NewString("Abc-9"));
    lower->Run();
    EXPECT_STREQ(lower->m_String.GetText(), "abc-9");
}

TEST(ScriptStrings, Trunc)
{
    struct SCase
    {
        const char* m_Source;
        const char* m_Separator;
        u32 m_KeepLeft;
        u32 m_Include;
        const char* m_Result;
    };
    // The first separator splits the source, and the match is case-sensitive. With no match the
    // whole source is kept on either side. An empty separator matches at position 0: the left side
    // is "" and the right side is the whole source.
    const SCase cases[] = {
        {"a.b.c", ".", 1, 1, "a."},
        {"a.b.c", ".", 1, 0, "a"},
        {"a.b.c", ".", 0, 1, ".b.c"},
        {"a.b.c", ".", 0, 0, "b.c"},
        {"a.b.c", "/", 1, 1, "a.b.c"},
        {"a.b.c", "/", 0, 0, "a.b.c"},
        {"a.B.c", "b", 1, 0, "a.B.c"},
        {"a.B.c", "B", 1, 0, "a."},
        {"key::value", "::", 0, 0, "value"},
        {"key::value", "::", 1, 1, "key::"},
        {"abc", "", 1, 1, ""},
        {"abc", "", 1, 0, ""},
        {"abc", "", 0, 1, "abc"},
        {"abc", "", 0, 0, "abc"},
        {"", ".", 1, 1, ""},
        {"abc.", ".", 0, 0, ""},
        {".abc", ".", 1, 1, "."},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_Source) + " at '" + c.m_Separator + "' left " +
                     std::to_string(c.m_KeepLeft) + " include " + std::to_string(c.m_Include));
        CMwNodRef<CMwCmdExpStringTrunc> trunc = NewScriptNod<CMwCmdExpStringTrunc>();
        trunc->m_Source = NewString(c.m_Source);
        trunc->m_Separator = NewString(c.m_Separator);
        trunc->m_IncludeSeparator = NewBool(c.m_Include);
        trunc->m_KeepLeft = c.m_KeepLeft;
        // Starting from "stale" shows that Run overwrites the result, including when the result is
        // empty.
        trunc->m_String.Set("stale");
        trunc->Run();
        EXPECT_STREQ(trunc->m_String.GetText(), c.m_Result);
    }
}

TEST(ScriptStrings, ConcatJoinsTheTextsOfAnyTwoValues)
{
    struct SCase
    {
        CMwCmdExp* m_A;
        CMwCmdExp* m_B;
        const char* m_Result;
    };
    CMwCmdExpEnum* value = new CMwCmdExpEnum;
    value->m_Enum = Enum2();
    // Integers are grouped with spaces and Bools print as True or False. The enum literal's index
    // is never set, and it prints as Value1.
    const SCase cases[] = {
        {NewInt(1234), NewString("xy"), "1 234xy"}, {NewBool(1), NewReal(0.5f), "True0.5"},
        {NewString(""), NewString(""), ""},         {value, NewBool(0), "Enum2 Value1False"},
        {NewVec2Value(1, 2), NewInt(-5), "[,]-5"},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMwCmdExpStringConcat> concat = NewBinary<CMwCmdExpStringConcat>(c.m_A, c.m_B);
        concat->Run();
        EXPECT_STREQ(concat->m_String.GetText(), c.m_Result);
        concat->Run(); // recomputed, not appended
        EXPECT_STREQ(concat->m_String.GetText(), c.m_Result);
    }

    // Operands are run before their text is taken.
    CMwNodRef<CMwCmdExpStringConcat> nested =
        NewBinary<CMwCmdExpStringConcat>(NewBinary<CMwCmdExpAdd>(NewInt(1), NewInt(2)).Get(), NewString("!"));
    // The Add operand runs first, so its text is 3, not empty.
    nested->Run();
    EXPECT_STREQ(nested->m_String.GetText(), "3!");
}
} // namespace
