#include "regatta/OrqControlPlayer.h"

MW_REGISTER_CLASS(COrqControlPlayer, CGameControlPlayerInput)

COrqControlPlayer::COrqControlPlayer() = default;

COrqControlPlayer::~COrqControlPlayer() = default;

void COrqControlPlayer::OnInputAction(const CNamedEntry*, u32, f32) {}

void COrqControlPlayer::SetupCamera(CScene*, CSystemWindow*) {}

void COrqControlPlayer::BindInputs(CInputPort*, u32) {}
