// CGameMenuLabel: a menu text that grows by 5 % while it has the focus. The
// text height is saved when the focus comes and put back when it goes.
#pragma once

#include "control/ControlLabel.h"

class CGameMenuLabel : public CControlLabel
{
    MW_DECLARE_CLASS(CGameMenuLabel, 0x0300F000)
public:
    // A label that cannot take the keyboard focus.
    CGameMenuLabel();
    ~CGameMenuLabel() override;

    // Nothing with a solid of its own; otherwise the label's text.
    void BuildVisual() override;
    // The height is saved and becomes 1.05 times it, the text is rebuilt,
    // then the control's gain. A label already grown does not grow again.
    void OnFocusGained() override;
    // The saved height comes back (once, when the label had grown), the text
    // is rebuilt, then the control's loss.
    void OnFocusLost() override;
    // The focus effect and a click's press; Return is not taken: a caption
    // does nothing with it, and the control it describes (focused with it
    // in the same line) must get it.
    void UpdateFocused() override;

    // The height kept while focused.
    f32 GetSavedHeight() const { return m_SavedHeight; }

private:
    f32 m_SavedHeight = 0.f;
    bool m_Grown = false;
};
