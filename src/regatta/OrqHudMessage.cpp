/*
 * Runs the status line. ShowColoured sets the text and colour unless the line is held, and logs
 * the message to its own history and the chat dock. Update clears an unheld line after the
 * timeout. When the line is empty, Update pulls in the chat's last line without logging it again.
 */
#include "regatta/OrqHudMessage.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/OrqUIPlayer.h"

COrqHudMessage::SColour COrqHudMessage::KindColour(u32 kind)
{
    return kind == 1 ? SColour{1.0f, 0.0f, 0.0f} : SColour{0.1f, 0.2f, 0.0f};
}

f32 COrqHudMessage::Now()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The live time is scaled by 0.001 into seconds, so a reading of 15000 becomes 15.0.
    return core ? static_cast<f32>(core->GetClock().GetLiveTime()) * 0.001f : 0.f;
}

void COrqHudMessage::ShowOnPanel() const
{
    COrqMainPanel* panel = m_Owner ? m_Owner->GetMainPanel() : nullptr;
    if (!panel)
        return;
    panel->SetStatusColour(m_Colour.r, m_Colour.g, m_Colour.b);
    panel->SetStatusText(m_Text.GetText());
}

void COrqHudMessage::ShowColoured(const char* text, const SColour& colour, u32 noLog, u32 hold)
{
    if (text == nullptr)
        text = "";
    // A held line keeps its text, but the new message below is still logged.
    if (m_Held == 0)
    {
        m_Colour = colour;
        m_Text = text;
        ShowOnPanel();
        m_Shown = true;
        m_ShownTime = Now();
    }
    if (noLog == 0)
    {
        AddHistory(text, colour);
        if (COrqChatDock* chat = m_Owner ? m_Owner->GetChatDock() : nullptr)
            chat->AddLine(text, colour, true);
    }
    // A hold of 0 never releases an existing hold; only Clear sets it back to 0.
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
    ShowOnPanel();
    m_Held = 0;
}

void COrqHudMessage::Update()
{
    if (m_Held == 0)
    {
        const f32 now = Now();
        m_CurrentTime = now;
        // Example: a line shown at 10.0 s clears on the first update after 25.0 s.
        if (now - m_ShownTime > TimeoutSeconds)
            Clear();
    }
    // The status line and the chat it repeats are the main panel's and the
    // chat dock's: a HUD missing either shows no chat line.
    COrqMainPanel* panel = m_Owner ? m_Owner->GetMainPanel() : nullptr;
    COrqChatDock* chat = m_Owner ? m_Owner->GetChatDock() : nullptr;
    if (!panel || !panel->GetText(COrqMainPanel::El_Status) || !chat || m_Text.GetLength() != 0)
        return;
    const char* last = chat->GetLastLine();
    if (last[0] != '\0')
        ShowColoured(last, chat->GetLastColour(), 1, 0);
}

void COrqHudMessage::AddHistory(const char* text, const SColour& colour)
{
    // Once 100 lines are kept, the oldest is erased before each addition, so the size stays at
    // 100.
    if (m_History.size() >= MaxHistory)
        m_History.erase(m_History.begin());
    SHistoryLine& line = m_History.emplace_back();
    line.m_Text = text;
    line.m_Colour = colour;
    line.m_Logged = true;
}
