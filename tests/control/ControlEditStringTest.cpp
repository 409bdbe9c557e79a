// The one-line editor: the frame's key events applied in order, the maximum
// length, the keys that cannot act, and a cursor left outside the text.
#include "control/ControlEditString.h"
#include "control/ControlValueTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using E = CControlEditString;

// One key event: a key code (-1 for a typed character) and a character.
struct SKey
{
    s32 m_Code;
    char m_Char;
};
SKey Ch(char c)
{
    return {-1, c};
}
SKey K(s32 code)
{
    return {code, 0};
}
} // namespace

TEST(ControlEditString, KeysOfOneFrame)
{
    struct SCase
    {
        const char* m_Name;
        const char* m_Text;
        s32 m_Cursor;
        s32 m_MaxLength;
        std::vector<SKey> m_Keys;
        const char* m_Expected;
        s32 m_ExpectedCursor;
    };
    const SCase cases[] = {
        {"full text", "abc", 1, 3, {Ch('d')}, "abc", 1},
        {"typed, left, typed", "", -1, -1, {Ch('a'), Ch('b'), K(E::Key_Left), Ch('x')}, "axb", 2},
        {"backspace", "axb", 2, -1, {K(E::Key_Backspace)}, "ab", 1},
        {"delete", "ab", 1, -1, {K(E::Key_Delete)}, "a", 1},
        {"enter stops the frame", "", -1, -1, {Ch('a'), K(E::Key_Enter), Ch('b')}, "a", 1},
        {"tab and DEL refused, space taken", "", 0, -1, {Ch('\t'), Ch(127), Ch(' ')}, " ", 1},
        {"home, end", "abc", 1, -1, {K(E::Key_Home), Ch('x'), K(E::Key_End), Ch('y')}, "xabcy", 5},
        {"right at the end, left at 0",
         "ab",
         2,
         -1,
         {K(E::Key_Right), K(E::Key_Home), K(E::Key_Left)},
         "ab",
         0},
        {"backspace at 0", "ab", 0, -1, {K(E::Key_Backspace)}, "ab", 0},
        {"maximum length 0", "", 0, 0, {Ch('a')}, "", 0},
        {"no cursor appends, cursor 1", "xy", -1, -1, {Ch('z')}, "xyz", 1},
        {"bytes above 0x7F are text", "", 0, -1, {Ch('\xE9')}, "\xE9", 1},
        // A cursor at -1 or past the end deletes nothing.
        {"delete with no cursor", "ab", -1, -1, {K(E::Key_Delete)}, "ab", -1},
        // A cursor past a text that became shorter is brought to its end.
        {"cursor past the end, typed", "ab", 6, -1, {Ch('x')}, "abx", 3},
        {"cursor past the end, backspace", "ab", 6, -1, {K(E::Key_Backspace)}, "a", 1},
        {"cursor past the end, delete", "ab", 6, -1, {K(E::Key_Delete)}, "ab", 2},
    };
    for (const SCase& c : cases)
    {
        CTestKeyboard keyboard;
        for (const SKey& key : c.m_Keys)
        {
            if (key.m_Code == -1)
                keyboard.Type(std::string(1, key.m_Char));
            else
                keyboard.Key(key.m_Code);
        }
        CControlEditString edit;
        edit.SetText(c.m_Text);
        edit.SetCursor(c.m_Cursor);
        edit.SetMaxLength(c.m_MaxLength);
        edit.ProcessKeys();
        EXPECT_STREQ(edit.GetText().GetText(), c.m_Expected) << c.m_Name;
        EXPECT_EQ(edit.GetCursor(), c.m_ExpectedCursor) << c.m_Name;
    }
}

TEST(ControlEditString, InsertAndDeleteDirectly)
{
    CControlEditString edit;
    edit.SetMaxLength(2);
    EXPECT_EQ(edit.InsertChar('a'), 1);
    EXPECT_EQ(edit.InsertChar('b'), 2);
    EXPECT_EQ(edit.InsertChar('c'), 2) << "a full text answers the maximum length";
    EXPECT_STREQ(edit.GetText().GetText(), "ab");
    edit.SetCursor(5);
    edit.DeleteAtCursor();
    edit.SetCursor(-1);
    edit.DeleteAtCursor();
    EXPECT_STREQ(edit.GetText().GetText(), "ab") << "no cursor or one past the end deletes nothing";

    // Without a current keyboard nothing happens.
    CControlEngine::SetCurrentKeyboard(nullptr);
    edit.ProcessKeys();
    EXPECT_STREQ(edit.GetText().GetText(), "ab");
}
