// The benchmarks' scheduler: the class registry set up, the scheduler
// with its buffers on a manual clock, switched on and its game clock
// running; deleted again with the object.
#pragma once

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwClassInfo.h"
#include "platform/Clock.h"

class CBenchSchedulerClock
{
public:
    CBenchSchedulerClock() : m_Scope(m_Clock)
    {
        CMwClassInfo::InitAll();
        m_Core = CMwCmdBufferCore::CreateInstance();
        m_Core->CreateBuffers();
        m_Core->SetRunSwitch(true);
        m_Core->StartTime(true);
    }
    ~CBenchSchedulerClock() { CMwCmdBufferCore::DeleteInstance(); }
    CBenchSchedulerClock(const CBenchSchedulerClock&) = delete;
    CBenchSchedulerClock& operator=(const CBenchSchedulerClock&) = delete;

    // Moves the manual clock on by ms and runs one frame.
    void Frame(u32 ms)
    {
        m_Clock.StepMilliseconds(ms);
        m_Core->Run();
    }
    CMwCmdBufferCore* GetCore() const { return m_Core; }

private:
    CPlatformClockManual m_Clock;
    CPlatformClockScope m_Scope;
    CMwCmdBufferCore* m_Core = nullptr;
};
