#include "scene/SceneToy.h"

MW_REGISTER_CLASS(CSceneToy, CSceneMobil)

CSceneToy::CSceneToy() = default;

CSceneToy::~CSceneToy() = default;
