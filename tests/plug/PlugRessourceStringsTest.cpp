#include "plug/text/PlugRessourceStrings.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"

#include <gtest/gtest.h>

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
