/*
 * Checks COrqIncident from several sides: how it formats rule ids, the texts it builds from kind,
 * collision and rule, and rule text lookup by id and by code. Those texts come from static tables
 * that BuildTextTables copies from the current language. Incidents are written through
 * CClassicArchive into a memory buffer and read back through ReadIncident, including received text
 * tables that are taken or refused. Each fixture test selects English before building the tables
 * and rebuilds them on teardown, so a test that installs Polish or received texts does not reach
 * the next one. COrqPairRecord's two-field archive is checked at the end, and with
 * SALVORIN_WRITE_FUZZ_SEEDS set every archived stream is also saved as a fuzz seed.
 */
#include "regatta/OrqIncident.h"
#include "regatta/OrqCompetitor.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/RegattaTestUtil.h"

#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Gives the text as std::string, so EXPECT_EQ and + work on the contents.
std::string Str(const CFastString& s)
{
    return s.GetText();
}

// Reads the slot from the current language, so the expected values follow whichever language the
// test has selected.
std::string Slot(u32 slot)
{
    return COrqLanguage::GetString(slot);
}

// With SALVORIN_WRITE_FUZZ_SEEDS naming a folder, the bytes are kept there as
// a seed of the incident_read fuzz target behind their choice byte (0 an
// incident, 1 a finishing result).
void WriteSeed(const char* name, u8 choice, const CClassicBufferMemory& stream)
{
    // When the variable is unset nothing is written, so ordinary runs create no files.
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    if (folder == nullptr)
        return;
    // Binary mode keeps the bytes unchanged: the choice byte first, then the whole stream.
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.put(static_cast<char>(choice));
    out.write(reinterpret_cast<const char*>(stream.GetData()),
              static_cast<std::streamsize>(stream.GetSize()));
}

// Raw incident bytes: the four words, the time, then the texts announced
// (count given separately so that it can lie).
void WriteIncidentBytes(CClassicBufferMemory& stream, u32 count, const std::vector<std::string>& texts)
{
    // The last three words read back as kind 0 (penalty), collision 1 and rule 11, which
    // ReceivedTextTable checks through GetRule and the text "Penalty: 11, Crash". The first word
    // is not checked.
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    const u32 words[4] = {7, 0, 1, 11};
    ar.WriteNat32(words, 4);
    const f32 time = 1234.0f;
    ar.WriteReal(&time);
    // The count is written on its own and need not match texts.size(). For example, 0x40000000 is
    // followed by one string.
    ar.WriteNat32(&count);
    for (const std::string& text : texts)
    {
        CFastString s(text.c_str());
        ar.WriteString(&s);
    }
    ar.CloseWrite();
}

u32 ReadIncident(CClassicBufferMemory& stream, COrqIncident& incident)
{
    CClassicArchive ar;
    ar.OpenRead(&stream);
    try
    {
        // Returns Archive's result: 0 when the read succeeded, 1 when a count was refused (see
        // huge_count.bin).
        const u32 result = incident.Archive(ar);
        ar.CloseRead();
        return result;
    }
    catch (...)
    {
        ar.CloseRead(); // the stream is the caller's
        // The rethrow keeps the exception's type, so EXPECT_THROW(…, CClassicBufferException) can
        // see it.
        throw;
    }
}

// The built-in languages with English current; the text tables built from it.
class OrqIncidentTest : public CSchedulerFixture
{
protected:
    // Moves the game clock on by ms in 10 ms frames (a long frame would drop
    // the timed work it cannot catch up with, and the time with it).
    void Advance(u32 ms)
    {
        // Steps of 10 ms round up. Advance(2505) runs 251 frames, which is 2510 ms.
        for (u32 done = 0; done < ms; done += 10)
            Frame(10);
    }
    void SetUp() override
    {
        // The order matters: BuildTextTables copies from the current language, so English must be
        // selected before it runs. The ASSERT stops the test if English is not registered.
        COrqLanguages::Get().BuildBuiltInTables();
        ASSERT_NE(COrqLanguages::Get().Select("English"), nullptr);
        COrqIncident::BuildTextTables();
    }
    void TearDown() override
    {
        // Rebuilding puts back the start choice of language and the local incident texts. This
        // undoes a Polski selection or a received table.
        COrqLanguages::Get().BuildBuiltInTables();
        COrqIncident::BuildTextTables();
    }
    // Gives each test its own configuration folder; the registry file lives there (see the
    // language tests).
    CTempConfigFolder m_Folder;
};
} // namespace

