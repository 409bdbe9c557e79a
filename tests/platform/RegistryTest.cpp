#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
class RegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_registry_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        SetPlatformConfigFolder((m_Root / "cfg" / "deeper").string());
    }
    void TearDown() override
    {
        SetPlatformConfigFolder("");
        std::filesystem::remove_all(m_Root);
    }
    std::string FileBytes() const
    {
        std::ifstream in(m_Root / "cfg" / "deeper" / PlatformRegistryFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const std::string& bytes) const
    {
        std::ofstream(m_Root / "cfg" / "deeper" / PlatformRegistryFileName, std::ios::binary) << bytes;
    }

    std::filesystem::path m_Root;
};
} // namespace

TEST_F(RegistryTest, ValuesRoundTripByteForByte)
{
    const std::string key = "Software\\Morvane\\Salvorin 2";
    const std::string port("\x2E\x09\x00\x00", 4);
    ASSERT_TRUE(PlatformRegSetValue(key, "Language", PlatformReg_String, "Espa\xF1ol"));
    ASSERT_TRUE(PlatformRegSetValue(key, "ServerPort", PlatformReg_Dword, port));
    ASSERT_TRUE(PlatformRegSetValue(key, "Blob", PlatformReg_Binary, std::string("a\n\0b 12 3\n", 10)));
    ASSERT_TRUE(PlatformRegSetValue(key, "language", PlatformReg_String, "English")); // same name, any case
    EXPECT_FALSE(PlatformRegSetValue(key, "Bad", PlatformReg_Dword, "12345"));

    std::uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(PlatformRegQueryValue("SOFTWARE\\morvane\\Salvorin 2", "LANGUAGE", type, data));
    EXPECT_EQ(type, PlatformReg_String);
    EXPECT_EQ(data, "English");
    ASSERT_TRUE(PlatformRegQueryValue(key, "ServerPort", type, data));
    EXPECT_EQ(type, PlatformReg_Dword);
    EXPECT_EQ(data, port);
    ASSERT_TRUE(PlatformRegQueryValue(key, "Blob", type, data));
    EXPECT_EQ(data, std::string("a\n\0b 12 3\n", 10));
    EXPECT_FALSE(PlatformRegQueryValue(key, "Bad", type, data));
    EXPECT_FALSE(PlatformRegQueryValue("Other", "Blob", type, data));

    // The file is exactly what Format makes of the values, and parses back.
    const std::string bytes = FileBytes();
    std::vector<SPlatformRegValue> values;
    ASSERT_TRUE(PlatformRegParse(bytes, values));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(PlatformRegFormat(values), bytes);
    PlatformRegSetValue(key, "Language", PlatformReg_String, "Espa\xF1ol");
    EXPECT_NE(FileBytes().find("1 27 8 7\nSoftware\\Morvane\\Salvorin 2LanguageEspa\xF1ol\n"),
              std::string::npos);
}

namespace
{
std::vector<std::string> g_Notices;
void CollectNotice(const char* line)
{
    g_Notices.push_back(line);
}

// Collects the registry's notices while it lives.
class CNoticeCapture
{
public:
    CNoticeCapture() : m_Previous(SetPlatformRegistryNotice(&CollectNotice)) { g_Notices.clear(); }
    ~CNoticeCapture() { SetPlatformRegistryNotice(m_Previous); }
    CNoticeCapture(const CNoticeCapture&) = delete;
    CNoticeCapture& operator=(const CNoticeCapture&) = delete;

private:
    PlatformRegistryNotice m_Previous;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::string bytes;
    PlatformReadWholeFile(path.string(), bytes);
    return bytes;
}
} // namespace

