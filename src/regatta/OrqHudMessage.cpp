#include "regatta/OrqHudMessage.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "regatta/OrqUIPlayer.h"

COrqHudMessage::SColour COrqHudMessage::KindColour(u32 kind)
{
    return kind == 1 ? SColour{1.0f, 0.0f, 0.0f} : SColour{0.1f, 0.2f, 0.0f};
}

f32 COrqHudMessage::Now()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? static_cast<f32>(core->GetClock().GetLiveTime()) * 0.001f : 0.f;
}

void COrqHudMessage::ShowColoured(const char* text, const SColour& colour, u32 noLog, u32 hold)
{
    if (text == nullptr)
        text = "";
    if (m_Held == 0)
    {
        m_Colour = colour;
        m_Text = text;
        m_Shown = true;
        m_ShownTime = Now();
    }
    if (noLog == 0)
        AddHistory(text, colour, true);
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

void COrqHudMessage::Update()
{
    if (m_Held == 0)
    {
        const f32 now = Now();
        m_CurrentTime = now;
        if (now - m_ShownTime > TimeoutSeconds)
            Clear();
    }
    // The status line and the chat it repeats are the main panel's and the
    // chat dock's: a HUD missing either shows no chat line.
    if (m_Owner && (!m_Owner->GetMainPanel() || !m_Owner->GetChatDock()))
        return;
    if (m_Text.GetLength() == 0)
    {
        const char* last = GetLastLine();
        if (last[0] != '\0')
            ShowColoured(last, GetLastColour(), 1, 0);
    }
}

void COrqHudMessage::AddChatLine(const char* text, const SColour& colour)
{
    AddHistory(text ? text : "", colour, false);
}

const char* COrqHudMessage::GetLastLine() const
{
    if (m_History.empty() || m_History.back().m_Logged)
        return "";
    return m_History.back().GetText();
}

COrqHudMessage::SColour COrqHudMessage::GetLastColour() const
{
    return m_History.empty() ? SColour{1.f, 1.f, 1.f} : m_History.back().m_Colour;
}

void COrqHudMessage::AddHistory(const char* text, const SColour& colour, bool logged)
{
    if (m_History.size() >= MaxHistory)
        m_History.erase(m_History.begin());
    SHistoryLine& line = m_History.emplace_back();
    line.m_Text = text;
    line.m_Colour = colour;
    line.m_Logged = logged;
}
