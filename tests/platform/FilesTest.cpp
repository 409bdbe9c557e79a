#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
struct TempDir
{
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_pf_XXXXXX").string();
        native = mkdtemp(pattern.data());
        win = native;
        for (char& c : win)
            if (c == '/')
                c = '\\';
    }
    ~TempDir() { std::filesystem::remove_all(native); }
    std::string native, win;
};
} // namespace

// Components match ignoring case: an exact match first, else the first in
// byte order; missing components keep the case given.
TEST(PlatformFiles, ResolvesIgnoringCaseExactFirst)
{
    TempDir t;
    std::filesystem::create_directories(t.native + "/Vsh");
    std::filesystem::create_directories(t.native + "/vsh");
    std::ofstream(t.native + "/vsh/Boat.Solid.Knv") << "a";
    std::string native;
    EXPECT_TRUE(PlatformResolvePath(t.win + "\\vsh\\boat.solid.knv", native));
    EXPECT_EQ(native, t.native + "/vsh/Boat.Solid.Knv");
    EXPECT_TRUE(PlatformResolvePath(t.win + "\\VSH", native));
    EXPECT_EQ(native, t.native + "/Vsh"); // "Vsh" < "vsh" in byte order
    EXPECT_FALSE(PlatformResolvePath(t.win + "\\VsH\\New\\File.Txt", native));
    EXPECT_EQ(native, t.native + "/Vsh/New/File.Txt");

    // A file made after the listing was cached is still found.
    std::ofstream(t.native + "/vsh/late.txt") << "b";
    EXPECT_TRUE(PlatformResolvePath(t.win + "\\vsh\\LATE.TXT", native));
    // A drive path is not a place of this layer: nothing opens or appears.
    EXPECT_FALSE(PlatformResolvePath("C:\\x", native));
    CPlatformFile file;
    EXPECT_FALSE(file.Open("C:\\salvorin_drive_test.txt", CPlatformFile::EMode::WriteTruncate));
    EXPECT_FALSE(std::filesystem::exists("C:\\salvorin_drive_test.txt"));
}

// Folders changed behind the program's back, after their listings were
// cached: a folder renamed to another case, and an exact-case twin of a
// folder first matched ignoring case. Both are found through fresh listings.
TEST(PlatformFiles, StaleListingsAreReadAgain)
{
    TempDir t;
    std::filesystem::create_directories(t.native + "/Data/Sub");
    std::ofstream(t.native + "/Data/Sub/a.txt") << "a";
    std::filesystem::create_directories(t.native + "/Media");
    std::ofstream(t.native + "/Media/b.txt") << "b";
    std::string native;
    ASSERT_TRUE(PlatformResolvePath(t.win + "\\Data", native));
    ASSERT_TRUE(PlatformResolvePath(t.win + "\\media\\b.txt", native));
    EXPECT_EQ(native, t.native + "/Media/b.txt");
    // A missing file: the listings stay cached, so the next lookups go
    // through the stale ones.
    EXPECT_FALSE(PlatformResolvePath(t.win + "\\Media\\none.txt", native));

    std::filesystem::rename(t.native + "/Data", t.native + "/data");
    EXPECT_TRUE(PlatformResolvePath(t.win + "\\Data\\Sub\\a.txt", native));
    EXPECT_EQ(native, t.native + "/data/Sub/a.txt");

    std::filesystem::create_directories(t.native + "/media");
    std::ofstream(t.native + "/media/c.txt") << "c";
    EXPECT_TRUE(PlatformResolvePath(t.win + "\\media\\c.txt", native));
    EXPECT_EQ(native, t.native + "/media/c.txt");
    // A name missing under exact names matched from the cache stays missing.
    EXPECT_FALSE(PlatformResolvePath(t.win + "\\Media\\c.txt", native));
    EXPECT_EQ(native, t.native + "/Media/c.txt");
}

TEST(PlatformFiles, PatternsKeepTheirWindowsMeaning)
{
    EXPECT_TRUE(PlatformMatchPattern("Readme", "*.*"));
    EXPECT_TRUE(PlatformMatchPattern("a.TXT", "*.txt"));
    EXPECT_FALSE(PlatformMatchPattern("a.txt.bak", "*.txt"));
    EXPECT_TRUE(PlatformMatchPattern("ab", "a?"));
}

TEST(PlatformFiles, ListingSkipsLinkedFoldersAndCanWriteCreatesNothing)
{
    TempDir t;
    std::filesystem::create_directories(t.native + "/Real");
    std::filesystem::create_directory_symlink(t.native + "/Real", t.native + "/Link");
    std::ofstream(t.native + "/f.bin") << "123";
    std::vector<SPlatformFolderEntry> entries;
    ASSERT_TRUE(PlatformListFolder(t.win + "\\", "*.*", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_Name, "Real");
    EXPECT_TRUE(entries[0].m_Info.m_IsDirectory);
    EXPECT_EQ(entries[1].m_Name, "f.bin");
    EXPECT_EQ(entries[1].m_Info.m_Size, 3u);

    EXPECT_TRUE(PlatformCanWrite(t.win + "\\New.txt"));
    EXPECT_FALSE(std::filesystem::exists(t.native + "/New.txt"));
    EXPECT_FALSE(PlatformCanWrite(t.win + "\\Missing\\New.txt"));
}

TEST(PlatformFiles, Windows1252NamesBecomeUtf8OnDisk)
{
    TempDir t;
    CPlatformFile f;
    ASSERT_TRUE(f.Open(t.win + "\\Espa\xF1ol.txt", CPlatformFile::EMode::WriteTruncate));
    f.Close();
    EXPECT_TRUE(std::filesystem::exists(t.native + "/Espa\xC3\xB1ol.txt"));
    std::vector<SPlatformFolderEntry> entries;
    ASSERT_TRUE(PlatformListFolder(t.win, "*.*", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].m_Name, "Espa\xF1ol.txt");
}
