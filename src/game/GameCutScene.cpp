/*
 * Carries out the base cut scene. Start tells the application, makes the update command if it is
 * missing and stamps the start time. Stop and the destructor stop the command, and only Stop ends
 * the application's cut scene.
 */
#include "game/GameCutScene.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameApp.h"
#include "game/GameRecording.h"

MW_REGISTER_ABSTRACT(CGameCutScene, CGameNod)

CGameCutScene::CGameCutScene() = default;

CGameCutScene::~CGameCutScene()
{
    GameStopCommand(m_UpdateCommand);
}

void CGameCutScene::SetCamera(CSceneCamera*) {}

void CGameCutScene::Start()
{
    if (CGameApp* game = GetGame())
        game->BeginCutScene();
    // An existing command is kept, so a second Start does not install another.
    if (!m_UpdateCommand)
        GameStartCommand(m_UpdateCommand, this, &CGameCutScene::Update, EMwScheme_Update);
    m_StartTime = GameFrameTime();
}

void CGameCutScene::Stop()
{
    GameStopCommand(m_UpdateCommand);
    if (CGameApp* game = GetGame())
        game->EndCutScene();
}
