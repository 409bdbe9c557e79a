/*
 * Tests the secret store against a private temporary config folder: setting, reading and erasing
 * named values, the file's owner-only mode and header, damaged files and a folder that cannot be
 * created. Before each test the fixture points the platform config folder at a fresh mkdtemp
 * directory; afterwards it clears the setting and deletes the directory. FilePath and FileBytes
 * read the store's file directly, so the tests can check what is on disk.
 */
#include "platform/SecretStore.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class SecretStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the buffer must be writable, which data()
        // allows since C++17. The "cfg" folder is not created here, so the first successful set
        // has had to create it.
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_secrets_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        SetPlatformConfigFolder((m_Root / "cfg").string());
    }
    void TearDown() override
    {
        // Clears the folder setting, so nothing later points into the directory removed on the
        // next line.
        SetPlatformConfigFolder("");
        std::filesystem::remove_all(m_Root);
    }
    std::filesystem::path FilePath() const { return m_Root / "cfg" / PlatformSecretFileName; }
    std::string FileBytes() const
    {
        std::ifstream in(FilePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_Root;
};
} // namespace

TEST_F(SecretStoreTest, SetGetEraseThroughAnOwnerOnlyFile)
{
    // With umask 0, the umask cannot be what strips group and other bits, so the 0600 check shows
    // the store sets that mode itself.
    const mode_t old = ::umask(0);
    ASSERT_TRUE(PlatformSecretSet("Pass", "first"));
    ::umask(old);
    struct stat info;
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The explicit length keeps the embedded NUL, which the literal alone would cut off, so this
    // checks that values hold arbitrary bytes.
    ASSERT_TRUE(PlatformSecretSet("GroupPass", std::string("g\0\xE9", 3)));
    std::string value;
    EXPECT_TRUE(PlatformSecretGet("pass", value)); // names ignore case
    EXPECT_EQ(value, "first");
    EXPECT_TRUE(PlatformSecretGet("GroupPass", value));
    EXPECT_EQ(value, std::string("g\0\xE9", 3));
    // rfind at position 0 only matches at the start, so this checks that the file begins with its
    // header line.
    EXPECT_EQ(FileBytes().rfind("Salvorin2 secrets 1\n", 0), 0u);

    // The same value again leaves the file alone; a new one replaces it.
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    // The inode shows whether the file was replaced. The same inode means the file was untouched;
    // a new one means another file took its place, which must again be 0600.
    const ino_t before = info.st_ino;
    ASSERT_TRUE(PlatformSecretSet("PASS", "first"));
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, before);
    ASSERT_TRUE(PlatformSecretSet("Pass", "second"));
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    EXPECT_NE(info.st_ino, before);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(PlatformSecretGet("Pass", value));
    EXPECT_EQ(value, "second");

    ASSERT_TRUE(PlatformSecretErase("Pass"));
    EXPECT_FALSE(PlatformSecretGet("Pass", value));
    // A failed Get also clears the output string.
    EXPECT_EQ(value, "");
    EXPECT_TRUE(PlatformSecretGet("GroupPass", value));
}

TEST_F(SecretStoreTest, DamagedFilesReadAsNoSecrets)
{
    ASSERT_TRUE(PlatformSecretSet("Pass", "value"));
    const std::string good = FileBytes();
    std::string value;
    EXPECT_TRUE(PlatformSecretParse(good, "Pass", value));
    EXPECT_EQ(value, "value");

    // Each entry breaks the file differently: empty, another file kind's header, cut one byte
    // short, a field past the 32-bit range, one at the 32-bit maximum, and a non-digit field.
    const std::string bad[] = {
        "",
        "Salvorin2 registry 1\n1 7 4 5\nSecretsPassvalue\n", // another file's first line
        good.substr(0, good.size() - 1),
        "Salvorin2 secrets 1\n1 7 4 99999999999\nSecretsPass\n",
        "Salvorin2 secrets 1\n1 7 4 4294967295\nSecretsPass\n",
        "Salvorin2 secrets 1\n1 x 4 5\n",
    };
    // Each case is written over the store's file, so after the loop it holds bad[5]; the check on
    // the set-aside file relies on that last entry.
    for (const std::string& bytes : bad)
    {
        EXPECT_FALSE(PlatformSecretParse(bytes, "Pass", value)) << bytes;
        // Parse clears the output on failure, even after the successful parse above set it.
        EXPECT_EQ(value, "");
        std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(PlatformSecretGet("Pass", value));
    }
    // The next write keeps the damaged file aside and starts a new one.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PlatformSecretSet("Pass", "again"));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(PlatformSecretGet("Pass", value));
    EXPECT_EQ(value, "again");
    std::ifstream aside(FilePath().string() + PlatformSecretDamagedSuffix, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), bad[5]);
}

TEST_F(SecretStoreTest, UnwritableFolderFails)
{
    // SetUp already made the root, so only the regular file "file" is new. Pointing the folder
    // beneath a file means it cannot be created, so Set and Get both fail.
    std::filesystem::create_directories(m_Root);
    std::ofstream(m_Root / "file") << "x";
    SetPlatformConfigFolder((m_Root / "file" / "cfg").string());
    EXPECT_FALSE(PlatformSecretSet("Pass", "value"));
    std::string value;
    EXPECT_FALSE(PlatformSecretGet("Pass", value));
}
