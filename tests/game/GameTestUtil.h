// Helpers of the game framework tests: the class records bound, a system
// engine for the archives, the scheduler on a manual clock, and small
// controls that count their steps.
#pragma once

#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GameControlPlayerIA.h"
#include "game/GameControlPlayerInput.h"
#include "system/SystemEngine.h"

#include <gtest/gtest.h>

class CGameTest : public CSchedulerFixture
{
protected:
    CGameTest() { CMwClassInfo::InitAll(); }

    CSystemEngine m_System;
};

// A computer control that counts its steps.
class CCountingControlIA : public CGameControlPlayerIA
{
public:
    void Update() override { ++m_Updates; }
    void Think() override { ++m_Thinks; }

    u32 m_Updates = 0;
    u32 m_Thinks = 0;
};

// An input control that does nothing (the abstract input class made concrete).
class CQuietControlInput : public CGameControlPlayerInput
{
public:
    void OnInputAction(const CNamedEntry*, u32, f32) override {}
    void SetupCamera(CScene*, CSystemWindow*) override {}
    void BindInputs(CInputPort*, u32) override {}
};
