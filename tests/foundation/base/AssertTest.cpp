/*
 * Checks assert reporting: every entry point and macro writes a block naming the file and line,
 * and optionally a caller and a text, to both the log file and stderr, followed by a walk of the
 * stack. The fixture resets the table of known sites, opens a per-process log file and captures
 * stderr before each test. Afterwards it ends the capture, closes and deletes the file and resets
 * the sites again, so no counts carry from one test to the next. Tests count report headers to
 * check that each site, told apart by file pointer and line, is reported only its first five
 * times.
 */
#include "TestReadFile.h"
#include "foundation/base/Log.h"
#include "foundation/base/MwAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
// Counts matches that do not overlap, because each search resumes past the whole previous match:
// "aa" in "aaaa" counts 2, not 3.
size_t CountOccurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Each test starts with no known site, a fresh log file and stderr captured.
class AssertReport : public testing::Test
{
protected:
    // If the log fails to open, ASSERT_TRUE leaves SetUp before stderr is captured, so
    // m_StderrTaken keeps its default of true and TearDown does not read a capture that never
    // started.
    void SetUp() override
    {
        ResetAssertSites();
        ASSERT_TRUE(OpenLogFile(m_LogPath.c_str(), false));
        testing::internal::CaptureStderr();
        m_StderrTaken = false;
    }

    void TearDown() override
    {
        // GetCapturedStderr also ends the capture, and it cannot be called with no capture
        // running, so it is called here only when the test did not take the output itself.
        if (!m_StderrTaken)
            testing::internal::GetCapturedStderr();
        CloseLogFile();
        // Deletes the per-process file, so the next test's log starts empty.
        std::remove(m_LogPath.c_str());
        // Forgets the sites this test hit, so later tests in the same process start their counts
        // at zero.
        ResetAssertSites();
    }

    // The debug output so far (once per test).
    std::string TakeStderr()
    {
        m_StderrTaken = true;
        return testing::internal::GetCapturedStderr();
    }

    // The process id in the name keeps test processes that run at the same time from sharing one
    // log file.
    std::string m_LogPath = testing::TempDir() + "salvorin_assert_" + std::to_string(getpid()) + ".txt";
    // Starts as true so that TearDown skips the read when SetUp returned before capturing.
    bool m_StderrTaken = true;
};
} // namespace

// One call per entry point: the bare form, with text, with caller, and ReportAssert with both,
// where the caller line comes before the text line.
TEST_F(AssertReport, EachEntryPointWritesItsBlockToLogFileAndDebugOutputThenTheStack)
{
    static const char kFile[] = "Boat.cpp";
    static const char kCaller[] = "Race.cpp";
    MwAssertFailed(kFile, 10);
    MwAssertFailed(kFile, 11, "speed >= 0");
    MwAssertFailed(kFile, 12, kCaller, 99);
    ReportAssert(kFile, 13, "both", kCaller, 7);
    const std::string err = TakeStderr();
    const std::string log = ReadWholeFile(m_LogPath);

    const std::vector<std::string> blocks = {
        "Assert Failed in Boat.cpp Line 10\r\n",
        "Assert Failed in Boat.cpp Line 11\r\n\t=> speed >= 0\r\n",
        "Assert Failed in Boat.cpp Line 12\r\n\tCalled from Race.cpp line 99\r\n",
        "Assert Failed in Boat.cpp Line 13\r\n\tCalled from Race.cpp line 7\r\n\t=> both\r\n",
    };
    // Blocks are searched in call order, each one after the end of the previous block, so both
    // outputs must hold them in that order.
    for (const std::string* out : {&err, &log})
    {
        size_t from = 0;
        for (const std::string& block : blocks)
        {
            const size_t at = out->find(block, from);
            ASSERT_NE(at, std::string::npos) << block;
            // The walk of the stack follows each block.
            const std::string walk = "\tCalled from address 0x";
            // The stack walk must start right after the block's final CR LF.
            EXPECT_EQ(out->compare(at + block.size(), walk.size(), walk), 0) << block;
            from = at + block.size();
        }
    }
}

TEST_F(AssertReport, ASiteIsReportedItsFirstFiveTimes)
{
    static const char kFile[] = "Sail.cpp";
    // Seven failures at one site give five reports; the sixth and seventh are silent.
    for (int i = 0; i < 7; ++i)
        MwAssertFailed(kFile, 55, "trim");
    const std::string err = TakeStderr();
    EXPECT_EQ(CountOccurrences(err, "Assert Failed in Sail.cpp Line 55"), 5u);
    EXPECT_EQ(CountOccurrences(ReadWholeFile(m_LogPath), "Assert Failed in Sail.cpp Line 55"), 5u);
}

