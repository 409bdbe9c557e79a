#include "game/modes/GalevinControlPlayer.h"

#include "game/modes/Galevin.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"

MW_REGISTER_CLASS(CGalevinControlPlayer, CGameControlPlayerInput)

CGalevinControlPlayer::CGalevinControlPlayer() = default;

CGalevinControlPlayer::~CGalevinControlPlayer() = default;

void CGalevinControlPlayer::OnInputAction(const CNamedEntry*, u32, f32) {}

void CGalevinControlPlayer::SetupCamera(CScene*, CSystemWindow*) {}

void CGalevinControlPlayer::BindInputs(CInputPort*, u32) {}

void CGalevinControlPlayer::Attach(CGalevin* game)
{
    RemoveCamera();
    if (game == nullptr || game->GetRaceScene() == nullptr)
        return;
    CMwNodRef<CSceneCamera> camera(new CSceneCamera);
    SetCamera(camera.Get());
    camera->Setup(game->GetRaceScene(), game->GetWindow(), CGalevin::CameraFieldOfView, true);
    camera->SwitchOn();
}

void CGalevinControlPlayer::UpdateIndicators(CGalevin*) {}

void CGalevinControlPlayer::SetHudScene(CScene2d* scene)
{
    m_HudScene = scene;
}
