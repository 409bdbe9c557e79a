// COrqHudMessage: the one-line message display of a player's race HUD (the
// status line at the bottom of the main panel). The game, the racing rules,
// the chat and the panels' tooltips speak to the player through it.
//
// The line keeps the status element's text and colour and the chat history
// its messages are logged to (marked as logged, so that the status line never
// shows them again); a held line takes no new text and does not time out.
// An unheld line clears 15 s of game clock after it was set.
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
    // One chat history entry: logged entries came from the message line.
    struct SHistoryLine
    {
        CFastString m_Text;
        SColour m_Colour{1.f, 1.f, 1.f};
        bool m_Logged = false;
        const char* GetText() const { return m_Text.GetText(); }
    };
    // Seconds after which an unheld line clears.
    static constexpr f32 TimeoutSeconds = 15.0f;
    // History entries kept, oldest dropped first.
    static constexpr u32 MaxHistory = 100;

    // Colour kinds: 0 (0.1, 0.2, 0.0), 1 red; other kinds read as 0.
    static SColour KindColour(u32 kind);

    // Unheld: the status text and colour, shown, the shown time from the game
    // clock. No-log 0: the text is logged to the chat history even while
    // held. A non-zero hold value replaces the held value.
    void ShowColoured(const char* text, const SColour& colour, u32 noLog, u32 hold);
    void Show(const char* text, u32 colourKind, u32 noLog, u32 hold);
    // Empties the line (colour white) and releases the hold.
    void Clear();
    // The per-frame step: the timeout while unheld, then an empty status
    // line takes the chat's last line when it was not logged.
    void Update();

    // A chat line received (not logged): the status line may show it.
    void AddChatLine(const char* text, const SColour& colour);
    // The last history entry's text, "" when it is logged or there is none.
    const char* GetLastLine() const;
    SColour GetLastColour() const;

    const CFastString& GetText() const { return m_Text; }
    const SColour& GetColour() const { return m_Colour; }
    bool IsShown() const { return m_Shown; }
    u32 GetHeld() const { return m_Held; }
    f32 GetShownTime() const { return m_ShownTime; }
    f32 GetCurrentTime() const { return m_CurrentTime; }
    // The chat history, oldest first.
    const std::vector<SHistoryLine>& GetHistory() const { return m_History; }

    COrqUIPlayer* GetOwner() const { return m_Owner; }
    void SetOwner(COrqUIPlayer* owner) { m_Owner = owner; }

    // Game clock now, seconds (0 without a scheduler).
    static f32 Now();

private:
    void AddHistory(const char* text, const SColour& colour, bool logged);

    COrqUIPlayer* m_Owner = nullptr; // the UI player embedding the line
    CFastString m_Text;
    SColour m_Colour{1.f, 1.f, 1.f};
    bool m_Shown = false;
    u32 m_Held = 0;
    f32 m_ShownTime = 0.f;
    f32 m_CurrentTime = 0.f;
    std::vector<SHistoryLine> m_History;
};
