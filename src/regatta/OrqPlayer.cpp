#include "regatta/OrqPlayer.h"

MW_REGISTER_CLASS(COrqPlayer, CGamePlayer)

COrqPlayer::COrqPlayer() = default;

COrqPlayer::~COrqPlayer() = default;
