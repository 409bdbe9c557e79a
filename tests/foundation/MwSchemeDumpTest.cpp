// The scheduler's dump of its schemes (LogSchemes) and the layout watch that
// logs it again once a new layout has settled.
#include "LogCapture.h"
#include "MwSchedulerTestUtil.h"
#include "foundation/cmd/MwCmdFastCall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CSchemeDumpTest : public CSchedulerFixture
{
protected:
    CTestCmd* Add(u32 scheme)
    {
        m_Cmds.emplace_back(new CTestCmd);
        m_Cmds.back()->SetScheme(scheme);
        m_Cmds.back()->Install();
        return m_Cmds.back().Get();
    }

    // The dumps' header lines in the captured text.
    static u32 CountDumps(const std::string& text)
    {
        u32 n = 0;
        for (size_t at = text.find("Schemes: "); at != std::string::npos; at = text.find("Schemes: ", at + 1))
            ++n;
        return n;
    }

    std::vector<CMwNodRef<CTestCmd>> m_Cmds;
};
} // namespace

// Timed schemes first, then the per-frame ones in index order; empty schemes
// left out; each bucket of a timed buffer in turn; a fast call names its node;
// a command being uninstalled is flagged until the next run purges it.
TEST_F(CSchemeDumpTest, LogsEverySchemeAndCommandInRunOrder)
{
    Add(EMwScheme_Update);
    CTestCmd* target = Add(EMwScheme_DeviceInput);
    CMwNodRef<CMwCmdFastCall> call = new CMwCmdFastCall(target, &CTestCmd::Run);
    call->SetScheme(EMwScheme_Update);
    call->Install();
    Add(EMwScheme_SlowLogic);
    Add(EMwScheme_SlowLogic);
    Add(EMwScheme_SimulationStep);
    Add(EMwScheme_Render)->Uninstall();

    CLogCapture capture;
    m_Core->LogSchemes();
    EXPECT_EQ(capture.Text(), "Schemes: 7 commands in 5 schemes, timed buffers running\r\n"
                              "Scheme 133, timed every 10 ms in 1 bucket: 1 command\r\n"
                              "  133.0.0 CTestCmd\r\n"
                              "Scheme 135, timed every 100 ms in 2 buckets: 2 commands\r\n"
                              "  135.0.0 CTestCmd\r\n"
                              "  135.1.0 CTestCmd\r\n"
                              "Scheme 2, per frame: 1 command\r\n"
                              "  2.0.0 CTestCmd\r\n"
                              "Scheme 22, per frame: 2 commands\r\n"
                              "  22.0.0 CTestCmd\r\n"
                              "  22.0.1 CMwCmdFastCall on CTestCmd\r\n"
                              "Scheme 35, per frame: 1 command\r\n"
                              "  35.0.0 CTestCmd (removal pending)\r\n");
    call->Uninstall();
}

TEST(CSchemeDumpEmptyTest, SchedulerWithoutBuffersLogsItsHeaderOnly)
{
    CMwNodRef<CMwCmdBufferCore> core = new CMwCmdBufferCore;
    CLogCapture capture;
    core->LogSchemes();
    EXPECT_EQ(capture.Text(), "Schemes: 0 commands in 0 schemes, timed buffers stopped\r\n");
}

// The watch logs a layout once it has held for the settle frames, not while it
// keeps changing, and once only; a new layout is logged again after settling.
TEST_F(CSchemeDumpTest, LayoutWatchLogsEachSettledLayoutOnce)
{
    Add(EMwScheme_Update);
    m_Core->SetLayoutWatch(true);
    CLogCapture capture;
    // The first frame sees the layout as new; it then holds for the settle frames.
    for (u32 f = 0; f < MwLayoutSettleFrames; ++f)
        Frame(10);
    EXPECT_EQ(CountDumps(capture.Text()), 0u);
    Frame(10);
    EXPECT_EQ(capture.Text(), "Schemes: 1 command in 1 scheme, timed buffers running\r\n"
                              "Scheme 22, per frame: 1 command\r\n"
                              "  22.0.0 CTestCmd\r\n");
    for (u32 f = 0; f < 3 * MwLayoutSettleFrames; ++f)
        Frame(10);
    EXPECT_EQ(CountDumps(capture.Text()), 1u);

    // A command that comes and goes every other frame keeps the layout from settling.
    CTestCmd* blinking = Add(EMwScheme_Render);
    for (u32 f = 0; f < 2 * MwLayoutSettleFrames; ++f)
    {
        Frame(10);
        if (blinking->IsInstalled())
            blinking->Uninstall();
        else
            blinking->Install();
    }
    EXPECT_EQ(CountDumps(capture.Text()), 1u);

    Add(EMwScheme_Controls);
    for (u32 f = 0; f <= 2 * MwLayoutSettleFrames; ++f)
        Frame(10);
    EXPECT_EQ(CountDumps(capture.Text()), 2u);
    EXPECT_NE(capture.Text().find("Scheme 21, per frame: 1 command\r\n"), std::string::npos);

    m_Core->SetLayoutWatch(false);
    Add(EMwScheme_Controls);
    for (u32 f = 0; f <= 2 * MwLayoutSettleFrames; ++f)
        Frame(10);
    EXPECT_EQ(CountDumps(capture.Text()), 2u);
}
