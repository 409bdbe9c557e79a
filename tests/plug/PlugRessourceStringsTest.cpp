#include "plug/text/PlugRessourceStrings.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Entries(const CFastBuffer<CFastString>& list)
{
    std::vector<std::string> out;
    for (const CFastString& s : list)
        out.emplace_back(s.GetText(), s.GetLength());
    return out;
}
} // namespace

TEST(PlugRessourceStrings, SplitAndJoin)
{
    using V = std::vector<std::string>;
    const struct
    {
        const char* m_Text;
        V m_Entries;
    } cases[] = {
        {"Yes\r\n%%\r\nNo", {"Yes", "No"}},
        {"50%% off\n%%\n", {"50%% off\n%%\n"}},
        {"A\r\n%%\r\n", {"A", ""}},
        {"", {""}},
        {"\r\n%%\r\n\r\n%%\r\nZ", {"", "", "Z"}},
    };
    for (const auto& c : cases)
    {
        CFastBuffer<CFastString> list;
        list.Add(CFastString("kept"));
        CPlugRessourceStrings::Split(CFastString(c.m_Text), list);
        V expected = {"kept"};
        expected.insert(expected.end(), c.m_Entries.begin(), c.m_Entries.end());
        EXPECT_EQ(Entries(list), expected) << c.m_Text;

        CFastBuffer<CFastString> pieces;
        CPlugRessourceStrings::Split(CFastString(c.m_Text), pieces);
        CFastString joined;
        CPlugRessourceStrings::Join(pieces, joined);
        EXPECT_STREQ(joined.GetText(), c.m_Text);
    }
    CFastString empty("x");
    CPlugRessourceStrings::Join(CFastBuffer<CFastString>(), empty);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PlugRessourceStrings, InlineChunks)
{
    // Older chunk, count 3, read only.
    CClassicBufferMemory mem;
    {
        CClassicArchive ar;
        ar.OpenWrite(&mem);
        u32 id = CPlugRessourceStrings::ClassId, count = 3;
        ar.ArchiveNat32(&id, 1, true);
        ar.ArchiveNat32(&count);
        CFastString strings[3] = {"a", "", "ccc"};
        ar.ArchiveString(strings, 3);
        u32 end = MwChunk_End;
        ar.ArchiveNat32(&end, 1, true);
        ar.CloseWrite();
    }
    CMwNodRef<CPlugRessourceStrings> table = new CPlugRessourceStrings;
    {
        CClassicArchive ar;
        ar.OpenRead(&mem);
        table->Archive(ar);
        ar.CloseRead();
    }
    EXPECT_EQ(Entries(table->GetStrings()), (std::vector<std::string>{"a", "", "ccc"}));
    EXPECT_EQ(table->GetStrings().GetCapacity(), 3u);

    // The current chunk round-trips inline (this archive stores no references).
    CClassicBufferMemory again;
    {
        CClassicArchive ar;
        ar.OpenWrite(&again);
        table->Archive(ar);
        ar.CloseWrite();
    }
    CMwNodRef<CPlugRessourceStrings> back = new CPlugRessourceStrings;
    {
        CClassicArchive ar;
        ar.OpenRead(&again);
        back->Archive(ar);
        ar.CloseRead();
    }
    EXPECT_EQ(Entries(back->GetStrings()), Entries(table->GetStrings()));

    // A count beyond the bytes fails the read before sizing the list.
    CClassicBufferMemory bad;
    {
        CClassicArchive ar;
        ar.OpenWrite(&bad);
        u32 id = CPlugRessourceStrings::ClassId, count = 0x40000000;
        ar.ArchiveNat32(&id, 1, true);
        ar.ArchiveNat32(&count);
        ar.CloseWrite();
    }
    CMwNodRef<CPlugRessourceStrings> refused = new CPlugRessourceStrings;
    CClassicArchive ar;
    ar.OpenRead(&bad);
    EXPECT_THROW(refused->Archive(ar), CClassicBufferException);
    ar.CloseRead();
    EXPECT_EQ(refused->GetStrings().GetCount(), 0u);
}

