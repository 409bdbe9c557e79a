// Helpers of the game framework tests: the class records bound, a system
// engine for the archives, the scheduler on a manual clock, and small
// controls that count their steps.
#pragma once

#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameControlPlayerIA.h"
#include "game/GameControlPlayerInput.h"
#include "system/SystemEngine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

class CGameTest : public CSchedulerFixture
{
protected:
    CGameTest() { CMwClassInfo::InitAll(); }

    CSystemEngine m_System;
};

// A natural or bool member of the node read by its id, 0xFFFFFFFF when the
// read fails.
inline u32 ReadU32Member(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    CMwValueHolder out;
    if (nod.ParamGet(&path, &out) != MwParam_Ok || out.m_Value == nullptr)
        return 0xFFFFFFFFu;
    return *static_cast<const u32*>(out.m_Value);
}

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
