#include "game/modes/Galevin.h"

#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameMobil.h"
#include "game/GamePlayer.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinRace.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneToy.h"
#include "scene/toys/SceneToySandYacht.h"

MW_REGISTER_CLASS(CGalevin, CGameApp)

namespace
{
constexpr u32 Read = MwAccess_Read;
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
constexpr u32 ReadSetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CGalevin::SMwMembers
{
    using C = CGalevin;
    static inline CMwMemberInfoClass Race =
        MwMemberClass(Member_Race, "Race", MW_FIELD(C, m_Race), "Race", Read, MwToolFlags_Default,
                      &CGalevinRace::s_MwClassInfo);
    static inline CMwMemberInfoAction Reset =
        MwMemberAction(Member_Reset, "Reset", MW_ACTION(C, Reset), "Reset", MwAccess_Write);
    static inline CMwMemberInfo WindDirection =
        MwMemberValue(EMwType_Real, Member_WindDirection, "WindDirection", MW_FIELD(C, m_WindDirection),
                      "Wind Direction", ReadSetByNod);
    static inline CMwMemberInfo WindSpeed = MwMemberValue(
        EMwType_Real, Member_WindSpeed, "WindSpeed", MW_FIELD(C, m_WindSpeed), "Wind Speed", ReadSetByNod);
    static inline CMwMemberInfoContainer GameMobils =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_GameMobils, "GameMobils",
                          MW_FIELD(C, m_GameMobils), "Game Mobils", ReadWrite, MwToolFlags_Default, ReadWrite,
                          "GameMobil", &CGameMobil::s_MwClassInfo);
    static inline CMwMemberInfo SeaLevelBase =
        MwMemberValue(EMwType_Real, Member_SeaLevelBase, "SeaLevelBase", MW_FIELD(C, m_SeaLevelBase),
                      "Sea Level Base", ReadWrite);
    static inline CMwMemberInfo SeaLevelCoef =
        MwMemberValue(EMwType_Real, Member_SeaLevelCoef, "SeaLevelCoef", MW_FIELD(C, m_SeaLevelCoef),
                      "Sea Level Coef", ReadWrite);

    static inline CMwMemberInfo* Table[] = {&Race,       &Reset,        &WindDirection, &WindSpeed,
                                            &GameMobils, &SeaLevelBase, &SeaLevelCoef};
};
MW_REGISTER_MEMBERS(CGalevin, CGalevin::SMwMembers::Table)

const char* const CGalevin::HudSolidFiles[HudSolid_Count] = {
    "UIHeart.Solid.Knv",      "UIGoldPan.Solid.Knv",  "UIFanFemale1.Solid.Knv",
    "UIFanFemale2.Solid.Knv", "UIFanMale1.Solid.Knv", "UIFanMale2.Solid.Knv",
};
const char* const CGalevin::HudSoundFiles[HudSound_Count] = {
    "UIHeart.Sound.Knv", "UIGoldPan.Sound.Knv", "UIKiss.Sound.Knv",  "UIGroovy.Sound.Knv",
    "UIYeah.Sound.Knv",  "UIGreat.Sound.Knv",   "UISwing.Sound.Knv",
};

CGalevin::CGalevin() = default;

CGalevin::~CGalevin() = default;

void CGalevin::OnDependencyReleased(CMwNod* nod)
{
    CGameApp::OnDependencyReleased(nod);
}

u32 CGalevin::VirtualSet(CMwMemberPath* path, const void* value)
{
    return CGameApp::VirtualSet(path, value);
}

void CGalevin::Start() {}

void CGalevin::Exit()
{
    CGameApp::Exit();
}

u32 CGalevin::AddPlayer(CGamePlayer* player)
{
    return CGameApp::AddPlayer(player);
}

void CGalevin::HideMenu() {}

void CGalevin::SetWind(f32 direction, f32 speed)
{
    m_WindDirection = direction;
    m_WindSpeed = speed;
}

void CGalevin::SetRace(CGalevinRace* race)
{
    m_Race = race;
}

void CGalevin::SetRaceScene(CScene3d* scene)
{
    m_RaceScene = scene;
}

bool CGalevin::LoadRace(const char*)
{
    return false;
}

CGamePlayer* CGalevin::CreatePlayer()
{
    return nullptr;
}

void CGalevin::StartRace() {}

void CGalevin::Reset() {}

void CGalevin::ResetRace() {}

void CGalevin::ExitToMenu() {}

void CGalevin::AddMediaFolders(CSystemEngine*) {}

CSceneSector* CGalevin::GetStartLocation(u32, GmIso4& location) const
{
    location.SetIdentity();
    return nullptr;
}

void CGalevin::PlaceYacht(u32) {}

void CGalevin::BindInputs() {}

void CGalevin::StepLogic()
{
    StepBoostEnd();
}

void CGalevin::ShowMenu() {}

void CGalevin::StepMenu() {}

bool CGalevin::StepExitCountdownForTricks()
{
    return false;
}

CGalevinPilotState* CGalevin::GetPilotState(u32 playerIndex)
{
    return playerIndex < m_PilotStates.GetCount() ? &m_PilotStates[playerIndex] : nullptr;
}

const CGalevinPilotState* CGalevin::GetPilotState(u32 playerIndex) const
{
    return playerIndex < m_PilotStates.GetCount() ? &m_PilotStates[playerIndex] : nullptr;
}

CSceneToySandYacht* CGalevin::GetYacht(u32 playerIndex) const
{
    if (playerIndex >= GetPlayerCount())
        return nullptr;
    CGamePlayer* player = GetPlayer(playerIndex);
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    if (mobil == nullptr || !mobil->IsKindOf(CSceneToySandYacht::ClassId))
        return nullptr;
    return static_cast<CSceneToySandYacht*>(mobil);
}

CGalevinControlPlayer* CGalevin::GetControl(u32 playerIndex) const
{
    if (playerIndex >= GetPlayerCount())
        return nullptr;
    CGamePlayer* player = GetPlayer(playerIndex);
    CGameControlPlayer* control = player ? player->GetControl() : nullptr;
    if (control == nullptr || !control->IsKindOf(CGalevinControlPlayer::ClassId))
        return nullptr;
    return static_cast<CGalevinControlPlayer*>(control);
}

CScene2d* CGalevin::GetHudScene(u32 playerIndex) const
{
    CGalevinControlPlayer* control = GetControl(playerIndex);
    return control ? control->GetHudScene() : nullptr;
}

void CGalevin::DropHudToys(bool) {}

void CGalevin::DropWatchedToy(CSceneToy*& toy)
{
    toy = nullptr;
}
