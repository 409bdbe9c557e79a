#include "game/GameCutScene.h"

MW_REGISTER_ABSTRACT(CGameCutScene, CGameNod)

CGameCutScene::CGameCutScene() = default;

CGameCutScene::~CGameCutScene() = default;
