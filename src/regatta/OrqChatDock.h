// COrqChatDock: the race HUD's chat panel, a folding dock with an entry line
// where the player types, seven history lines showing the last chat lines
// and logged HUD messages, and two scroll buttons.
//
// The chat action or a click on the entry line asks for entry mode (the
// folded dock unfolds first, one folding away comes back); while typing the
// message line holds "Chat Mode Active" and the game's key actions are off
// (from the asking on). Enter sends the text and leaves entry mode (with no
// network to send it on, the line shows in this history only). With the
// game's auto-hide setting the dock folds itself after 10 to 40 s without
// typing, counted from its creation or from the end of its last unfold.
//
// Chat docks are made in code by the UI player: they have no class record.
#pragma once

#include "control/ControlEditString.h"
#include "regatta/OrqHudDock.h"
#include "regatta/OrqHudMessage.h"

#include <vector>

class COrqUIEdit;
class COrqUIPlayer;

class COrqChatDock : public COrqHudDock
{
public:
    static constexpr const char* HandleName = "dockChat";
    static constexpr const char* EntryName = "chatLine";
    static constexpr const char* HistoryName = "chatHistory";
    static constexpr const char* UpName = "upChat";
    static constexpr const char* DownName = "downChat";
    static constexpr const char* FontName = "Arial.Font.Knv";
    static constexpr u32 TextStyleFlags = 0x41100000;
    static constexpr u32 MaxChars = 200;
    static constexpr u32 HistoryLineCount = 7;
    static constexpr u32 MaxEntries = 100;
    static constexpr u32 CaretBlinkMs = 500;
    // The language string shown while typing.
    static constexpr u32 ChatModeSlot = 79;
    // A player's chat line ("name : text"): dark red, on the history's pale
    // backing.
    static constexpr COrqHudMessage::SColour PlayerLineColour{0.1f, 0.f, 0.f};

    struct SEntry
    {
        CFastString m_Text;
        COrqHudMessage::SColour m_Colour{1.f, 1.f, 1.f};
        bool m_Logged = false;
    };

    // Where a typed line goes: the text and the target (-1 everyone).
    using FChatSender = void (*)(const char* text, s32 target);
    // The game's chat routing (set while networking is on); without one a
    // sent line shows in this history only, as the player's own.
    static void SetChatSender(FChatSender sender) { s_ChatSender = sender; }
    static FChatSender GetChatSender() { return s_ChatSender; }

    COrqChatDock();
    // Releases the elements (the caret goes with the dock's tree).
    ~COrqChatDock() override;

    // The dock, the entry line, the scroll buttons, the history lines placed
    // one under the other and the caret.
    void BuildVisual() override;
    // The entry line and the scroll buttons; otherwise the dock's handle.
    void SetPickedItem(CPlugTree* tree) override;
    void OnElementAction(COrqUIBase* element) override;
    // Highlight of the scroll buttons; always an empty tooltip.
    void SetFocusedElement(COrqUIBase* element) override;
    // Folding leaves entry mode without sending (and clears the message line).
    void Toggle() override;

    // The dock on side 1 with its elements; the UI player's message line is
    // the one it speaks to.
    void Setup(const char* solidName, COrqUIBase* parent, COrqUIPlayer* ui);

    // Appends a text to the history (an empty text adds nothing), as one
    // entry per history line it takes: a text wider than the history goes on
    // over the next lines, broken at the last space that fits. At most 100
    // entries, the view following new lines while it shows the end. 0.
    u32 AddLine(const char* text, const COrqHudMessage::SColour& colour, bool logged);
    // The whole text last added when it was not logged, else "".
    const char* GetLastLine() const;
    // That entry's colour, else white.
    COrqHudMessage::SColour GetLastColour() const;
    // Asks for entry mode (or, in entry mode, for sending): the typing
    // starts at the next step, a folded dock unfolding, a folding one coming
    // back once folded. The game's key actions are off from the asking on.
    void OpenEntry();
    void ScrollUp();
    void ScrollDown();
    // The per-frame step (nothing while folded or unfolding, unless a line
    // is asked for or typed).
    void Update();

    bool IsInEntryMode() const { return m_Edit.GetCursor() >= 0; }
    const CControlEditString& GetEdit() const { return m_Edit; }
    CControlEditString& GetEdit() { return m_Edit; }
    u32 GetScroll() const { return m_Scroll; }
    const std::vector<SEntry>& GetEntries() const { return m_Entries; }
    COrqUIEdit* GetEntryLine() const { return m_EntryLine.Get(); }
    COrqUIEdit* GetHistoryLine(u32 line) const
    {
        return line < HistoryLineCount ? m_HistoryLines[line].Get() : nullptr;
    }
    COrqUIButton* GetUpButton() const { return m_Up.Get(); }
    COrqUIButton* GetDownButton() const { return m_Down.Get(); }
    CPlugTree* GetCaret() const { return m_Caret; }
    u32 GetIdleTime() const { return m_IdleTime; }
    bool IsValidateRequested() const { return m_ValidateRequest; }
    COrqUIPlayer* GetUIPlayer() const { return m_UI; }

private:
    // One history line's entry, the view following it while it shows the
    // end.
    void AppendEntry(const char* text, const COrqHudMessage::SColour& colour, bool logged);
    void RefreshLines();
    // Without the game's chat routing: the player's own line, shown here.
    void ShowOwnLine(const char* text);
    void EnterEntryMode();
    void LeaveEntryMode();
    // Switches the game's key actions off while typing.
    void SetTyping(bool typing);
    void SetCaretVisible(bool visible);
    void PlaceCaret();
    COrqHudMessage* GetMessageLine() const;

    static inline FChatSender s_ChatSender = nullptr;

    CMwNodRef<COrqUIEdit> m_EntryLine;
    CMwNodRef<COrqUIButton> m_Up;
    CMwNodRef<COrqUIButton> m_Down;
    CMwNodRef<COrqUIEdit> m_HistoryLines[HistoryLineCount];
    CControlEditString m_Edit;
    std::vector<SEntry> m_Entries;
    CFastString m_LastText; // the whole text of the last AddLine
    u32 m_Scroll = 0;
    CPlugTree* m_Caret = nullptr; // owned by the dock's tree
    u32 m_IdleTime = 0;           // game clock, ms
    u32 m_BlinkTime = 0;          // game clock, ms
    bool m_ValidateRequest = false;
    COrqUIPlayer* m_UI = nullptr;      // weak: the UI player owns the dock
    CPlugTree* m_LastPicked = nullptr; // weak
};
