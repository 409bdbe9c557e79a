#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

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

TEST_F(RegistryTest, DamagedFileReadsAsNoValues)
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
    };
    for (const std::string& bytes : damaged)
    {
        WriteBytes(bytes);
        EXPECT_TRUE(PlatformRegReadAll().empty()) << bytes;
        std::vector<SPlatformRegValue> values;
        EXPECT_FALSE(PlatformRegParse(bytes, values)) << bytes;
    }
    // Zero itself is a number as the format writes it.
    std::vector<SPlatformRegValue> values;
    const std::string empty = "Salvorin2 registry 1\n1 0 0 0\n\n";
    ASSERT_TRUE(PlatformRegParse(empty, values));
    EXPECT_EQ(PlatformRegFormat(values), empty);
    // A damaged file is replaced by the next write.
    ASSERT_TRUE(PlatformRegSetValue("K", "N", PlatformReg_String, "again"));
    EXPECT_EQ(PlatformRegReadAll().size(), 1u);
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