TEST(OrqIncidentRuleId, FormatRuleId)
{
    struct SCase
    {
        u32 m_Id;
        const char* m_Expected;
    };
    // Traced from these cases: 0 is written as 14 and ids below 100 are written plainly. From 100
    // up, the last digit is split off after a dot. From 1000 up, that last digit is written as a
    // letter when it is 1 to 5 (a to e), and the rest is formatted again. For example, 1823 gives
    // 182 → "18.2" plus 3 → "c".
    const SCase cases[] = {
        {10, "10"},       {161, "16.1"},    {441, "44.1"},        {1823, "18.2.c"}, {184, "18.4"},
        {0, "14"},        {1821, "18.2.a"}, {1832, "18.3.b"},     {1825, "18.2.e"}, {99, "99"},
        {100, "10.0"},    {999, "99.9"},    {1000, "10.0.0"},     // a letter digit 0 is written as the digit
        {1827, "18.2.7"}, {1829, "18.2.9"}, {123456, "1234.5.6"}, // and so is one above 5
    };
    for (const SCase& c : cases)
    {
        // Every expected value lacks "unchanged", which shows that FormatRuleId replaces the
        // output rather than appending to it.
        CFastString out("unchanged");
        COrqIncident::FormatRuleId(out, c.m_Id);
        EXPECT_EQ(Str(out), c.m_Expected) << c.m_Id;
    }
}

TEST(OrqIncidentClock, NoSchedulerNoTime)
{
    // A plain TEST has no scheduler fixture, so no clock can be read and the time stays 0.
    const COrqIncident incident(OrqIncident_Recall, 0, OrqRule_29_1);
    EXPECT_EQ(incident.GetTime(), 0.0f);
}

TEST_F(OrqIncidentTest, TakesTheRuleClockAtCreation)
{
    Advance(2500);
    const COrqIncident incident(OrqIncident_Penalty, 0, OrqRule_10);
    // The time is the clock's live time taken as f32. A new incident has id -1, no other boat and
    // m_MinuteWarned at 0.
    EXPECT_EQ(incident.GetTime(), static_cast<f32>(m_Core->GetClock().GetLiveTime()));
    EXPECT_GE(incident.GetTime(), 2500.0f);
    EXPECT_EQ(incident.GetId(), -1);
    EXPECT_EQ(incident.GetOther(), nullptr);
    EXPECT_EQ(incident.m_MinuteWarned, 0u);
}

TEST_F(OrqIncidentTest, GetTextByKindCollisionAndRule)
{
    const std::string penalty = Slot(COrqIncident::SlotPenalty);
    const std::string collision = Slot(COrqIncident::SlotCollision);
    struct SCase
    {
        u32 m_Kind, m_Collision, m_Rule;
        std::string m_Expected;
    };
    // Kind 0 (penalty) gives the penalty prefix plus the formatted rule, adding ", " and the
    // collision text when the collision flag is exactly 1 or the rule is 0. Kinds 2 and 3 give the
    // recall text whatever the rule. Kinds 1 and 7 leave the output untouched.
    const SCase cases[] = {
        {0, 0, 1821, penalty + "18.2.a"},
        {0, 0, 184, penalty + "18.4"},
        {0, 1, 184, penalty + "18.4, " + collision},
        {0, 1, 11, penalty + "11, " + collision},
        {0, 0, 0, penalty + "14, " + collision}, // no rule: 14 and the collision text
        {0, 2, 12, penalty + "12"},              // only a collision flag of 1 adds the text
        {2, 0, 291, Slot(COrqIncident::SlotRecall)},
        {3, 0, 301, Slot(COrqIncident::SlotRecall)},
        {1, 0, 10, "unchanged"},
        {7, 1, 10, "unchanged"},
    };
    for (const SCase& c : cases)
    {
        const COrqIncident incident(c.m_Kind, c.m_Collision, c.m_Rule);
        CFastString out("unchanged");
        incident.GetText(out);
        EXPECT_EQ(Str(out), c.m_Expected) << c.m_Kind << " " << c.m_Collision << " " << c.m_Rule;
    }
}

