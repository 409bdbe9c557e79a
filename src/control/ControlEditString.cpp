/*
 * Edits by copying: each insert or delete builds a std::string from the current bytes, changes it
 * and writes the whole text back with SetBytes. ProcessKeys hands the keyboard's events in order
 * to ApplyKey, which clamps the cursor before every key, so moving and deleting stay within 0 to
 * the length.
 */
#include "control/ControlEditString.h"

#include "control/ControlEngine.h"
#include "system/SystemKeyboard.h"

#include <string>

CControlEditString::CControlEditString() = default;

CControlEditString::~CControlEditString() = default;

void CControlEditString::ClampCursor()
{
    const s32 length = static_cast<s32>(GetLength());
    if (m_Cursor > length)
        m_Cursor = length;
}

s32 CControlEditString::InsertChar(u8 c)
{
    const u32 length = GetLength();
    // A negative maximum means no limit; with maximum 3 and text "abc" the call answers 3 and
    // leaves text and cursor as they are.
    if (m_MaxLength >= 0 && length >= static_cast<u32>(m_MaxLength))
        return m_MaxLength;
    std::string text(m_Text.GetText(), length);
    // With no cursor the byte goes to the end: text "ab" and x give "abx" with cursor 1.
    if (m_Cursor < 0)
    {
        text.push_back(static_cast<char>(c));
        m_Cursor = 1;
    }
    else
    {
        // Clamping keeps the insert position inside the string: cursor 5 on "abc" inserts at 3 and
        // becomes 4.
        ClampCursor();
        text.insert(text.begin() + m_Cursor, static_cast<char>(c));
        ++m_Cursor;
    }
    m_Text.SetBytes(static_cast<u32>(text.size()), text.data());
    return m_Cursor;
}

void CControlEditString::DeleteAtCursor()
{
    if (m_Cursor < 0 || static_cast<u32>(m_Cursor) >= GetLength())
        return;
    std::string text(m_Text.GetText(), GetLength());
    text.erase(static_cast<size_t>(m_Cursor), 1);
    m_Text.SetBytes(static_cast<u32>(text.size()), text.data());
}

void CControlEditString::ProcessKeys()
{
    if (const CSystemKeyboard* keyboard = CControlEngine::GetCurrentKeyboard())
        ProcessKeys(*keyboard);
}

void CControlEditString::ProcessKeys(const CSystemKeyboard& keyboard)
{
    const CFastBuffer<SSystemKeyEvent>& events = keyboard.GetEvents();
    for (u32 i = 0; i < events.GetCount(); ++i)
        if (!ApplyKey(events[i].m_Code, events[i].m_Char))
            return;
}

bool CControlEditString::ApplyKey(s32 code, u8 c)
{
    // A cursor of -1 survives the clamp; Right then makes it 0, while Left, Backspace and Delete
    // leave it as it is.
    ClampCursor();
    const s32 length = static_cast<s32>(GetLength());
    switch (code)
    {
    case Key_Enter:
        return false;
    case Key_Right:
        if (m_Cursor < length)
            ++m_Cursor;
        break;
    case Key_Left:
        if (m_Cursor > 0)
            --m_Cursor;
        break;
    case Key_Backspace:
        if (m_Cursor > 0)
        {
            // Backspace steps left, then deletes there: "abc" with cursor 2 becomes "ac" with
            // cursor 1.
            --m_Cursor;
            DeleteAtCursor();
        }
        break;
    case Key_Delete:
        if (m_Cursor < length)
            DeleteAtCursor();
        break;
    case Key_Home:
        m_Cursor = 0;
        break;
    case Key_End:
        m_Cursor = length;
        break;
    default:
        // Control characters and DEL are not text.
        if (c >= 32 && c != 127)
            InsertChar(c);
        break;
    }
    return true;
}
