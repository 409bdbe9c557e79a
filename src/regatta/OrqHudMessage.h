// COrqHudMessage: the one-line message display of a player's race HUD.
// Least form until the race HUD completes it: it keeps the line's text,
// colour, shown and held states and the lines written to the player's chat
// history, so that callers and tests read what it was shown.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <vector>

class COrqHudMessage
{
public:
    struct SColour
    {
        f32 r, g, b;
    };
    // Colour kinds: 0 normal, 1 red.
    static SColour KindColour(u32 kind);

    // While held the line keeps its text; a history flag of 0 also appends
    // the text to the chat history; a non-zero hold value holds the line.
    void ShowColoured(const char* text, const SColour& colour, u32 noLog, u32 hold);
    void Show(const char* text, u32 colourKind, u32 noLog, u32 hold);
    // Empties the line and releases the hold.
    void Clear();

    const CFastString& GetText() const { return m_Text; }
    const SColour& GetColour() const { return m_Colour; }
    bool IsShown() const { return m_Shown; }
    u32 GetHeld() const { return m_Held; }
    // The chat history lines, oldest first.
    const std::vector<CFastString>& GetHistory() const { return m_History; }

private:
    CFastString m_Text;
    SColour m_Colour{1.f, 1.f, 1.f};
    bool m_Shown = false;
    u32 m_Held = 0;
    std::vector<CFastString> m_History;
};