TEST_F(OrqIncidentTest, RuleTextsByIdAndByCode)
{
    // The 22 rule texts follow this table's order. Note that 441 takes slot 18, before 311 and
    // 291.
    EXPECT_EQ(COrqIncident::GetRuleTextCount(), COrqIncident::RuleTextCount);
    const std::pair<u32, u32> idSlots[] = {
        {10, 0},  {11, 1},  {12, 2},    {13, 3},    {14, 4},    {15, 5},    {161, 6},   {162, 7},
        {171, 8}, {172, 9}, {1821, 10}, {1822, 11}, {1823, 12}, {1831, 13}, {1832, 14}, {184, 15},
        {19, 16}, {20, 17}, {441, 18},  {311, 19},  {291, 20},  {301, 21}};
    for (const auto& [id, slot] : idSlots)
    {
        CFastString out;
        COrqIncident::GetRuleText(id, out);
        EXPECT_EQ(Str(out), Slot(slot)) << id;
    }
    // Unknown ids, including 0 (which FormatRuleId writes as 14), leave the output untouched.
    for (u32 unknown : {0u, 16u, 181u, 1824u, 99999u})
    {
        CFastString out("unchanged");
        COrqIncident::GetRuleText(unknown, out);
        EXPECT_EQ(Str(out), "unchanged") << unknown;
    }

    // A code is "R" plus the formatted id. "R16" falls on the same slot as "R16.1".
    const std::pair<const char*, u32> codes[] = {
        {"R10", 0},   {"R14", 4},      {"R16", 6},      {"R16.1", 6},  {"R16.2", 7},
        {"R17.2", 9}, {"R18.2.c", 12}, {"R18.3.a", 13}, {"R18.4", 15}, {"R19", 16},
        {"R20", 17},  {"R29.1", 20},   {"R30.1", 21},   {"R44.1", 18}, {"R31.1", 19},
    };
    for (const auto& [code, slot] : codes)
    {
        CFastString out;
        COrqIncident::GetRuleTextByCode(code, out);
        EXPECT_EQ(Str(out), Slot(slot)) << code;
    }
    // The match is case-sensitive and takes no trailing blank. A bare "R", an empty code and
    // "R16.10" are unknown too.
    for (const char* unknown : {"R18.1", "r10", "R10 ", "R", "", "R16.10"})
    {
        CFastString out("unchanged");
        COrqIncident::GetRuleTextByCode(unknown, out);
        EXPECT_EQ(Str(out), "unchanged") << unknown;
    }
}

// The tables hold the language of the last rebuild: after two races in
// different languages, the second one's texts.
TEST_F(OrqIncidentTest, TablesFollowTheLanguageOfTheLastRebuild)
{
    CFastString english;
    COrqIncident::GetRuleText(OrqRule_10, english);
    // Select alone leaves the static incident tables untouched; only BuildTextTables copies the
    // new language in.
    ASSERT_NE(COrqLanguages::Get().Select("Polski"), nullptr);
    CFastString stale;
    COrqIncident::GetRuleText(OrqRule_10, stale);
    EXPECT_EQ(Str(stale), Str(english)) << "nothing changes before the rebuild";

    COrqIncident::BuildTextTables();
    CFastString polish;
    COrqIncident::GetRuleText(OrqRule_10, polish);
    EXPECT_EQ(Str(polish), Slot(0));
    EXPECT_NE(Str(polish), Str(english));
    // The recall text also follows the rebuild, and the table keeps its count of
    // IncidentTextCount.
    const COrqIncident recall(OrqIncident_Recall, 0, OrqRule_29_1);
    CFastString text;
    recall.GetText(text);
    EXPECT_EQ(Str(text), Slot(COrqIncident::SlotRecall));
    EXPECT_EQ(COrqIncident::GetIncidentTextCount(), COrqIncident::IncidentTextCount);
}