// A damaged file reads as the values before the damage, and the next write
// keeps it aside as it is before the new file takes its place.
TEST_F(RegistryTest, ADamagedFileReadsUpToTheDamageAndIsKeptAsideAtTheNextWrite)
{
    ASSERT_TRUE(PlatformRegSetValue("K", "N", PlatformReg_String, "value"));
    const std::string good = FileBytes();
    const std::string damaged[] = {
        good.substr(0, good.size() - 1),             // line end missing
        good.substr(0, good.size() - 3),             // data cut short
        "Salvorin2 registry 2\n",                    // unknown version
        "Salvorin2 registry 1\n1 1 1 99999999\nKN",  // length beyond the bytes
        "Salvorin2 registry 1\n1 1 1 12345678901\n", // number too long
        "Salvorin2 registry 1\n4 1 1 3\nKNabc\n",    // a dword of three bytes
        "Salvorin2 registry 1\n9 1 1 1\nKNa\n",      // unknown type
        "Salvorin2 registry 1\n1 1 1\n",             // field missing
        "Salvorin2 registry 1\n3 0 01 2\nKBa\n",     // a leading zero: would not format back
        "Salvorin2 registry 1\n01 1 1 1\nKNa\n",     // the same in the type
        "Salvorin2 registry 1\n\n1 1 1 1\nKNa\n",    // a blank line before a value
    };
    const std::filesystem::path file = m_Root / "cfg" / "deeper" / PlatformRegistryFileName;
    const std::filesystem::path aside = file.string() + ".bad";
    for (const std::string& bytes : damaged)
    {
        SCOPED_TRACE(bytes);
        std::filesystem::remove(aside);
        WriteBytes(bytes);
        EXPECT_TRUE(PlatformRegReadAll().empty());
        std::vector<SPlatformRegValue> values;
        EXPECT_FALSE(PlatformRegParse(bytes, values));
        EXPECT_TRUE(values.empty());

        CNoticeCapture notices;
        ASSERT_TRUE(PlatformRegSetValue("K", "M", PlatformReg_String, "new"));
        EXPECT_EQ(ReadFile(aside), bytes) << "kept aside as it was";
        ASSERT_EQ(g_Notices.size(), 1u);
        EXPECT_NE(g_Notices[0].find("kept as " + aside.string()), std::string::npos) << g_Notices[0];
        ASSERT_EQ(PlatformRegReadAll().size(), 1u);
        EXPECT_EQ(PlatformRegReadAll()[0].m_Data, "new");
    }
    // Zero itself is a number as the format writes it.
    std::vector<SPlatformRegValue> values;
    const std::string empty = "Salvorin2 registry 1\n1 0 0 0\n\n";
    ASSERT_TRUE(PlatformRegParse(empty, values));
    EXPECT_EQ(PlatformRegFormat(values), empty);
}

// The values before the damage are read, and go on in the new file beside
// the value written; a second damaged file does not take the first one's
// place aside.
TEST_F(RegistryTest, TheValuesBeforeTheDamageGoOn)
{
    const std::filesystem::path file = m_Root / "cfg" / "deeper" / PlatformRegistryFileName;
    ASSERT_TRUE(PlatformRegSetValue("K", "Language", PlatformReg_String, "Polski"));
    ASSERT_TRUE(PlatformRegSetValue("K", "PlayerName", PlatformReg_String, "Kip"));
    for (const char* suffix : {".bad", ".bad2"})
    {
        SCOPED_TRACE(suffix);
        const std::string bytes = FileBytes() + "1 1 4 2\nKName";
        WriteBytes(bytes);
        CNoticeCapture notices;
        std::string text;
        EXPECT_TRUE(PlatformRegQueryText("K", "Language", text));
        EXPECT_EQ(text, "Polski");
        ASSERT_TRUE(PlatformRegSetDword("K", "SoundVolume", static_cast<std::uint32_t>(-536)));
        EXPECT_EQ(ReadFile(file.string() + suffix), bytes);
        EXPECT_EQ(g_Notices.size(), 1u);
        std::vector<SPlatformRegValue> values;
        ASSERT_TRUE(PlatformRegParse(FileBytes(), values));
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[0].m_Data, "Polski");
        EXPECT_EQ(values[1].m_Data, "Kip");
        std::uint32_t volume = 0;
        EXPECT_TRUE(PlatformRegQueryDword("K", "SoundVolume", volume));
        EXPECT_EQ(static_cast<std::int32_t>(volume), -536);
    }
    // With every name aside taken, the damaged file stays and nothing is written.
    for (int i = 3; i <= 9; ++i)
        std::ofstream(file.string() + ".bad" + std::to_string(i)) << "taken";
    const std::string bytes = FileBytes() + "x";
    WriteBytes(bytes);
    CNoticeCapture notices;
    EXPECT_FALSE(PlatformRegSetValue("K", "PlayerName", PlatformReg_String, "Bo"));
    EXPECT_EQ(FileBytes(), bytes);
    ASSERT_EQ(g_Notices.size(), 1u);
    EXPECT_NE(g_Notices[0].find(file.string()), std::string::npos) << g_Notices[0];
}

