// Identifiers: kinds, the name table, text forms and both archive versions.
#include "MwArchiveTestUtil.h"

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string NameOf(MwId id)
{
    return id.GetName().GetText();
}

void PutString(std::vector<u8>& bytes, const std::string& text)
{
    PutU32(bytes, static_cast<u32>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

MwId ReadId(const std::vector<u8>& bytes, MwId start = MwId(), u32* consumed = nullptr)
{
    CMemoryArchive archive(bytes);
    MwId id = start;
    id.Archive(archive.Get());
    if (consumed)
        *consumed = archive.Stream().GetPosition();
    return id;
}
} // namespace

TEST(MwId, TextForms)
{
    struct SCase
    {
        u32 m_Word;
        const char* m_Text;
    };
    const SCase cases[] = {
        {5, "Id5"},
        {0, "Id0"},
        {0x3FFFFFFF, "Id1073741823"},
        {0xFFFFFFFF, "Unassigned"},
        {0xC0000005, "Unassigned"},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(NameOf(MwId(c.m_Word)), c.m_Text) << std::hex << c.m_Word;
        CFastString into("previous text");
        MwId(c.m_Word).GetNameInto(into);
        EXPECT_STREQ(into.GetText(), c.m_Text);
        EXPECT_EQ(MwId(c.m_Word).GetNameEntry(), nullptr);
    }
    EXPECT_TRUE(MwId().IsUnassigned());
    EXPECT_EQ(MwId().GetValue(), 0xFFFFFFFFu);
}

TEST(MwId, NamesInternOnceCaseSensitive)
{
    const u32 boat = MwId::FromName("Boat");
    EXPECT_EQ(MwId::FromName("Boat"), boat);
    EXPECT_NE(MwId::FromName("boat"), boat);

    const MwId first = MwId::CreateFromName("Boat");
    EXPECT_EQ(first.GetValue(), boat | 0x40000000u);
    const MwId second(boat | 0x80000000u);
    EXPECT_EQ(NameOf(first), "Boat");
    EXPECT_EQ(NameOf(second), "Boat");
    EXPECT_NE(first, second);

    ASSERT_NE(first.GetNameEntry(), nullptr);
    EXPECT_STREQ(first.GetNameEntry()->GetText(), "Boat");
    EXPECT_EQ(second.GetNameEntry(), nullptr); // only the first kind has an entry
}

TEST(MwId, IndicesStayWhileEntriesMove)
{
    const u32 index = MwId::FromName("Spinnaker");
    const CMwIdNameTable* table = GetMwIdNameTable();
    ASSERT_NE(table, nullptr);
    const CMwIdName* before = &(*table)[index];
    const u32 capacity = table->GetCapacity();
    for (u32 i = 0; i <= capacity; ++i)
        MwId::FromName(("Grow" + std::to_string(i)).c_str());
    EXPECT_GT(table->GetCapacity(), capacity);
    EXPECT_NE(&(*table)[index], before); // the block moved
    EXPECT_EQ(MwId::FromName("Spinnaker"), index);
    EXPECT_EQ(NameOf(MwId(index | 0x40000000u)), "Spinnaker");
}

// Whatever word an identifier holds, its text and entry stay inside the table.
TEST(MwId, NamesOutsideTheTableReadNothing)
{
    CreateMwIdNameTable();
    const u32 beyond = GetMwIdNameTable()->GetCount() + 1000;
    for (u32 kind : {0x40000000u, 0x80000000u})
    {
        const MwId id(kind | beyond);
        EXPECT_EQ(NameOf(id), "");
        EXPECT_EQ(id.GetNameEntry(), nullptr);
    }
    EXPECT_EQ(MwId(0x7FFFFFFF).GetNameEntry(), nullptr);
}

TEST(MwId, WritesVersion2)
{
    struct SCase
    {
        MwId m_Id;
        std::vector<u8> m_Bytes;
    };
    const u32 mast = MwId::FromName("Mast");
    std::vector<u8> name1 = {2, 0, 0, 0, 0x00, 0x00, 0x00, 0x40, 4, 0, 0, 0, 'M', 'a', 's', 't'};
    std::vector<u8> name2 = {2, 0, 0, 0, 0x00, 0x00, 0x00, 0x80, 4, 0, 0, 0, 'M', 'a', 's', 't'};
    const SCase cases[] = {
        {MwId(5), {2, 0, 0, 0, 5, 0, 0, 0}},
        {MwId(), {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {MwId(0xC0000001), {2, 0, 0, 0, 0x01, 0x00, 0x00, 0xC0}},
        {MwId(mast | 0x40000000u), name1},
        {MwId(mast | 0x80000000u), name2},
    };
    for (const SCase& c : cases)
    {
        CMemoryArchive archive;
        MwId id = c.m_Id;
        id.Archive(archive.Get());
        EXPECT_EQ(archive.Bytes(), c.m_Bytes) << std::hex << c.m_Id.GetValue();
        archive.Rewind();
        MwId back(12345);
        back.Archive(archive.Get());
        EXPECT_EQ(back, c.m_Id);
    }

    CMemoryArchive text(true);
    MwId number(42);
    number.Archive(text.Get());
    EXPECT_EQ(text.Text(), "2\r\n42\r\n");
}

// Names are stored by text: the stored index bits are ignored and the name is
// interned anew, so a file from another process reads back the same text.
TEST(MwId, ReadsVersion2NamesByText)
{
    std::vector<u8> bytes;
    PutU32(bytes, 2);
    PutU32(bytes, 0x40000000u | 0x123456u);
    PutString(bytes, "Jib sheet");
    const MwId id = ReadId(bytes);
    EXPECT_EQ(id.GetKind(), MwId::KindName);
    EXPECT_EQ(id.GetValue(), MwId::FromName("Jib sheet") | 0x40000000u);
    EXPECT_EQ(NameOf(id), "Jib sheet");
}

TEST(MwId, ReadsVersion1)
{
    struct SCase
    {
        u32 m_Code;
        const char* m_Text;
        u32 m_Expected; // kind bits, or the whole word for numbers and unassigned
        bool m_IsName;
    };
    const SCase cases[] = {
        {1, "Sail", 0x40000000u, true},
        {2, "Sail", 0x80000000u, true},
        {7, "Sail", 0x40000000u, true},
        {3, "42", 42, false},
        {3, " 17 knots", 17, false},
        {3, "1073741823", 0x3FFFFFFF, false},
        // The number must fit the 30 bits of a number identifier.
        {3, "1073741824", 0xFFFFFFFF, false},
        {3, "-1", 0xFFFFFFFF, false},
        {3, "4294967295", 0xFFFFFFFF, false},
        {3, "99999999999999999999", 0xFFFFFFFF, false},
    };
    for (const SCase& c : cases)
    {
        std::vector<u8> bytes;
        PutU32(bytes, 1);
        PutU32(bytes, c.m_Code);
        PutString(bytes, c.m_Text);
        const MwId id = ReadId(bytes, MwId(7));
        if (c.m_IsName)
        {
            EXPECT_EQ(id.GetKind(), c.m_Expected);
            EXPECT_EQ(NameOf(id), c.m_Text);
        }
        else
        {
            EXPECT_EQ(id.GetValue(), c.m_Expected) << c.m_Text;
        }
    }

    // Code 0: no string follows.
    std::vector<u8> unassigned;
    PutU32(unassigned, 1);
    PutU32(unassigned, 0);
    u32 consumed = 0;
    EXPECT_TRUE(ReadId(unassigned, MwId(7), &consumed).IsUnassigned());
    EXPECT_EQ(consumed, 8u);
}

TEST(MwId, OtherVersionsLeaveTheIdentifier)
{
    std::vector<u8> bytes;
    PutU32(bytes, 3);
    PutU32(bytes, 99);
    u32 consumed = 0;
    EXPECT_EQ(ReadId(bytes, MwId(7), &consumed), MwId(7));
    EXPECT_EQ(consumed, 4u);
}

TEST(MwId, ShortReadThrows)
{
    std::vector<u8> bytes;
    PutU32(bytes, 2);
    PutU32(bytes, 0x40000000u);
    PutU32(bytes, 100); // a name of 100 bytes, none there
    EXPECT_THROW(ReadId(bytes), CClassicBufferException);
    EXPECT_THROW(ReadId({2, 0, 0}), CClassicBufferException);
}

// Text archives carry both words in decimal and the name on its own line;
// what is written reads back as the same identifier.
TEST(MwId, TextArchiveForms)
{
    const u32 boom = MwId::FromName("Boom");
    struct SCase
    {
        MwId m_Id;
        const char* m_Text;
    };
    const SCase cases[] = {
        {MwId(0x3FFFFFFF), "2\r\n1073741823\r\n"},
        {MwId(), "2\r\n4294967295\r\n"},
        {MwId(boom | 0x40000000u), "2\r\n1073741824\r\nBoom\r\n"},
        {MwId(boom | 0x80000000u), "2\r\n2147483648\r\nBoom\r\n"},
    };
    for (const SCase& c : cases)
    {
        CMemoryArchive out(true);
        MwId id = c.m_Id;
        id.Archive(out.Get());
        EXPECT_EQ(out.Text(), c.m_Text);

        CMemoryArchive in(std::string(c.m_Text), true);
        MwId back(12345);
        back.Archive(in.Get());
        EXPECT_EQ(back, c.m_Id) << c.m_Text;
    }

    // A version 1 record in text: code 3 with a decimal text.
    CMemoryArchive v1(std::string("1\r\n3\r\n42\r\n"), true);
    MwId number;
    number.Archive(v1.Get());
    EXPECT_EQ(number, MwId(42));
}

TEST(MwId, KeepsItsValueInContainersAcrossGrowth)
{
    // Identifiers: growing from 2 to 4 keeps the two and leaves the new ones unassigned.
    CExactArray<MwId> ids;
    ids.SetCount(2);
    ids[0] = MwId(5);
    ids[1] = MwId(0x40000003u);
    ids.SetCount(4);
    ASSERT_EQ(ids.GetCount(), 4u);
    EXPECT_EQ(ids[0].GetValue(), 5u);
    EXPECT_EQ(ids[1].GetValue(), 0x40000003u);
    EXPECT_EQ(ids[2].GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(ids[3].GetValue(), 0xFFFFFFFFu);

    // Name-table entries are carried over by move: each name keeps its bytes
    // (and its very buffer) through every growth step.
    CFastBuffer<CMwIdName> names;
    const char* buffers[7];
    for (u32 i = 0; i < 7; ++i)
    {
        CMwIdName& name = names.AddUninit();
        name.Format("Name%u", i);
        buffers[i] = name.GetText();
    }
    ASSERT_EQ(names.GetCapacity(), 9u);
    for (u32 i = 0; i < 7; ++i)
    {
        EXPECT_EQ(std::string(names[i].GetText()), "Name" + std::to_string(i));
        EXPECT_EQ(names[i].GetText(), buffers[i]) << "moved, not copied: " << i;
    }
}
