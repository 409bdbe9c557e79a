// COrqUIPlayer: a local player's in-race display. Least form until the race
// HUD completes it: the framework's display holder with the message line and
// the show-or-hide states of its six panels (chat, rules, radar, heel,
// efficiency, compass), the chat's typing state and the rules panel's
// visibility flag, so that the controls and tests read what was asked.
#pragma once

#include "game/GameUIPlayer.h"
#include "regatta/OrqHudMessage.h"

class COrqUIPlayer : public CGameUIPlayer
{
    MW_DECLARE_CLASS(COrqUIPlayer, 0x21007000)
public:
    enum EPanel : u32
    {
        Panel_Chat = 0,
        Panel_Isaf,
        Panel_Radar,
        Panel_Gite,
        Panel_Efficacite,
        Panel_Boussole,
        PanelCount,
    };

    COrqUIPlayer();
    ~COrqUIPlayer() override;

    COrqHudMessage& GetMessage() { return m_Message; }

    // Panels out of range are ignored (and read as hidden).
    void TogglePanel(u32 panel);
    void SetPanelShown(u32 panel, bool shown);
    bool IsPanelShown(u32 panel) const;
    // The chat panel shown and opened for typing.
    void OpenChat();
    bool IsChatTyping() const { return m_ChatTyping; }
    // The rules panel's visibility flag (what it shows of the incidents).
    void ToggleIsafVisible() { m_IsafVisible = !m_IsafVisible; }
    bool IsIsafVisible() const { return m_IsafVisible; }

private:
    COrqHudMessage m_Message;
    bool m_PanelShown[PanelCount] = {};
    bool m_ChatTyping = false;
    bool m_IsafVisible = true;
};
