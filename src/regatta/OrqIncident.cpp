/*
 * Keeps the program's two shared text tables, the incident texts and the rules' wording, and
 * builds the texts an incident shows. BuildTextTables fills both tables from the current language.
 * GetText, GetRuleText and GetRuleTextByCode only read the tables, and give empty or unchanged
 * output when a table lacks the entry. Rule ids reach the wording through s_RuleSlots and codes
 * such as "R18.2.b" through s_RuleCodes, and both lead to the same slot numbers. Archive carries
 * one incident plus the sender's incident table, which replaces the local one only when it arrives
 * whole.
 */
#include "regatta/OrqIncident.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/Log.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqRuleClock.h"
#include "regatta/OrqRuleGeometry.h"

#include <cstring>

namespace
{
// The program's incident texts (slots 24, 33, 34) and rule texts (slots 0
// to 21), one pair of tables for the whole program.
CFastBuffer<CFastString> s_IncidentTexts;
CFastBuffer<CFastString> s_RuleTexts;

// Maps a rule id to the index of its wording in s_RuleTexts, which is also the language slot
// BuildTextTables read it from.
struct SRuleSlot
{
    u32 m_Id;
    u32 m_Slot;
};

// The rules' wording: language slot of each rule id.
constexpr SRuleSlot s_RuleSlots[] = {
    {OrqRule_10, 0},      {OrqRule_11, 1},      {OrqRule_12, 2},      {OrqRule_13, 3},
    {OrqRule_14, 4},      {OrqRule_15, 5},      {OrqRule_16_1, 6},    {OrqRule_16_2, 7},
    {OrqRule_17_1, 8},    {OrqRule_17_2, 9},    {OrqRule_18_2_a, 10}, {OrqRule_18_2_b, 11},
    {OrqRule_18_2_c, 12}, {OrqRule_18_3_a, 13}, {OrqRule_18_3_b, 14}, {OrqRule_18_4, 15},
    {OrqRule_19, 16},     {OrqRule_20, 17},     {OrqRule_44_1, 18},   {OrqRule_31_1, 19},
    {OrqRule_29_1, 20},   {OrqRule_30_1, 21},
};

// Maps a code as the dock shows it ("R" followed by FormatRuleId's output) to a wording slot;
// "R16" and "R16.1" both lead to slot 6.
struct SRuleCode
{
    const char* m_Code;
    u32 m_Slot;
};

// The codes, compared exactly in this order.
constexpr SRuleCode s_RuleCodes[] = {
    {"R10", 0},      {"R11", 1},      {"R12", 2},      {"R13", 3},      {"R14", 4},    {"R15", 5},
    {"R16", 6},      {"R16.1", 6},    {"R16.2", 7},    {"R17.1", 8},    {"R17.2", 9},  {"R18.2.a", 10},
    {"R18.2.b", 11}, {"R18.2.c", 12}, {"R18.3.a", 13}, {"R18.3.b", 14}, {"R18.4", 15}, {"R19", 16},
    {"R20", 17},     {"R29.1", 20},   {"R30.1", 21},   {"R44.1", 18},   {"R31.1", 19},
};

// Letters for a last digit 1 to 5 of a three-part rule id, indexed by the digit minus 1.
constexpr const char* s_Letters[] = {"a", "b", "c", "d", "e"};

// Leaves out untouched when the slot lies beyond the table, as it does before BuildTextTables has
// run.
void SetRuleTextOfSlot(u32 slot, CFastString& out)
{
    if (slot < s_RuleTexts.GetCount())
        out = s_RuleTexts[slot];
}
} // namespace

COrqIncident::COrqIncident(u32 kind, u32 collision, u32 rule)
    : m_Kind(kind), m_Collision(collision), m_Rule(rule), m_Time(OrqRuleNow())
{
}

COrqIncident::~COrqIncident() = default;

void COrqIncident::GetText(CFastString& out) const
{
    if (m_Kind == OrqIncident_Penalty)
    {
        CFastString number;
        FormatRuleId(number, m_Rule);
        // Index 1 is the penalty text and 2 the collision text, by BuildTextTables' order; with
        // rule 0 the number reads "14" and the collision text always follows.
        if (m_Rule != OrqRule_None && m_Collision != 1)
            out.Format("%s%s", GetIncidentText(1), number.GetText());
        else
            out.Format("%s%s, %s", GetIncidentText(1), number.GetText(), GetIncidentText(2));
        return;
    }
    if (m_Kind == OrqIncident_Recall || m_Kind == OrqIncident_RecallFlagI)
        out.Set(GetIncidentText(0));
}