TEST_F(AssertReport, SitesAreToldApartByFileAddressAndLine)
{
    // Same text at two addresses: two sites. Same file at another line: a third.
    static const char kFirst[] = "Same.cpp";
    static const char kSecond[] = "Same.cpp";
    // The two arrays hold the same text but are distinct objects, so they make two sites; this
    // check guards the premise of the test.
    ASSERT_NE(static_cast<const void*>(kFirst), static_cast<const void*>(kSecond));
    for (int i = 0; i < 7; ++i)
    {
        MwAssertFailed(kFirst, 20);
        MwAssertFailed(kSecond, 20);
        MwAssertFailed(kFirst, 21);
    }
    const std::string err = TakeStderr();
    EXPECT_EQ(CountOccurrences(err, "Assert Failed in Same.cpp Line 20"), 10u);
    EXPECT_EQ(CountOccurrences(err, "Assert Failed in Same.cpp Line 21"), 5u);
}

TEST_F(AssertReport, ManySitesInScrambledOrderAreEachCountedOnTheirOwn)
{
    // Sites arrive in an order that inserts at the front, middle and end of
    // the sorted table; each is then hit seven times, interleaved.
    static const char kA[] = "a.cpp";
    static const char kB[] = "b.cpp";
    std::vector<std::pair<const char*, u32>> sites;
    for (u32 line : {50u, 10u, 90u, 30u, 70u, 20u, 80u, 40u, 60u, 1u})
    {
        sites.push_back({kA, line});
        sites.push_back({kB, line});
    }
    for (int round = 0; round < 7; ++round)
    {
        // Rotating by three before every pass, the first included, gives each round a different
        // order, because 3 and the 20 sites share no factor.
        std::rotate(sites.begin(), sites.begin() + 3, sites.end());
        for (const auto& site : sites)
            MwAssertFailed(site.first, site.second);
    }
    const std::string err = TakeStderr();
    for (const auto& site : sites)
    {
        const std::string head =
            std::string("Assert Failed in ") + site.first + " Line " + std::to_string(site.second) + "\r\n";
        // Seven hits per site, five reported.
        EXPECT_EQ(CountOccurrences(err, head), 5u) << head;
    }
}

TEST_F(AssertReport, MacrosReportOnlyFalseConditionsAndExecutionGoesOn)
{
    int reached = 0;
    MW_ASSERT(1 + 1 == 2);
    // Fails because reached is still 0; the macro's text is the condition spelled out, "reached ==
    // 1", and the next line still runs.
    MW_ASSERT(reached == 1);
    ++reached;
    // Fails and uses the given text in place of the condition.
    MW_ASSERT_TEXT(reached == 0, "counter lost");
    MW_ASSERT_CALLER(reached == 0, "Caller.cpp", 321);
    ++reached;
    const std::string err = TakeStderr();

    EXPECT_EQ(reached, 2);
    // Three of the four macros fail; the first condition holds and reports nothing.
    EXPECT_EQ(CountOccurrences(err, "Assert Failed in "), 3u);
    EXPECT_NE(err.find("\r\n\t=> reached == 1\r\n"), std::string::npos);
    EXPECT_NE(err.find("\r\n\t=> counter lost\r\n"), std::string::npos);
    EXPECT_NE(err.find("\r\n\tCalled from Caller.cpp line 321\r\n"), std::string::npos);
    // The plain macros report this test's own file, given by __FILE__ joined to the literals.
    EXPECT_NE(err.find("Assert Failed in " __FILE__ " Line "), std::string::npos);
}

TEST_F(AssertReport, ResettingTheSitesReportsASiteAgain)
{
    static const char kFile[] = "Wind.cpp";
    for (int i = 0; i < 6; ++i)
        MwAssertFailed(kFile, 3);
    ResetAssertSites();
    MwAssertFailed(kFile, 3);
    // Six hits give five reports, the reset forgets the count, and the seventh hit reports again:
    // 5 + 1 = 6.
    EXPECT_EQ(CountOccurrences(TakeStderr(), "Assert Failed in Wind.cpp Line 3\r\n"), 6u);
}
