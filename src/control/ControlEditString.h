// CControlEditString: a one-line text editor record (not a node) that the
// text controls embed: a text, a cursor and an optional maximum length,
// edited from the key events the current keyboard collected this frame.
//
// The cursor is a character index from 0 to the text length, or -1 (none).
// A cursor left past the end of a text that became shorter (a text written
// from outside, or an edit undone by the owner) is brought back to the
// length before a key acts, so no key reads or writes past the text.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

class CControl;
class CSystemKeyboard;

class CControlEditString
{
public:
    // Key codes of the system keyboard that edit.
    enum : s32
    {
        Key_Enter = 0,
        Key_Right = 5,
        Key_Left = 6,
        Key_Backspace = 76,
        Key_Delete = 77,
        Key_Home = 78,
        Key_End = 79,
    };

    CControlEditString();
    virtual ~CControlEditString();

    // Inserts a byte at the cursor and answers the cursor after it. A full
    // text (maximum length reached) changes nothing and answers the maximum
    // length; with no cursor (-1) the byte is appended and the cursor
    // becomes 1.
    s32 InsertChar(u8 c);
    // Removes the character at the cursor (the cursor stays); nothing with
    // no cursor or a cursor at or past the end.
    void DeleteAtCursor();
    // The frame's key events of the control engine's current keyboard;
    // nothing without one.
    void ProcessKeys();
    // The frame's key events of that keyboard, in order, until an Enter.
    void ProcessKeys(const CSystemKeyboard& keyboard);

    const CFastString& GetText() const { return m_Text; }
    void SetText(const char* text) { m_Text = CFastString(text ? text : ""); }
    u32 GetLength() const { return m_Text.GetLength(); }
    s32 GetCursor() const { return m_Cursor; }
    void SetCursor(s32 cursor) { m_Cursor = cursor; }
    // A cursor above the text length becomes the length.
    void ClampCursor();
    s32 GetMaxLength() const { return m_MaxLength; }
    void SetMaxLength(s32 maxLength) { m_MaxLength = maxLength; }
    CControl* GetOwner() const { return m_Owner; }
    void SetOwner(CControl* owner) { m_Owner = owner; }

private:
    // Applies one key event; false for an Enter (the frame's remaining
    // events are left alone).
    bool ApplyKey(s32 code, u8 c);

    CFastString m_Text;
    s32 m_Cursor = -1;
    s32 m_MaxLength = -1;
    CControl* m_Owner = nullptr; // weak, not used here
};
