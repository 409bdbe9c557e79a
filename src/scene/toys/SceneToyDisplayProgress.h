// CSceneToyDisplayProgress: the loading gauge, a toy whose look follows one
// number, the progress from 0 to 1. Least form, kept until the toys' own work
// completes it in place: the progress, clamped on every set; nothing drives
// a shader from it yet.
#pragma once

#include "scene/SceneToy.h"

class CSceneToyDisplayProgress : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyDisplayProgress, 0x0A04F000)
public:
    CSceneToyDisplayProgress();
    ~CSceneToyDisplayProgress() override;

    // Progress := value, below 0 taken as 0 and above 1 as 1 (a value that
    // is not a number is kept as it is).
    void SetProgress(f32 value);
    f32 GetProgress() const { return m_Progress; }

    f32 m_Progress = 0.f;
};
