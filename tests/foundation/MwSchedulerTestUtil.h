// Helpers of the scheduler tests: a command that runs a function, a
// scheduler on a manual clock, and a check of a command buffer's ranges.
#pragma once

#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A command whose Run calls a function; counts its runs and its deletion.
class CTestCmd : public CMwCmd
{
public:
    explicit CTestCmd(std::string name = {}, std::function<void(CTestCmd&)> action = {})
        : m_Name(std::move(name)), m_Action(std::move(action))
    {
    }
    ~CTestCmd() override
    {
        if (m_DeletedFlag)
            *m_DeletedFlag = true;
    }

    void Run() override
    {
        ++m_RunCount;
        if (m_Action)
            m_Action(*this);
    }

    // Binds the command to a buffer of its own (no scheduler needed).
    void AttachTo(CMwCmdBuffer* buffer) { m_Buffer = buffer; }

    std::string m_Name;
    std::function<void(CTestCmd&)> m_Action;
    u32 m_RunCount = 0;
    bool* m_DeletedFlag = nullptr;
};

// The scheduler singleton with its buffers, on a manual clock at 0 ms,
// switched on and with its timed buffers started (clock at 1 ms).
class CSchedulerFixture : public testing::Test
{
protected:
    CSchedulerFixture() : m_ClockScope(m_Clock)
    {
        m_Core = CMwCmdBufferCore::CreateInstance();
        m_Core->CreateBuffers();
        m_Core->SetRunSwitch(true);
        m_Core->StartTime(true);
    }
    ~CSchedulerFixture() override { CMwCmdBufferCore::DeleteInstance(); }

    // Moves the manual clock on by ms and runs one frame.
    void Frame(u32 ms)
    {
        m_Clock.StepMilliseconds(ms);
        m_Core->Run();
    }

    u32 GameTime() { return *m_Core->GetClock().GetTime(); }

    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope;
    CMwCmdBufferCore* m_Core = nullptr;
};

// Every command of a buffer, bucket by bucket; each command appears once.
inline std::vector<CMwCmd*> BufferCmds(CMwCmdBuffer& buffer)
{
    std::vector<CMwCmd*> cmds;
    for (u32 b = 0; b < buffer.GetBucketCount(); ++b)
        for (u32 i = 0; i < buffer.GetBucketSize(b); ++i)
            cmds.push_back(buffer.GetCmd(b, i));
    EXPECT_EQ(cmds.size(), buffer.GetCmdCount());
    std::set<CMwCmd*> distinct(cmds.begin(), cmds.end());
    EXPECT_EQ(distinct.size(), cmds.size());
    return cmds;
}
