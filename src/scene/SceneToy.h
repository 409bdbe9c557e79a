// CSceneToy: a mobil with an optional life time. Least form, kept until the
// toys' own work completes it in place: the mobil with its life time in
// milliseconds (0: none), which nothing counts down yet.
#pragma once

#include "scene/SceneMobil.h"

class CSceneToy : public CSceneMobil
{
    MW_DECLARE_CLASS(CSceneToy, 0x0A012000)
public:
    CSceneToy();
    ~CSceneToy() override;

    u32 m_LifeTime = 0;
};