// Blank lines and spaces after the last value, as a text editor may save the
// file, are no damage: every value reads, and a write keeps them all.
TEST_F(RegistryTest, BlankLinesAndSpacesAfterTheLastValueAreNoDamage)
{
    const std::string key = "Software\\Morvane\\Salvorin 2";
    ASSERT_TRUE(PlatformRegSetValue(key, "Language", PlatformReg_String, "Polski"));
    ASSERT_TRUE(PlatformRegSetValue(key, "ServerPort", PlatformReg_String, "2351"));
    ASSERT_TRUE(PlatformRegSetValue(key, "PlayerName", PlatformReg_String, "Kip"));
    ASSERT_TRUE(PlatformRegSetDword(key, "SoundVolume", static_cast<std::uint32_t>(-536)));
    const std::string saved = FileBytes();
    const std::filesystem::path aside =
        (m_Root / "cfg" / "deeper" / PlatformRegistryFileName).string() + ".bad";
    for (const char* tail : {"\n", "\n\n", "  ", " \t\n", "\r\n"})
    {
        SCOPED_TRACE(testing::PrintToString(std::string(tail)));
        WriteBytes(saved + tail);
        std::vector<SPlatformRegValue> values;
        EXPECT_TRUE(PlatformRegParse(saved + tail, values));
        EXPECT_EQ(values.size(), 4u);
        std::string text;
        ASSERT_TRUE(PlatformRegQueryText(key, "Language", text));
        EXPECT_EQ(text, "Polski");
        ASSERT_TRUE(PlatformRegQueryText(key, "PlayerName", text));
        EXPECT_EQ(text, "Kip");

        CNoticeCapture notices;
        ASSERT_TRUE(PlatformRegSetDword(key, "SoundVolume", static_cast<std::uint32_t>(-602)));
        EXPECT_TRUE(g_Notices.empty());
        EXPECT_FALSE(std::filesystem::exists(aside));
        EXPECT_EQ(PlatformRegReadAll().size(), 4u);
        ASSERT_TRUE(PlatformRegQueryText(key, "ServerPort", text));
        EXPECT_EQ(text, "2351");
        ASSERT_TRUE(PlatformRegSetDword(key, "SoundVolume", static_cast<std::uint32_t>(-536)));
    }
}

// A text setting is taken only when it is text, not empty and fits 128 bytes
// with its terminating zero.
TEST_F(RegistryTest, QueryTextKeepsTheShortTextRule)
{
    struct SCase
    {
        std::uint32_t m_Type;
        std::string m_Data;
        bool m_Taken;
    };
    const SCase cases[] = {
        {PlatformReg_String, "English", true},
        {PlatformReg_String, std::string(127, 'x'), true},
        {PlatformReg_String, std::string(128, 'x'), false},
        {PlatformReg_String, "", false},
        {PlatformReg_String, std::string("Pl\0junk", 7), true}, // the zero ends the text
        {PlatformReg_Binary, "English", false},
    };
    for (const SCase& c : cases)
    {
        ASSERT_TRUE(PlatformRegSetValue("Software\\Game", "Language", c.m_Type, c.m_Data));
        std::string text = "before";
        EXPECT_EQ(PlatformRegQueryText("software\\game", "language", text), c.m_Taken) << c.m_Data.size();
        if (c.m_Taken)
            EXPECT_EQ(text, c.m_Data.substr(0, c.m_Data.find('\0')));
        else
            EXPECT_EQ(text, "before");
    }
    std::string text;
    EXPECT_FALSE(PlatformRegQueryText("Software\\Game", "Absent", text));
    // A caller may take longer texts.
    const std::string longer(135, 'n');
    ASSERT_TRUE(PlatformRegSetValue("Software\\Game", "PlayerName", PlatformReg_String, longer));
    EXPECT_FALSE(PlatformRegQueryText("Software\\Game", "PlayerName", text));
    EXPECT_TRUE(PlatformRegQueryText("Software\\Game", "PlayerName", text, 136));
    EXPECT_EQ(text, longer);
    EXPECT_FALSE(PlatformRegQueryText("Software\\Game", "PlayerName", text, 135));
}

// A Dword is four bytes, little-endian; a value of another type or size is
// not one.
TEST_F(RegistryTest, DwordsAreFourLittleEndianBytes)
{
    ASSERT_TRUE(PlatformRegSetDword("Software\\Game", "Volume", 0xFFFFFDA6u)); // -602
    std::uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(PlatformRegQueryValue("Software\\Game", "Volume", type, data));
    EXPECT_EQ(type, PlatformReg_Dword);
    EXPECT_EQ(data, std::string("\xA6\xFD\xFF\xFF", 4));
    std::uint32_t value = 0;
    ASSERT_TRUE(PlatformRegQueryDword("software\\game", "volume", value));
    EXPECT_EQ(value, 0xFFFFFDA6u);

    ASSERT_TRUE(PlatformRegSetValue("Software\\Game", "Volume", PlatformReg_String, "-602"));
    value = 7;
    EXPECT_FALSE(PlatformRegQueryDword("Software\\Game", "Volume", value));
    EXPECT_FALSE(PlatformRegQueryDword("Software\\Game", "Absent", value));
    EXPECT_EQ(value, 7u);
}