TEST_F(OrqIncidentTest, ArchiveRoundTripLeavesTheOtherBoatBehind)
{
    // Id, kind, collision, rule and time travel. The other boat and m_MinuteWarned do not: the
    // reader clears the other boat it already had and resets m_MinuteWarned to 0.
    COrqIncident sent(OrqIncident_Penalty, 1, OrqRule_18_2_b);
    sent.SetId(4);
    sent.SetTime(98765.5f);
    CMwNodRef<COrqCompetitor> boat = new COrqCompetitor(nullptr, 0);
    sent.SetOther(boat.Get()); // not archived
    sent.m_MinuteWarned = 1;
    CClassicBufferMemory stream;
    {
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        // Archive answers 0 on success.
        EXPECT_EQ(sent.Archive(ar), 0u);
        ar.CloseWrite();
    }
    WriteSeed("penalty.bin", 0, stream);
    // 4 words, the time, the count and three strings of a length word each.
    u32 textBytes = 0;
    // The three texts written are the local table's texts 0 to 2. Each one is a length word plus
    // its bytes, with no terminator counted.
    for (u32 i = 0; i < 3; ++i)
        textBytes += 4 + static_cast<u32>(std::string(COrqIncident::GetIncidentText(i)).size());
    EXPECT_EQ(stream.GetSize(), 6u * 4u + textBytes);

    // Starting from different values (kind 7, collision 0, rule 0) shows that every field is
    // overwritten by the read.
    COrqIncident received(7, 0, 0);
    received.SetOther(boat.Get());
    EXPECT_EQ(ReadIncident(stream, received), 0u);
    EXPECT_EQ(received.GetId(), 4);
    EXPECT_EQ(received.GetKind(), OrqIncident_Penalty);
    EXPECT_EQ(received.GetCollision(), 1u);
    EXPECT_EQ(received.GetRule(), static_cast<u32>(OrqRule_18_2_b));
    EXPECT_EQ(received.GetTime(), 98765.5f);
    EXPECT_EQ(received.GetOther(), nullptr);
    EXPECT_EQ(received.m_MinuteWarned, 0u);

    // This only seeds a recall under flag I; its result is not checked.
    COrqIncident recall(OrqIncident_RecallFlagI, 0, OrqRule_30_1);
    recall.SetId(0);
    CClassicBufferMemory recallStream;
    CClassicArchive ar;
    ar.OpenWrite(&recallStream);
    recall.Archive(ar);
    ar.CloseWrite();
    WriteSeed("recall.bin", 0, recallStream);
}

// A received table replaces the program's only when it holds the three texts
// GetText reads; any other count keeps the local table with one log line,
// and a count the bytes cannot hold is refused before it is read.
TEST_F(OrqIncidentTest, ReceivedTextTable)
{
    // Taken before any read, so refused tables can be compared against the local text.
    const std::string localPenalty = COrqIncident::GetIncidentText(1);
    struct SCase
    {
        const char* m_Name;
        u32 m_Count;
        std::vector<std::string> m_Texts;
        u32 m_Result;
        bool m_Taken;
    };
    // One character over MaxReceivedTextLength: a table with any text that long is refused as a
    // whole.
    const std::string longText(COrqIncident::MaxReceivedTextLength + 1, 'x');
    // Counts of 0, 2 and 4 and the over-long text are refused, yet the read succeeds (result 0).
    // Each string needs at least a 4-byte length word, so 0x40000000 strings would need at least 4
    // GiB; the read fails with 1 before any text is read. The taken case comes last because an
    // accepted table replaces the static texts that the earlier cases expect.
    const SCase cases[] = {
        {"empty_table.bin", 0, {}, 0, false},
        {"two_texts.bin", 2, {"Recall!", "Penalty: "}, 0, false},
        {"four_texts.bin", 4, {"a", "b", "c", "d"}, 0, false},
        {"long_text.bin", 3, {"Recall!", longText, "Crash"}, 0, false},
        {"huge_count.bin", 0x40000000u, {"a"}, 1, false},
        {"three_texts.bin", 3, {"Recall!", "Penalty: ", "Crash"}, 0, true},
    };
    for (const SCase& c : cases)
    {
        CClassicBufferMemory stream;
        WriteIncidentBytes(stream, c.m_Count, c.m_Texts);
        WriteSeed(c.m_Name, 0, stream);
        COrqIncident incident;
        // An accepted table logs nothing. A refused one logs text containing "Incident:" whose
        // only newline is its last character, that is, exactly one line.
        CLogCapture log;
        EXPECT_EQ(ReadIncident(stream, incident), c.m_Result) << c.m_Name;
        // The incident fields are read whatever happens to the table, so the rule is 11 and the
        // table still holds three texts.
        EXPECT_EQ(incident.GetRule(), 11u) << c.m_Name;
        EXPECT_EQ(COrqIncident::GetIncidentTextCount(), 3u) << c.m_Name;
        CFastString text;
        incident.GetText(text);
        if (c.m_Taken)
        {
            // GetText now uses the received texts, which shows they replaced the static table.
            EXPECT_EQ(Str(text), "Penalty: 11, Crash") << c.m_Name;
            EXPECT_EQ(log.Text(), "") << c.m_Name;
        }
        else
        {
            EXPECT_EQ(Str(text), localPenalty + "11, " + Slot(COrqIncident::SlotCollision)) << c.m_Name;
            EXPECT_NE(log.Text().find("Incident:"), std::string::npos) << c.m_Name;
            EXPECT_EQ(log.Text().find('\n'), log.Text().size() - 1) << "one line: " << c.m_Name;
        }
    }
}

