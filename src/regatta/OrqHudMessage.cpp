#include "regatta/OrqHudMessage.h"

COrqHudMessage::SColour COrqHudMessage::KindColour(u32 kind)
{
    return kind == 1 ? SColour{1.0f, 0.0f, 0.0f} : SColour{0.1f, 0.2f, 0.0f};
}

void COrqHudMessage::ShowColoured(const char* text, const SColour& colour, u32 noLog, u32 hold)
{
    if (m_Held == 0)
    {
        m_Colour = colour;
        m_Text = text != nullptr ? text : "";
        m_Shown = true;
    }
    if (noLog == 0)
        m_History.emplace_back(text != nullptr ? text : "");
    if (hold != 0)
        m_Held = hold;
}

void COrqHudMessage::Show(const char* text, u32 colourKind, u32 noLog, u32 hold)
{
    ShowColoured(text, KindColour(colourKind), noLog, hold);
}

void COrqHudMessage::Clear()
{
    m_Shown = false;
    m_Colour = {1.f, 1.f, 1.f};
    m_Text = "";
    m_Held = 0;
}