// Through .Knv files: the entries go to the text file and the archive keeps
// a reference to it; with the "R" letter they go inline. A stored reference
// whose file is missing leaves the table empty and reads nothing inline.
TEST(PlugRessourceStrings, KnvFilesWithTheirTextFile)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CPlugFile::InstallFileClassHook();
    std::filesystem::create_directories(root.Native() + "/GameData/Texts");
    root.Write("GameData/Texts/Names.txt", "Yes\r\n%%\r\nNo");
    const std::string names = root.Native() + "/GameData/Texts/Names.cry";

    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(engine.Path("Texts\\Names.txt").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CPlugFileText> text = static_cast<CPlugFileText*>(out);
    CMwNodRef<CPlugRessourceStrings> table = new CPlugRessourceStrings;
    table->SetTextFile(text.Get());
    table->SplitText();
    table->GetStrings().Add(CFastString("Maybe"));
    ASSERT_TRUE(SaveNodToFile(engine.Path("Table.Knv").c_str(), table.Get(), nullptr, 0, 0, false));
    ASSERT_TRUE(std::filesystem::exists(names)); // saved scrambled
    table = nullptr;
    text = nullptr;

    engine.Restart();
    ASSERT_TRUE(LoadNodFromFile(engine.Path("Table.Knv").c_str(), out, nullptr, 7, 1));
    CMwNodRef<CPlugRessourceStrings> loaded = static_cast<CPlugRessourceStrings*>(out);
    EXPECT_EQ(Entries(loaded->GetStrings()), (std::vector<std::string>{"Yes", "No", "Maybe"}));
    ASSERT_NE(loaded->GetTextFile(), nullptr);
    EXPECT_STREQ(loaded->GetTextFile()->GetText().GetText(), "Yes\r\n%%\r\nNo\r\n%%\r\nMaybe");

    // The "R" letter: the entries inline, no reference; the table keeps its
    // text file in memory.
    ASSERT_TRUE(SaveNodToFile(engine.Path("Inline.Knv").c_str(), loaded.Get(), nullptr,
                              CSystemNodArchive::Option_RFlag, 0, false));
    EXPECT_NE(loaded->GetTextFile(), nullptr);
    EXPECT_EQ(root.Read("GameData/Inline.Knv").find("Names"), std::string::npos);
    loaded = nullptr;
    engine.Restart();
    ASSERT_TRUE(LoadNodFromFile(engine.Path("Inline.Knv").c_str(), out, nullptr, 7, 1));
    loaded = static_cast<CPlugRessourceStrings*>(out);
    EXPECT_EQ(Entries(loaded->GetStrings()), (std::vector<std::string>{"Yes", "No", "Maybe"}));
    EXPECT_EQ(loaded->GetTextFile(), nullptr);
    loaded = nullptr;

    // No entries: the text file is written empty.
    engine.Restart();
    ASSERT_TRUE(LoadNodFromFile(engine.Path("Table.Knv").c_str(), out, nullptr, 7, 1));
    loaded = static_cast<CPlugRessourceStrings*>(out);
    loaded->GetStrings().Clear();
    ASSERT_TRUE(SaveNodToFile(engine.Path("Table.Knv").c_str(), loaded.Get(), nullptr, 0, 0, false));
    EXPECT_TRUE(std::filesystem::exists(names));
    EXPECT_EQ(std::filesystem::file_size(names), 0u);
    loaded = nullptr;

    // The text file is gone: the ordinary load fails; a load that does not
    // follow references gives an empty table and a log line, and does not
    // take what follows the reference for inline entries.
    std::filesystem::remove(names);
    engine.Restart();
    EXPECT_FALSE(LoadNodFromFile(engine.Path("Table.Knv").c_str(), out, nullptr, 7, 1));
    engine.Restart();
    ASSERT_TRUE(LoadNodFromFile(engine.Path("Table.Knv").c_str(), out, nullptr, 1, 1));
    loaded = static_cast<CPlugRessourceStrings*>(out);
    EXPECT_EQ(loaded->GetStrings().GetCount(), 0u);
    EXPECT_EQ(loaded->GetTextFile(), nullptr);
    EXPECT_TRUE(CKnvTestEngine::Logged("String table: its text file could not be loaded"));
    loaded = nullptr;
    SetSystemFileClassHook(nullptr);
}
