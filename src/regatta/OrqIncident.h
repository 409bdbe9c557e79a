// COrqIncident: a decision of the referee against one boat, a penalty to be
// cleared by a penalty turn or a start recall. Incidents live in the
// competitors' lists and travel between the machines of a network race in
// their archived form.
//
// Beside it: the ids of the racing rules (the rule number without its
// points, a last digit 1 to 5 of a three-part number standing for the letter
// a to e), how an id is written, and the program's two text tables (the
// incident texts and the rules' wording), rebuilt together for each race in
// the current language by BuildTextTables.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmVec2.h"

class CClassicArchive;
class COrqCompetitor;

// Rule ids.
enum EOrqRule : u32
{
    OrqRule_None = 0,
    OrqRule_10 = 10,
    OrqRule_11 = 11,
    OrqRule_12 = 12,
    OrqRule_13 = 13,
    OrqRule_14 = 14,
    OrqRule_15 = 15,
    OrqRule_16_1 = 161,
    OrqRule_16_2 = 162,
    OrqRule_17_1 = 171,
    OrqRule_17_2 = 172,
    OrqRule_18_2_a = 1821,
    OrqRule_18_2_b = 1822,
    OrqRule_18_2_c = 1823,
    OrqRule_18_3_a = 1831,
    OrqRule_18_3_b = 1832,
    OrqRule_18_4 = 184,
    OrqRule_19 = 19,
    OrqRule_20 = 20,
    OrqRule_29_1 = 291,
    OrqRule_30_1 = 301,
    OrqRule_31_1 = 311,
    OrqRule_44_1 = 441,
};

// Incident kinds.
enum EOrqIncidentKind : u32
{
    OrqIncident_Penalty = 0,
    OrqIncident_Recall = 2,      // individual recall, rule 29.1
    OrqIncident_RecallFlagI = 3, // recall under flag I, rule 30.1
};

class COrqIncident : public CMwNod
{
public:
    // Language slots of the incident text table, in table order.
    static constexpr u32 SlotRecall = 24;    // "Flag X: Individual Recall"
    static constexpr u32 SlotPenalty = 33;   // "Penalty 360 - rule "
    static constexpr u32 SlotCollision = 34; // "Collision"
    static constexpr u32 IncidentTextCount = 3;
    // The rule texts are language slots 0 to 21.
    static constexpr u32 RuleTextCount = 22;
    // Longest incident text taken from a peer.
    static constexpr u32 MaxReceivedTextLength = 1024;

    // Time = the rule clock now; no other boat, no warning shown.
    explicit COrqIncident(u32 kind = OrqIncident_Penalty, u32 collision = 0, u32 rule = OrqRule_None);
    ~COrqIncident() override;

    s32 GetId() const { return m_Id; }
    void SetId(s32 id) { m_Id = id; }
    u32 GetKind() const { return m_Kind; }
    u32 GetCollision() const { return m_Collision; }
    u32 GetRule() const { return m_Rule; }
    f32 GetTime() const { return m_Time; }
    void SetTime(f32 time) { m_Time = time; }
    COrqCompetitor* GetOther() const { return m_Other; }
    void SetOther(COrqCompetitor* other) { m_Other = other; }

    // The text shown for the incident: a penalty reads the penalty text and
    // the rule number (a penalty without rule shows 14), followed by ", " and
    // the collision text unless it names a rule and followed no contact; a
    // recall (kinds 2 and 3) reads the recall text; other kinds leave out as
    // it is.
    void GetText(CFastString& out) const;

    // Writes and reads the incident for another machine: Id, Kind,
    // Collision, Rule (u32 each), Time (real), then the incident text table
    // (u32 count, the strings). A table read replaces the program's table
    // only when it holds exactly the three texts GetText uses; otherwise the
    // local table stays (one log line). A count the remaining bytes cannot
    // hold is refused before anything is read for it: 1, else 0. A read
    // incident has no other boat.
    u32 Archive(CClassicArchive& ar) override;

    // The rule number of an id: "10", "16.1", "18.2.c"; 0 gives "14". A last
    // digit outside 1 to 5 of a three-part id is written as the digit.
    static void FormatRuleId(CFastString& out, u32 id);
    // The direction a heading h faces on the water, (-sin h, cos h): the
    // one conversion of the rules, the radar and the compass.
    static GmVec2 HeadingToDirection(f32 heading);
    // The rule's wording by id, or by code ("R16.1"); out unchanged for an
    // id or code not in the table.
    static void GetRuleText(u32 id, CFastString& out);
    static void GetRuleTextByCode(const char* code, CFastString& out);
    // The language slot of a rule's wording; false for an id not in the table.
    static bool FindRuleSlot(u32 id, u32& slot);

    // Rebuilds both text tables from the current language (done at the
    // start of each race).
    static void BuildTextTables();
    static u32 GetIncidentTextCount();
    // Entry i of the incident text table (0 slot 24, 1 slot 33, 2 slot 34);
    // empty when the table has no such entry.
    static const char* GetIncidentText(u32 index);
    static u32 GetRuleTextCount();

    s32 m_Id = -1;
    u32 m_Kind;
    u32 m_Collision;
    u32 m_Rule;
    f32 m_Time;
    COrqCompetitor* m_Other = nullptr; // not counted
    u32 m_MinuteWarned = 0;
    f32 m_CountdownTime = 0.0f;
};
