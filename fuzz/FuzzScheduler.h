// The scheduler the command-stepping targets run for each input, started
// on whatever clock the target has put in place.
#pragma once

#include "foundation/cmd/MwCmdBufferCore.h"

inline CMwCmdBufferCore* FuzzStartScheduler()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::CreateInstance();
    core->CreateBuffers();
    core->SetRunSwitch(true);
    core->StartTime(true);
    return core;
}
