#include "foundation/base/Log.h"
#include "foundation/base/MwRandom.h"

#include "TestTempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteLine(const char* text)
{
    LogLine.Clear();
    LogLine << text;
    LogFlush();
}

// A clock the test sets by hand, counting the callbacks it sees.
struct SFakeHost
{
    f32 m_Now = 0.0f;
    int m_Calls = 0;
    CLog* m_SeenLog = nullptr;

    static f32 Clock(void* context) { return static_cast<SFakeHost*>(context)->m_Now; }
    static void Callback(void* context, CLog* log)
    {
        auto* host = static_cast<SFakeHost*>(context);
        ++host->m_Calls;
        host->m_SeenLog = log;
    }
};

// Every test starts from an empty collector as the current output, no file,
// no callback and the echo counter at 0, and leaves the log that way.
class LogTest : public testing::Test
{
protected:
    void SetUp() override { Restore(); }
    void TearDown() override
    {
        Restore();
        std::remove(m_Path.c_str());
    }

    static void Restore()
    {
        CLog& log = GetLog();
        CloseLogFile();
        log.SetOutput(&log.GetCollectorStream());
        log.SetCallback(nullptr, nullptr, nullptr);
        log.GetCollector().SetTextLimit(CLogStreamBuf::DefaultTextLimit);
        log.GetCollector().Reset();
        LogFileEchoCount = 0;
        LogLastCallbackTime = 0.0f;
        LogLine.Clear();
    }

    static std::string Collected() { return GetLog().GetCollector().GetText().GetText(); }

    std::string m_Path = TestTempPath("salvorin_log_test.txt");
};

} // namespace

TEST_F(LogTest, CollectorKeepsCompleteLinesAndHoldsAPartialOneBack)
{
    WriteLine("abc\r\n");
    EXPECT_EQ(Collected(), "abc\r\n");

    WriteLine("no end yet");
    EXPECT_EQ(Collected(), "abc\r\n");
    EXPECT_EQ(GetLog().GetCollector().GetPendingCount(), 10u);

    WriteLine(" - ended\r\n");
    EXPECT_EQ(Collected(), "abc\r\nno end yet - ended\r\n");
    EXPECT_EQ(GetLog().GetCollector().GetPendingCount(), 0u);

    // Zero characters never reach the text; a lone LF ends a line too.
    GetLog().GetCollectorStream().write("x\0y\n", 4);
    EXPECT_EQ(Collected(), "abc\r\nno end yet - ended\r\nxy\n");
}

TEST_F(LogTest, ReadingTheCollectorDeliversTheTextOfTheFirstReadThenEnds)
{
    WriteLine("one\r\n");
    WriteLine("two\r\n");
    std::istream in(&GetLog().GetCollector());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "one\r");

    WriteLine("three\r\n"); // collected, but after the first read
    EXPECT_EQ(Collected(), "one\r\ntwo\r\nthree\r\n");
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, "two\r\n");
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

TEST_F(LogTest, CollectorTextIsBoundedByDroppingWholeOldestLines)
{
    CLogStreamBuf& collector = GetLog().GetCollector();
    collector.SetTextLimit(16);

    WriteLine("aaaa\n");
    WriteLine("bbbb\n");
    WriteLine("cccc\n");
    EXPECT_EQ(Collected(), "aaaa\nbbbb\ncccc\n");
    WriteLine("dddd\n"); // 20 bytes would pass 16: the oldest line goes
    EXPECT_EQ(Collected(), "bbbb\ncccc\ndddd\n");
    WriteLine("0123456789\n"); // needs 11 of 16: two lines go
    EXPECT_EQ(Collected(), "dddd\n0123456789\n");

    // A line longer than the whole limit keeps its tail only.
    WriteLine("0123456789abcdefXYZ\n");
    EXPECT_EQ(Collected(), "456789abcdefXYZ\n");

    // Lowering the limit trims at once.
    collector.SetTextLimit(4);
    EXPECT_EQ(Collected(), "");

    collector.SetTextLimit(64);
    WriteLine("kept\n");
    collector.Reset();
    EXPECT_EQ(Collected(), "");
    EXPECT_EQ(collector.GetPendingCount(), 0u);
}

