// COrqHudMessage: the one-line message display of a player's race HUD (the
// status line at the bottom of the main panel). The game, the racing rules,
// the chat and the panels' tooltips speak to the player through it.
//
// The line shows its text on the main panel's status element and logs its
// messages to the chat dock's history (marked as logged, so that the status
// line never shows them again); a panel the HUD lacks (or does not have yet)
// is left out. The line keeps its own text and colour and its own log of the
// messages it logged, which the game reads whatever panels exist. A held line
// takes no new text and does not time out; an unheld line clears 15 s of
// game clock after it was set. An empty status line shows the chat dock's
// last line when that line was received rather than logged.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <vector>

class COrqUIPlayer;

class COrqHudMessage
{
public:
    struct SColour
    {
        f32 r, g, b;
    };
    // One logged message.
    struct SHistoryLine
    {
        CFastString m_Text;
        SColour m_Colour{1.f, 1.f, 1.f};
        bool m_Logged = false;
        const char* GetText() const { return m_Text.GetText(); }
    };
    // Seconds after which an unheld line clears.
    static constexpr f32 TimeoutSeconds = 15.0f;
    // Logged messages kept, oldest dropped first.
    static constexpr u32 MaxHistory = 100;

    // Colour kinds: 0 (0.1, 0.2, 0.0), 1 red; other kinds read as 0.
    static SColour KindColour(u32 kind);

    // Unheld: the status text and colour, shown, the shown time from the game
    // clock. No-log 0: the text is logged (and added to the chat dock's
    // history) even while held. A non-zero hold value replaces the held value.
    void ShowColoured(const char* text, const SColour& colour, u32 noLog, u32 hold);
    void Show(const char* text, u32 colourKind, u32 noLog, u32 hold);
    // Empties the line (colour white) and releases the hold.
    void Clear();
    // The per-frame step: the timeout while unheld, then, with a main panel
    // and a chat dock, an empty status line takes the chat's last line when
    // it was not logged.
    void Update();

    const CFastString& GetText() const { return m_Text; }
    const SColour& GetColour() const { return m_Colour; }
    bool IsShown() const { return m_Shown; }
    u32 GetHeld() const { return m_Held; }
    f32 GetShownTime() const { return m_ShownTime; }
    f32 GetCurrentTime() const { return m_CurrentTime; }
    // The messages logged, oldest first.
    const std::vector<SHistoryLine>& GetHistory() const { return m_History; }

    COrqUIPlayer* GetOwner() const { return m_Owner; }
    void SetOwner(COrqUIPlayer* owner) { m_Owner = owner; }

    // Game clock now, seconds (0 without a scheduler).
    static f32 Now();

private:
    void AddHistory(const char* text, const SColour& colour);
    // The main panel's status element, when the HUD has one.
    void ShowOnPanel() const;

    COrqUIPlayer* m_Owner = nullptr; // the UI player embedding the line
    CFastString m_Text;
    SColour m_Colour{1.f, 1.f, 1.f};
    bool m_Shown = false;
    u32 m_Held = 0;
    f32 m_ShownTime = 0.f;
    f32 m_CurrentTime = 0.f;
    std::vector<SHistoryLine> m_History;
};