TEST_F(OrqIncidentTest, ShortBytesRaiseTheStreamException)
{
    CClassicBufferMemory stream;
    WriteIncidentBytes(stream, 3, {"Recall!", "Penalty: ", "Crash"});
    CClassicBufferMemory cut;
    // Two bytes are cut from the end, inside the last string, so the read runs out of bytes.
    cut.Write(stream.GetData(), stream.GetSize() - 2);
    WriteSeed("cut.bin", 0, cut);
    COrqIncident incident;
    EXPECT_THROW(ReadIncident(cut, incident), CClassicBufferException);
    // A table read only in part is never installed.
    EXPECT_EQ(COrqIncident::GetIncidentText(2), Slot(COrqIncident::SlotCollision)) << "local table kept";
}

TEST(OrqPairRecord, InitialValuesAndResultArchive)
{
    // A new record has tag -1, time 0, no other boat, no player info, is inactive and has an empty
    // name.
    COrqPairRecord record;
    EXPECT_EQ(record.m_Tag, -1);
    EXPECT_EQ(record.m_Time, 0.0f);
    EXPECT_EQ(record.m_Other, nullptr);
    EXPECT_EQ(record.m_PlayerInfo, nullptr);
    EXPECT_EQ(record.m_Active, 0u);
    EXPECT_EQ(record.m_Name.GetLength(), 0u);

    record.m_Tag = 3;
    record.m_Time = -61.25f;
    record.m_Flag = 9; // not archived
    CClassicBufferMemory stream;
    {
        CClassicArchive ar;
        ar.OpenWrite(&stream);
        EXPECT_EQ(record.Archive(ar), 0u);
        ar.CloseWrite();
    }
    // Only m_Tag and m_Time are archived, as raw 4-byte words in that order.
    ASSERT_EQ(stream.GetSize(), 8u) << "Tag then Time";
    u32 tag = 0;
    f32 time = 0.0f;
    // Writing left the position at the end, so it is moved back to the start before the raw bytes
    // are read.
    stream.Rewind();
    stream.Read(&tag, 4);
    stream.Read(&time, 4);
    EXPECT_EQ(tag, 3u);
    EXPECT_EQ(time, -61.25f);
    WriteSeed("result.bin", 1, stream);

    COrqPairRecord received;
    CClassicArchive ar;
    ar.OpenRead(&stream);
    received.Archive(ar);
    ar.CloseRead();
    EXPECT_EQ(received.m_Tag, 3);
    EXPECT_EQ(received.m_Time, -61.25f);
    // m_Flag is not archived, so the received record keeps its initial 0.
    EXPECT_EQ(received.m_Flag, 0u);
}
