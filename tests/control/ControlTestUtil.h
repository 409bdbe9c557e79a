// A leaf control for the control tests: it binds to any member, counts what
// it is told and keeps one text for the saved-text table.
#pragma once

#include "control/Control.h"
#include "control/ControlContainer.h"

#include <string>

class CTestControl : public CControl
{
public:
    bool CanBindMember() override { return true; }
    void DoAction() override { ++m_Actions; }
    void OnFocusGained() override
    {
        ++m_Gained;
        CControl::OnFocusGained();
    }
    void OnFocusLost() override
    {
        ++m_Lost;
        CControl::OnFocusLost();
    }
    void SaveTexts() override
    {
        if (GetParent())
            GetParent()->PushText(m_Text.c_str());
    }
    void RestoreTexts() override
    {
        if (const char* text = GetParent() ? GetParent()->NextText() : nullptr)
            m_Text = text;
    }

    u32 m_Actions = 0;
    u32 m_Gained = 0;
    u32 m_Lost = 0;
    std::string m_Text;
};
