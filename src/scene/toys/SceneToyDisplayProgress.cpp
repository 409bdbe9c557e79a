#include "scene/toys/SceneToyDisplayProgress.h"

MW_REGISTER_CLASS(CSceneToyDisplayProgress, CSceneToy)

CSceneToyDisplayProgress::CSceneToyDisplayProgress() = default;

CSceneToyDisplayProgress::~CSceneToyDisplayProgress() = default;

void CSceneToyDisplayProgress::SetProgress(f32 value)
{
    if (value < 0.f)
        value = 0.f;
    else if (value > 1.f)
        value = 1.f;
    m_Progress = value;
}
