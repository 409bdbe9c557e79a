/*
 * Exercises the file stream. The tests cover writes through a temporary file that replaces the
 * target only when Close succeeds, under faults set in the platform layer, and reads past the end
 * that throw and close the stream. They also cover the read progress callback and a few file and
 * folder queries. Fault settings apply to the whole process, and the progress callback is cleared
 * at the end of its test.
 */
#include "system/SystemFileStream.h"

#include "system/SystemTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
// Sets the given faults and restores the empty set when the scope ends, so no later write sees
// them.
struct FaultScope
{
    explicit FaultScope(const SPlatformFileFaults& f) { SetPlatformFileFaults(f); }
    ~FaultScope() { SetPlatformFileFaults(SPlatformFileFaults{}); }
};

// Opens the path with the same flags that the last test shows make the stream temporary, writes
// every byte and answers Close's result, or 0 if Open fails.
u32 WriteThroughTemporary(const std::string& path, const std::string& bytes)
{
    CSystemFileStream s;
    if (!s.Open(path.c_str(), true, true, true))
        return 0;
    s.Write(bytes.data(), static_cast<u32>(bytes.size()));
    return s.Close();
}

// These count the progress calls and keep the last count passed, and the test resets them before
// the reads it checks.
u32 s_ProgressCalls = 0;
u32 s_ProgressLast = 0;
void Progress(void*, u32 count)
{
    ++s_ProgressCalls;
    s_ProgressLast = count;
}
} // namespace

// The target changes only at Close; a short write, a failed sync or a failed
// replacement keeps the old content and answers 0; no temporary file stays
// behind a discarded write, and a failed save leaves no file where there was none.
TEST(SystemFileStream, TemporaryWriteReplacesOnlyOnSuccess)
{
    CSystemTempFolder t;
    t.Write("Boat.Solid.Knv", "old");
    // The target is spelled in other letter case, and the write still replaces the existing file.
    const std::string target = t.Win() + "boat.solid.knv"; // another case: the same file
    EXPECT_EQ(WriteThroughTemporary(target, "new content"), 1u);
    EXPECT_EQ(t.Read("Boat.Solid.Knv"), "new content");

    struct Case
    {
        SPlatformFileFaults m_Faults;
        const char* m_What;
    };
    SPlatformFileFaults shortWrite, failSync;
    // The short write stops after 3 bytes, and the other fault makes the sync fail.
    shortWrite.m_ShortWriteAfter = 3;
    failSync.m_FailSync = true;
    for (const Case& c : {Case{shortWrite, "short write"}, Case{failSync, "failed sync"}})
    {
        FaultScope scope(c.m_Faults);
        EXPECT_EQ(WriteThroughTemporary(target, "truncated?"), 0u) << c.m_What;
        EXPECT_EQ(t.Read("Boat.Solid.Knv"), "new content") << c.m_What;
    }
    // Only the target is left in the folder, so the failed writes left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.Native()), {}), 1);

    {
        SPlatformFileFaults failMove;
        failMove.m_FailMove = true;
        FaultScope scope(failMove);
        EXPECT_EQ(WriteThroughTemporary(target, "x"), 0u);
        EXPECT_EQ(t.Read("Boat.Solid.Knv"), "new content");
    }
    {
        // A short write after 0 bytes on a new name fails at Close and leaves no file at all.
        shortWrite.m_ShortWriteAfter = 0;
        FaultScope scope(shortWrite);
        EXPECT_EQ(WriteThroughTemporary(t.Win() + "Fresh.txt", "abc"), 0u);
        EXPECT_FALSE(std::filesystem::exists(t.Native() + "/Fresh.txt"));
    }

    CSystemFileStream s;
    ASSERT_EQ(s.Open(target.c_str(), true, true, true), 1u);
    EXPECT_TRUE(s.IsTemporary());
    s.Write("zz", 2);
    // Discard drops what was written, and Close then answers 1 without touching the target.
    s.Discard();
    EXPECT_EQ(s.Close(), 1u);
    EXPECT_EQ(t.Read("Boat.Solid.Knv"), "new content");
}

TEST(SystemFileStream, ShortReadThrowsWithTheNameAndProgressIsCalledPerStep)
{
    CSystemTempFolder t;
    t.Write("data.bin", std::string(1140, 'x'));
    // The upper-case name opens the lower-case file, and this exact text is what the exception
    // carries.
    const std::string path = t.Win() + "DATA.BIN";
    CSystemFileStream s;
    ASSERT_EQ(s.Open(path.c_str(), false, false, false), 1u);
    // The step is 1024 bytes: 1000 bytes read gives no call, and reaching 1100 crosses 1024, which
    // gives one call with the total 1100.
    SetFileReadProgressCallback(nullptr, &Progress, 1024);
    std::vector<char> buf(1100);
    s_ProgressCalls = 0;
    s.Read(buf.data(), 1000);
    EXPECT_EQ(s_ProgressCalls, 0u);
    s.Read(buf.data(), 100);
    EXPECT_EQ(s_ProgressCalls, 1u);
    EXPECT_EQ(s_ProgressLast, 1100u);
    try
    {
        // Only 1140-1100=40 bytes remain, so asking for 100 throws code 1 with the path as its
        // text and leaves the stream closed.
        s.Read(buf.data(), 100);
        FAIL() << "no exception";
    }
    catch (const CClassicBufferException& e)
    {
        EXPECT_EQ(e.m_Code, 1);
        EXPECT_STREQ(e.m_Text.GetText(), path.c_str());
    }
    EXPECT_FALSE(s.IsOpen());
    SetFileReadProgressCallback(nullptr, nullptr, 0);
}

TEST(SystemFiles, QueriesAndFolderCreation)
{
    CSystemTempFolder t;
    u32 exists = 9;
    // A missing file answers 1 while setting exists to 0, so the answer means nothing without the
    // exists flag.
    EXPECT_EQ(IsFileReadOnly((t.Win() + "missing").c_str(), &exists), 1u);
    EXPECT_EQ(exists, 0u);
    // Only folders up to the last backslash are made, so "A\B" makes A alone. With a trailing
    // backslash B is made as well, and "a" matches the existing A regardless of case.
    EXPECT_EQ(CreateFolderPath((t.Win() + "A\\B").c_str()), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(t.Native() + "/A"));
    EXPECT_FALSE(std::filesystem::exists(t.Native() + "/A/B"));
    EXPECT_EQ(CreateFolderPath((t.Win() + "a\\B\\").c_str()), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(t.Native() + "/A/B"));
    EXPECT_EQ(DirectoryExists((t.Win() + "A\\b\\").c_str()), 1u);
    t.Write("A/B/f.txt", "12345");
    // The folder size also counts files in subfolders, here the one 5-byte file under A\B.
    EXPECT_EQ(GetFolderSize(t.Win().c_str()), 5u);
    EXPECT_EQ(GetFileSize64((t.Win() + "a\\b\\F.TXT").c_str()), 5u);
}
