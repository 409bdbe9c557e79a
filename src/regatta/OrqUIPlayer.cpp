#include "regatta/OrqUIPlayer.h"

MW_REGISTER_CLASS(COrqUIPlayer, CGameUIPlayer)

COrqUIPlayer::COrqUIPlayer() = default;

COrqUIPlayer::~COrqUIPlayer() = default;