u32 COrqIncident::Archive(CClassicArchive& ar)
{
    // The id travels as a u32 and is cast back, so the default -1 keeps its bits through the round
    // trip.
    u32 id = static_cast<u32>(m_Id);
    ar.ArchiveNat32(&id);
    m_Id = static_cast<s32>(id);
    ar.ArchiveNat32(&m_Kind);
    ar.ArchiveNat32(&m_Collision);
    ar.ArchiveNat32(&m_Rule);
    ar.ArchiveReal(&m_Time);
    // On a write count is the local table's size; on a read ArchiveNat32 overwrites it with the
    // sender's count.
    u32 count = s_IncidentTexts.GetCount();
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        if (count != 0)
            ar.WriteString(s_IncidentTexts.GetData(), count);
        return 0;
    }

    m_Other = nullptr;
    // Each string takes at least its length word (a line end in text).
    const u32 smallest = ar.IsText() ? 2u : 4u;
    if (count > ar.GetBuffer()->GetRemaining() / smallest)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Incident: %u texts announced, more than the message holds\r\n", count);
        LogFlush();
        return 1;
    }
    CFastBuffer<CFastString> received;
    bool sane = true;
    // Every announced string is read, even after an overlong one, so the archive ends past the
    // whole table; only strings read while all were sane are kept.
    for (u32 i = 0; i < count; ++i)
    {
        CFastString text;
        ar.ReadString(&text);
        if (text.GetLength() > MaxReceivedTextLength)
            sane = false;
        else if (sane)
            received.Add(text);
    }
    // Anything but a sane table of exactly three texts is logged and dropped, and the call still
    // answers 0.
    if (count == IncidentTextCount && sane)
    {
        s_IncidentTexts = received;
        return 0;
    }
    LogLine.Clear();
    LogLine.AppendFormat("Incident: received text table of %u texts not taken, the local one kept\r\n",
                         count);
    LogFlush();
    return 0;
}

GmVec2 COrqIncident::HeadingToDirection(f32 heading)
{
    return OrqRuleGeometry::Forward(heading);
}

// Up to 99 the id is the number itself; up to 999 its last digit becomes the point part (172 gives
// "17.2"). Above that, 1823 gives b 18, r 23 and digit 3, so "18.2.c", and 1820 gives "18.2.0".
void COrqIncident::FormatRuleId(CFastString& out, u32 id)
{
    if (id <= 99)
    {
        if (id == 0)
            out.Set("14");
        else
            out.Format("%u", id);
        return;
    }
    if (id <= 999)
    {
        out.Format("%u.%u", id / 10, id % 10);
        return;
    }
    const u32 b = id / 100;
    const u32 r = id - 100 * b;
    const u32 digit = r % 10;
    if (digit >= 1 && digit <= 5)
        out.Format("%u.%u.%s", b, r / 10, s_Letters[digit - 1]);
    else
        out.Format("%u.%u.%u", b, r / 10, digit);
}

// Linear search of s_RuleSlots; slot is written only on a match.
bool COrqIncident::FindRuleSlot(u32 id, u32& slot)
{
    for (const SRuleSlot& entry : s_RuleSlots)
    {
        if (entry.m_Id == id)
        {
            slot = entry.m_Slot;
            return true;
        }
    }
    return false;
}

void COrqIncident::GetRuleText(u32 id, CFastString& out)
{
    u32 slot = 0;
    if (FindRuleSlot(id, slot))
        SetRuleTextOfSlot(slot, out);
}

// A null code, or one equal to no entry, leaves out unchanged; the first equal entry decides the
// slot.
void COrqIncident::GetRuleTextByCode(const char* code, CFastString& out)
{
    if (code == nullptr)
        return;
    for (const SRuleCode& entry : s_RuleCodes)
    {
        if (std::strcmp(entry.m_Code, code) == 0)
        {
            SetRuleTextOfSlot(entry.m_Slot, out);
            return;
        }
    }
}

void COrqIncident::BuildTextTables()
{
    // Clearing first means a rebuild drops any incident table taken earlier through Archive.
    s_IncidentTexts.Clear();
    for (u32 slot : {SlotRecall, SlotPenalty, SlotCollision})
        s_IncidentTexts.Add(CFastString(COrqLanguage::GetString(slot)));
    s_RuleTexts.Clear();
    // Each rule text sits at its own language slot number, so the slot values in s_RuleSlots and
    // s_RuleCodes index this table directly.
    for (u32 slot = 0; slot < RuleTextCount; ++slot)
        s_RuleTexts.Add(CFastString(COrqLanguage::GetString(slot)));
}

u32 COrqIncident::GetIncidentTextCount()
{
    return s_IncidentTexts.GetCount();
}

const char* COrqIncident::GetIncidentText(u32 index)
{
    return index < s_IncidentTexts.GetCount() ? s_IncidentTexts[index].GetText() : "";
}

u32 COrqIncident::GetRuleTextCount()
{
    return s_RuleTexts.GetCount();
}
