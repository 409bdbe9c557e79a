#include "control/GameMenuLabel.h"

#include "control/ControlEffect.h"

MW_REGISTER_CLASS(CGameMenuLabel, CControlLabel)

CGameMenuLabel::CGameMenuLabel()
{
    SetFlag(Flag_CanHaveFocus, false);
}

CGameMenuLabel::~CGameMenuLabel() = default;

void CGameMenuLabel::BuildVisual()
{
    if (HasFlag(Flag_HasSolid))
        return;
    CControlLabel::BuildVisual();
}

void CGameMenuLabel::OnFocusGained()
{
    // A second gain without a loss between (a line with no page focusing
    // itself again) does not grow it again.
    if (!m_Grown)
    {
        m_Grown = true;
        m_SavedHeight = m_Height;
        m_Height = m_SavedHeight * 1.05f;
        RebuildText();
    }
    CControl::OnFocusGained();
}

void CGameMenuLabel::OnFocusLost()
{
    // A label told twice of the loss (its container's loss, then its own)
    // puts the height back once.
    if (m_Grown)
    {
        m_Grown = false;
        m_Height = m_SavedHeight;
        RebuildText();
    }
    CControl::OnFocusLost();
}

void CGameMenuLabel::UpdateFocused()
{
    if (CControlEffect* effect = GetFocusEffect())
        effect->Update();
    if (HasFlag(Flag_Pressed))
    {
        SetFlag(Flag_Pressed, false);
        DoAction();
    }
}