namespace
{
// The bound stated plainly: while the text and a new line pass the limit, the
// oldest whole line goes (all of the text when no line end is left); a line
// of the limit or longer keeps its last limit bytes.
void AppendByTheRule(std::string& text, const std::string& line, size_t limit)
{
    if (line.size() >= limit)
    {
        text = line.substr(line.size() - limit);
        return;
    }
    while (!text.empty() && text.size() + line.size() > limit)
    {
        const size_t end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    text += line;
}
} // namespace

TEST(LogCollector, FillingPastTheDefaultBoundKeepsWhatTheRuleKeeps)
{
    CLogStreamBuf collector;
    std::ostream out(&collector);
    const size_t limit = CLogStreamBuf::DefaultTextLimit;
    std::string expected;
    CMwRandom random(7);
    size_t written = 0;
    for (int i = 0; written < 5 * limit; ++i)
    {
        // Short lines mostly; now and then one near, at or past the limit.
        size_t length = 1 + random.Next() % 160;
        if (i == 9000)
            length = limit - 1;
        else if (i == 20000)
            length = limit;
        else if (i == 30000)
            length = limit + limit / 2;
        std::string line(length - 1, static_cast<char>('a' + i % 26));
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        AppendByTheRule(expected, line, limit);
        written += length;

        if (i % 997 == 0 || i == 9000 || i == 20000 || i == 30000)
        {
            const CLogStreamBuf::CText text = collector.GetText();
            ASSERT_EQ(text.GetLength(), expected.size()) << "line " << i;
            ASSERT_TRUE(std::string(text.GetText(), text.GetLength()) == expected) << "line " << i;
            ASSERT_EQ(text.GetText()[text.GetLength()], '\0');
        }
    }
    EXPECT_GT(expected.size(), limit - 200);
    EXPECT_TRUE(std::string(collector.GetText().GetText()) == expected);
}

TEST_F(LogTest, CallbackIsThrottledToEveryHalfSecondUnlessForced)
{
    SFakeHost host;
    GetLog().SetCallback(&host, &SFakeHost::Callback, &SFakeHost::Clock);

    host.m_Now = 10.0f;
    WriteLine("first\r\n");
    EXPECT_EQ(host.m_Calls, 1);
    EXPECT_EQ(host.m_SeenLog, &GetLog());
    EXPECT_EQ(LogLastCallbackTime, 10.0f);

    host.m_Now = 10.2f;
    WriteLine("second\r\n");
    EXPECT_EQ(host.m_Calls, 1);

    LogLine.Clear();
    LogLine << "forced\r\n";
    LogFlushForced();
    EXPECT_EQ(host.m_Calls, 2);
    EXPECT_EQ(LogLastCallbackTime, 10.0f); // a forced callback moves no time

    host.m_Now = 10.5f;
    WriteLine("third\r\n");
    EXPECT_EQ(host.m_Calls, 3);

    host.m_Now = std::nanf("");
    WriteLine("no number\r\n");
    EXPECT_EQ(host.m_Calls, 3);

    // Every line still reached the collector.
    EXPECT_EQ(Collected(), "first\r\nsecond\r\nforced\r\nthird\r\nno number\r\n");

    // Without a context there is no callback at all.
    GetLog().SetCallback(nullptr, &SFakeHost::Callback, &SFakeHost::Clock);
    host.m_Now = 100.0f;
    LogFlushForced();
    EXPECT_EQ(host.m_Calls, 3);
}

TEST_F(LogTest, FileReceivesWrittenLinesAndEchoedFlushesOnly)
{
    ASSERT_TRUE(OpenLogFile(m_Path.c_str(), false));
    EXPECT_STREQ(GetLog().GetFileName().GetText(), m_Path.c_str());

    WriteLine("collector only\r\n");
    EXPECT_EQ(ReadFile(m_Path), "");

    LogLine.Clear();
    LogLine << "file only\r\n";
    LogWriteToFile();
    EXPECT_EQ(ReadFile(m_Path), "file only\r\n");

    LogFileEchoRaise();
    LogFileEchoRaise();
    WriteLine("mode 640x480\r\n");
    LogFileEchoLower();
    WriteLine("mode 800x600\r\n");
    LogFileEchoLower();
    WriteLine("back to the collector\r\n");
    EXPECT_EQ(LogFileEchoCount, 0);

    EXPECT_EQ(ReadFile(m_Path), "file only\r\nmode 640x480\r\nmode 800x600\r\n");
    EXPECT_EQ(Collected(), "collector only\r\nmode 640x480\r\nmode 800x600\r\nback to the collector\r\n");

    // Closed: writing to the file does nothing and breaks nothing.
    CloseLogFile();
    EXPECT_FALSE(GetLog().IsFileOpen());
    LogLine.Clear();
    LogLine << "nowhere\r\n";
    LogWriteToFile();
    EXPECT_EQ(ReadFile(m_Path), "file only\r\nmode 640x480\r\nmode 800x600\r\n");

    // Opening again truncates.
    ASSERT_TRUE(OpenLogFile(m_Path.c_str(), false));
    EXPECT_EQ(ReadFile(m_Path), "");
}

TEST_F(LogTest, WriteToFileWithNoFileOpenDoesNothing)
{
    LogLine.Clear();
    LogLine << "dropped\r\n";
    LogWriteToFile();
    EXPECT_FALSE(GetLog().IsFileOpen());
    EXPECT_EQ(Collected(), "");
}

TEST_F(LogTest, CurrentFileTakesTheLinesOnceAndClosingLeavesNoOutput)
{
    ASSERT_TRUE(OpenLogFile(m_Path.c_str(), true));
    LogFileEchoRaise(); // the file is the output already: no second copy
    WriteLine("binary\nline\r\n");
    LogFileEchoLower();
    EXPECT_EQ(ReadFile(m_Path), "binary\nline\r\n");
    EXPECT_EQ(Collected(), "");

    CloseLogFile();
    EXPECT_EQ(GetLog().GetOutput(), nullptr);
    WriteLine("lost\r\n");
    EXPECT_EQ(Collected(), "");

    GetLog().SetOutput(&GetLog().GetCollectorStream());
    WriteLine("found\r\n");
    EXPECT_EQ(Collected(), "found\r\n");
}

TEST_F(LogTest, ReopeningReplacesTheCurrentFileWithoutADanglingOutput)
{
    const std::string second = TestTempPath("salvorin_log_test_2.txt");
    ASSERT_TRUE(OpenLogFile(m_Path.c_str(), true));
    ASSERT_TRUE(OpenLogFile(second.c_str(), false));
    EXPECT_EQ(GetLog().GetOutput(), nullptr);
    LogFileEchoRaise();
    WriteLine("echoed\r\n");
    LogFileEchoLower();
    EXPECT_EQ(ReadFile(second), "echoed\r\n");
    EXPECT_EQ(ReadFile(m_Path), "");
    CloseLogFile();
    std::remove(second.c_str());

    // A file that cannot be opened leaves no log file.
    EXPECT_FALSE(OpenLogFile((testing::TempDir() + "no/such/folder/log.txt").c_str(), false));
    EXPECT_FALSE(GetLog().IsFileOpen());
}
