#include "regatta/OrqUIPlayer.h"

MW_REGISTER_CLASS(COrqUIPlayer, CGameUIPlayer)

COrqUIPlayer::COrqUIPlayer() = default;

COrqUIPlayer::~COrqUIPlayer() = default;

void COrqUIPlayer::TogglePanel(u32 panel)
{
    if (panel < PanelCount)
        SetPanelShown(panel, !m_PanelShown[panel]);
}

void COrqUIPlayer::SetPanelShown(u32 panel, bool shown)
{
    if (panel >= PanelCount)
        return;
    m_PanelShown[panel] = shown;
    if (panel == Panel_Chat && !shown)
        m_ChatTyping = false;
}

bool COrqUIPlayer::IsPanelShown(u32 panel) const
{
    return panel < PanelCount && m_PanelShown[panel];
}

void COrqUIPlayer::OpenChat()
{
    m_PanelShown[Panel_Chat] = true;
    m_ChatTyping = true;
}
