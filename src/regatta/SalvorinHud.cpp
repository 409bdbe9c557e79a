// The race HUD of the local players, built when a race starts.
#include "game/GamePlayer.h"
#include "geometry/GmRect.h"
#include "hms/HmsCamera.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqEfficiencyDock.h"
#include "regatta/OrqHeelDock.h"
#include "regatta/OrqHudDock.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/Salvorin.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"

namespace
{
// The configuration's panel states, in their stored order.
enum ESavedPanel : u32
{
    // Each enumerator indexes both COrqConfig::m_PanelShown and SavedPanels, so the order here has
    // to match the order in which the configuration stores its panel states.
    Saved_Chat,
    Saved_Compass,
    Saved_Efficiency,
    Saved_Heel,
    Saved_Rules,
    Saved_Radar,
    Saved_Count
};
// The UI player's panel of each saved state.
constexpr u32 SavedPanels[Saved_Count] = {COrqUIPlayer::Panel_Chat,       COrqUIPlayer::Panel_Boussole,
                                          COrqUIPlayer::Panel_Efficacite, COrqUIPlayer::Panel_Gite,
                                          COrqUIPlayer::Panel_Isaf,       COrqUIPlayer::Panel_Radar};
// The configuration's array must hold exactly Saved_Count u32 entries. A new saved panel therefore
// needs a new enumerator, a new SavedPanels entry and a larger config array, all together.
static_assert(sizeof(COrqConfig::m_PanelShown) / sizeof(u32) == Saved_Count);
} // namespace

// Creates and attaches a COrqUIPlayer and initialises it with the regatta scene's clear colour. It
// limits its main camera to `rect`, then builds every panel and dock with its saved visibility.
// The chat dock ends up as the race text display. A null player creates nothing.
void CSalvorin::CreateUIPlayers(CGamePlayer* player, const GmRect& rect)
{
    if (!player)
        return;
    // The node reference keeps the new UI alive while SetUI attaches it to the player.
    CMwNodRef<COrqUIPlayer> ui = new COrqUIPlayer;
    player->SetUI(ui.Get());

    // Black remains the clear colour when there is no current regatta, when it is not a
    // COrqRegatta, or when it has no scene.
    GmVec3 clearColour{0.f, 0.f, 0.f};
    CMwNod* regatta = GetCurrentRegatta();
    if (regatta && regatta->IsKindOf(COrqRegatta::ClassId))
        if (CScene3d* scene = static_cast<COrqRegatta*>(regatta)->CGameStage::GetScene())
            clearColour = scene->m_CameraClearColor;
    // Init needs to run before GetMainCamera, which reads the camera this call sets up.
    ui->Init(GetWindow(), clearColour);
    if (CSceneCamera* camera = ui->GetMainCamera())
        if (CHmsCamera* hms = camera->GetHmsCamera())
            hms->SetDrawRect(rect.m_X0, rect.m_Y0, rect.m_X1, rect.m_Y1);

    // Without a configuration every panel starts shown. With one, any nonzero stored value becomes
    // 1.
    u32 shown[Saved_Count] = {1, 1, 1, 1, 1, 1};
    if (const COrqConfig* config = GetConfig())
        for (u32 i = 0; i < Saved_Count; ++i)
            shown[i] = config->m_PanelShown[i] ? 1 : 0;
    ui->CreateResultsPanel();
    ui->CreateMainPanel();
    ui->CreateRulesDock(shown[Saved_Rules]);
    ui->CreatePenaltyPanel();
    // Only the chat dock's pointer is kept, because it becomes the race text display below.
    COrqHudDock* chat = ui->CreateChatDock(shown[Saved_Chat]);
    ui->CreateRadarDock(shown[Saved_Radar]);
    ui->CreateHeelDock(shown[Saved_Heel]);
    ui->CreateEfficiencyDock(shown[Saved_Efficiency]);
    ui->CreateCompassDock(shown[Saved_Compass]);
    SetRaceTextDisplay(chat);
}

// Copies the current panel visibility back into the configuration. It uses only the first player
// that is a COrqPlayer with a human player info. The loop returns after that player even when its
// UI is not a COrqUIPlayer, in which case the configuration is left unchanged. Later human players
// are never read.
void CSalvorin::KeepHudPanelStates()
{
    COrqConfig* config = GetConfig();
    if (!config)
        return;
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGamePlayer* player = GetPlayer(i);
        if (!player || !player->IsKindOf(COrqPlayer::ClassId))
            continue;
        const COrqPlayerInfo* info = static_cast<COrqPlayer*>(player)->GetPlayerInfo();
        if (!info || info->m_PlayerType != EOrqPlayerType_Human)
            continue;
        const CGameUIPlayer* ui = player->GetUI();
        if (ui && ui->IsKindOf(COrqUIPlayer::ClassId))
        {
            // SavedPanels translates each saved index into the UI player's panel id, so saved
            // state p comes from IsPanelShown(SavedPanels[p]).
            const auto* hud = static_cast<const COrqUIPlayer*>(ui);
            // A dock still turning counts in the state it turns to.
            for (u32 p = 0; p < Saved_Count; ++p)
                config->m_PanelShown[p] = hud->IsPanelShown(SavedPanels[p]) ? 1 : 0;
        }
        return;
    }
}

// Applies `shown` to every player whose UI is a COrqUIPlayer. Players without a UI, or with a
// different UI class, are skipped.
void CSalvorin::ShowRaceDisplays(bool shown)
{
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (CGameUIPlayer* ui = GetPlayer(i) ? GetPlayer(i)->GetUI() : nullptr;
            ui && ui->IsKindOf(COrqUIPlayer::ClassId))
            static_cast<COrqUIPlayer*>(ui)->SetDisplayShown(shown);
}

// Pushes the test values held in this object into the first player's HUD: the main panel's helm
// and sail indicators, the heel dock and the efficiency dock. It does nothing when there are no
// players or when player 0's UI is not a COrqUIPlayer.
void CSalvorin::ShowTestIndicators()
{
    CGamePlayer* first = GetPlayerCount() > 0 ? GetPlayer(0) : nullptr;
    CGameUIPlayer* holder = first ? first->GetUI() : nullptr;
    if (!holder || !holder->IsKindOf(COrqUIPlayer::ClassId))
        return;
    auto* ui = static_cast<COrqUIPlayer*>(holder);
    if (COrqMainPanel* panel = ui->GetMainPanel())
    {
        panel->SetHelmCurrent(m_TestBarreIndicatorCurrent);
        panel->SetHelmTarget(m_TestBarreIndicatorGoal);
        panel->SetSailCurrent(m_TestVoileIndicatorCurrent);
        panel->SetSailTarget(m_TestVoileIndicatorGoal);
    }
    // The cast relies on GetHudPart returning the heel dock for Hud_Heel and the efficiency dock
    // for Hud_Efficiency. A null part is skipped.
    if (auto* heel = static_cast<COrqHeelDock*>(ui->GetHudPart(COrqUIPlayer::Hud_Heel)))
        heel->SetValue(m_TestGite);
    if (auto* efficiency = static_cast<COrqEfficiencyDock*>(ui->GetHudPart(COrqUIPlayer::Hud_Efficiency)))
        efficiency->SetValue(m_TestEfficacite);
}
