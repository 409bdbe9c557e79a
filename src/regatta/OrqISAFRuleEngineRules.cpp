// The rule checks of COrqISAFRuleEngine: the per-pair relation and mark-room
// bookkeeping, the right-of-way rules (10 to 13), the limitations on a boat
// holding right of way (15, 16, 17), the mark rules (18), rule 20, the
// exonerations between them, and the assessment that turns each obligation
// into a situation (an alert or a penalty situation) for the penalty logic.
//
// The referee runs each operation over the ordered pairs (a, b) of its
// competitors in a fixed order, then sweeps the obligations no check
// refreshed this frame.
#include "regatta/OrqISAFRuleEngine.h"

#include "geometry/GmMath.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRuleClock.h"
#include "regatta/OrqRuleGeometry.h"

#include <cmath>

namespace
{
// Keeps per-pair state on each competitor as small record lists (relation, mark room, neighbours,
// fast approaches, wind angles, course-change grace), and turns rule checks into keep-clear
// obligations and restrictions through AddKeepClear and AddRestriction. UpdateRelations stamps
// m_Now and refreshes the relation record that later checks read through FindRelation and
// RelationCode. The Apply...Exoneration methods then strip obligations again through Exonerate,
// and AssessSituations rebuilds a's situation lists toward b from whatever survived. Several
// checks see only obligations that an earlier check refreshed in the same pass, so the call order
// matters.
constexpr f32 TenDegrees = 10.0f * GmPi / 180.0f;

// Drops the record of the list whose other boat is other (the first one).
void RemoveRecord(COrqPairRecordList& list, const COrqCompetitor* other)
{
    // Returns right after RemoveAt, so the shifted indices are never walked; with no match the
    // list is left untouched.
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        if (list[i]->m_Other == other)
        {
            list.RemoveAt(i);
            return;
        }
    }
}

// The record of the list for other, made (other set) when there is none.
COrqPairRecord* FindOrMakeRecord(COrqPairRecordList& list, COrqCompetitor* other, bool& made)
{
    // made tells the caller to initialise the record; every caller here calls Set only when made
    // is true, so an existing record keeps the time it was created.
    COrqPairRecord* record = COrqCompetitor::FindRecord(other, list);
    made = record == nullptr;
    if (made)
    {
        record = COrqCompetitor::NewRecord(list);
        record->m_Other = other;
    }
    return record;
}

// Drops every obligation of the list toward other whose rule is one of rules.
template <size_t N>
void RemoveObligations(COrqInfringementList& list, const COrqCompetitor* other, const u32 (&rules)[N])
{
    // i advances only when nothing was removed, because RemoveAt shifts the next element into slot
    // i.
    for (u32 i = 0; i < list.GetCount();)
    {
        const COrqInfringement* obligation = list[i].Get();
        bool listed = false;
        // An obligation is dropped only when both its rule is listed and its other boat matches;
        // obligations toward a third boat survive.
        for (u32 rule : rules)
            listed = listed || obligation->GetRule() == rule;
        if (obligation->GetOther() == other && listed)
            list.RemoveAt(i);
        else
            ++i;
    }
}

// b's keep-clear obligation toward a when a check refreshed it this pass.
COrqInfringement* RefreshedKeepClear(const COrqCompetitor* b, const COrqCompetitor* a)
{
    // A stale obligation counts as absent, so exonerations and rule 15 act only on obligations
    // some check renewed in this pass.
    COrqInfringement* obligation = b->FindPairRecord(a);
    return obligation != nullptr && !obligation->IsStale() ? obligation : nullptr;
}

// Same test as RefreshedKeepClear, applied to b's restriction toward a.
COrqInfringement* RefreshedRestriction(const COrqCompetitor* b, const COrqCompetitor* a)
{
    COrqInfringement* restriction = b->FindRestriction(a);
    return restriction != nullptr && !restriction->IsStale() ? restriction : nullptr;
}

// Yields 0 when a has no relation record for b, so callers compare a plain code instead of
// checking for null.
u32 RelationCode(const COrqCompetitor* a, const COrqCompetitor* b)
{
    const COrqPairRecord* relation = COrqISAFRuleEngine::FindRelation(a, b);
    return relation != nullptr ? relation->m_Code : 0;
}

// Either recall incident is enough to put a under rule 20 in CheckRule20.
bool HasRecallIncident(const COrqCompetitor* a)
{
    return a->FindIncident(OrqIncident_Recall) != nullptr ||
           a->FindIncident(OrqIncident_RecallFlagI) != nullptr;
}

// Appends a new record without looking for an existing one; AssessSituations first clears a's
// situations toward b, so repeated frames do not pile up records.
void AddSituation(COrqPairRecordList& list, f32 now, COrqCompetitor* other, u32 code, u32 rule)
{
    COrqPairRecord* situation = COrqCompetitor::NewRecord(list);
    situation->Set(now, 0.0f, other, 1);
    situation->SetCodeRule(code, rule);
}
} // namespace

// ---- Relation step ----

void COrqISAFRuleEngine::UpdateRelations(COrqCompetitor* a, COrqCompetitor* b)
{
    // m_Now stamps the records created later in the pass, so this entry point has to run before
    // the checks for the same pair.
    m_Now = OrqRuleNow();
    UpdateCourseChange(a);
    UpdatePairRelations(a, b);
}

void COrqISAFRuleEngine::UpdatePairRelations(COrqCompetitor* a, COrqCompetitor* b)
{
    UpdateRelation(a, b);
    UpdateMarkRoom(a, b);
    UpdateProximity(a, b, 2.0f);
    // No fast-approach bookkeeping is done while b is in a's contact list; an existing
    // fast-approach record is left as it is.
    if (COrqCompetitor::FindRecord(b, a->m_Contacts) == nullptr)
        UpdateFastApproach(a, b);
    // The tack and gybe check flags are reset for both boats on every pair update, not only for a.
    a->m_TackChecked = false;
    a->m_GybeChecked = false;
    b->m_TackChecked = false;
    b->m_GybeChecked = false;
}

void COrqISAFRuleEngine::UpdateRelation(COrqCompetitor* a, COrqCompetitor* b)
{
    COrqPairRecord* relation = FindOrMakeRelation(a, b);
    // The opposite-tacks flag is rewritten every frame, while the code below changes only on a
    // transition.
    relation->m_OppositeTacks = AreOnOppositeTacks(a, b) ? 1 : 0;
    // Starting from the stored code means that when none of the four tests holds, the previous
    // relation is kept rather than reset.
    u32 code = relation->m_Code;
    // Test order decides ties: clear astern wins over clear ahead, and AreOverlappedDirect is
    // tried before AreOverlapped.
    if (IsClearAstern(a, b))
        code = Relation_ClearAstern;
    else if (IsClearAhead(a, b))
        code = Relation_ClearAhead;
    else if (AreOverlappedDirect(a, b))
        code = Relation_Overlapped;
    else if (AreOverlapped(a, b))
        code = Relation_OverlappedThrough;
    // m_PreviousCode and m_Time change only on a transition, so m_PreviousCode holds the relation
    // before the last change. Example: clear astern then overlapped leaves previous ClearAstern
    // and code Overlapped, which rule 17.1 and rule 15 read.
    if (code != relation->m_Code)
    {
        relation->m_PreviousCode = relation->m_Code;
        relation->m_Code = code;
        relation->m_Time = m_Now;
    }
}

void COrqISAFRuleEngine::UpdateMarkRoom(COrqCompetitor* a, COrqCompetitor* b)
{
    // Only status 3 takes part; for any other status a's zone flag and all of a's mark-room
    // records are dropped, while b's records toward a are left.
    if (a->GetStatus() != 3)
    {
        if (a->m_MarkZone.m_Active != 0)
        {
            a->m_MarkZone.m_Active = 0;
            a->m_MarkRoom.Clear();
        }
        return;
    }
    // Leaving the zone clears a's flag, but the pair's mark-room records go only once b's flag is
    // also clear, so the entry state survives while b is still inside.
    if (!IsInMarkZone(a))
    {
        a->m_MarkZone.m_Active = 0;
        if (b->m_MarkZone.m_Active == 0)
        {
            RemoveRecord(a->m_MarkRoom, b);
            RemoveRecord(b->m_MarkRoom, a);
        }
        return;
    }
    // First sight of b in the zone: the relation at this moment is frozen into the room record,
    // and later frames do not rewrite it.
    if (COrqCompetitor::FindRecord(b, a->m_MarkRoom) == nullptr)
    {
        a->m_MarkZone.m_Time = m_Now;
        // crosses is stored as opposite flags in the two records: 0 in a's and 1 in b's when a
        // crosses b's path to the mark, and the reverse otherwise.
        const bool crosses = CrossesPathToMark(a, b);
        // Without a relation record a gets no room record, so the FindRecord test above fails
        // again next frame and the entry is retried.
        if (const COrqPairRecord* relation = FindRelation(a, b))
        {
            COrqPairRecord* room = COrqCompetitor::NewRecord(a->m_MarkRoom);
            room->m_Other = b;
            room->SetCodes(relation->m_Code, relation->m_PreviousCode, relation->m_OppositeTacks);
            room->SetZoneState(relation->m_OppositeTacks, crosses ? 0 : 1, 0);
        }
        if (const COrqPairRecord* relation = FindRelation(b, a))
        {
            // One record a boat: one b made earlier is brought up to date.
            bool made = false;
            COrqPairRecord* room = FindOrMakeRecord(b->m_MarkRoom, a, made);
            room->SetCodes(relation->m_Code, relation->m_PreviousCode, relation->m_OppositeTacks);
            room->SetZoneState(relation->m_OppositeTacks, crosses ? 1 : 0, 0);
            // a's zone flag is set only when b holds a relation record toward a.
            a->m_MarkZone.m_Active = 1;
        }
        return;
    }
    // A record already exists: re-entering after the flag was cleared restamps the entry time but
    // keeps the frozen relation codes.
    if (a->m_MarkZone.m_Active == 0)
    {
        a->m_MarkZone.m_Active = 1;
        a->m_MarkZone.m_Time = m_Now;
    }
}

void COrqISAFRuleEngine::UpdateProximity(COrqCompetitor* a, COrqCompetitor* b, f32 lengths)
{
    // The threshold scales with hull length; lengths 2 gives twice GetHullLengthL.
    if (IsHullDistanceBelow(a, b, lengths * GetHullLengthL()))
    {
        bool made = false;
        COrqPairRecord* neighbour = FindOrMakeRecord(a->m_Neighbours, b, made);
        // Set runs only on creation, so the record keeps the time b first came near.
        if (made)
            neighbour->Set(m_Now, 0.0f, b, 1);
    }
    else
    {
        // The record is removed as soon as the distance test fails, so a boat hovering at the
        // threshold recreates it with a new time.
        RemoveRecord(a->m_Neighbours, b);
    }
}

void COrqISAFRuleEngine::UpdateFastApproach(COrqCompetitor* a, COrqCompetitor* b)
{
    // Same create-once, remove-on-failure pattern as UpdateProximity, keyed on IsClosingFast.
    if (IsClosingFast(a, b))
    {
        bool made = false;
        COrqPairRecord* approach = FindOrMakeRecord(a->m_FastApproaches, b, made);
        if (made)
            approach->Set(m_Now, 0.0f, b, 1);
    }
    else
    {
        RemoveRecord(a->m_FastApproaches, b);
    }
}

// ---- Rules 10 to 13 ----

void COrqISAFRuleEngine::CheckRightOfWay(COrqCompetitor* a, COrqCompetitor* b)
{
    const bool aTacks = DetectTack(a);
    const bool bTacks = DetectTack(b);
    const u32 code = RelationCode(a, b);
    // Rule 13 comes first: a tacking alone keeps clear, and if both tack, a keeps clear only when
    // it IsOnPortSideOf b. The branches exclude each other, so a boat given rule 13 gets no rule
    // 10 to 12 obligation from this call.
    if (aTacks && (!bTacks || IsOnPortSideOf(a, b)))
        a->AddKeepClear(b, OrqRule_13);
    else if (IsPortTack(a) && IsStarboardTack(b))
        a->AddKeepClear(b, OrqRule_10);
    else if (code >= Relation_Overlapped && AreOnSameTack(a, b) && IsWindwardOf(a, b))
    {
        if (!IsWindwardOf(b, a))
            a->AddKeepClear(b, OrqRule_11);
    }
    else if (code == Relation_ClearAstern && AreOnSameTack(a, b) && !IsClearAstern(b, a))
        a->AddKeepClear(b, OrqRule_12);
}

void COrqISAFRuleEngine::ApplyTackingExoneration(COrqCompetitor* a, COrqCompetitor* b)
{
    // While b keeps clear of a under a refreshed rule 13 obligation, every rule 10 to 12
    // obligation between the two is removed in both directions, and the rule 13 one stays.
    const COrqInfringement* tacking = RefreshedKeepClear(b, a);
    if (tacking == nullptr || tacking->GetRule() != OrqRule_13)
        return;
    static constexpr u32 Rules[] = {OrqRule_10, OrqRule_11, OrqRule_12};
    RemoveObligations(a->m_KeepClear, b, Rules);
    RemoveObligations(b->m_KeepClear, a, Rules);
}

// ---- Rules 16 and 17 ----

void COrqISAFRuleEngine::UpdateWindAngleRecord(COrqCompetitor* a, COrqCompetitor* b)
{
    bool made = false;
    COrqPairRecord* record = FindOrMakeRecord(a->m_WindAngles, b, made);
    // An existing record is only marked active again; its angle stays the one taken when it was
    // created.
    if (!made)
    {
        record->m_Active = 1;
        return;
    }
    // On creation the angle is heading minus wind, normalised and made absolute, so equal offsets
    // on either side of the wind give the same value.
    record->Set(m_Now, 0.0f, b, 1);
    const f32 wind = OrqRuleGeometry::NormalizeAngle(a->GetWindDirection(), true);
    record->m_Angle = std::fabs(OrqRuleGeometry::NormalizeAngle(a->GetHeading() - wind, true));
}

void COrqISAFRuleEngine::CheckCourseRules(COrqCompetitor* a, COrqCompetitor* b)
{
    // Rules 16 and 17 bind the right-of-way boat, so a is checked only while b holds a refreshed
    // keep-clear obligation toward a.
    const COrqInfringement* keepClear = RefreshedKeepClear(b, a);
    if (keepClear == nullptr)
        return;
    const f32 length = GetHullLengthL();
    const u32 code = RelationCode(a, b);
    const COrqPairRecord* relation = FindRelation(a, b);
    const bool fleet = !IsMatch();
    // The wind-angle record is created or refreshed before any of the early returns below.
    UpdateWindAngleRecord(a, b);

    // Fleet races only: on opposite tacks, converging within 7, with b able to keep clear at the
    // penalty horizon, a takes rule 16.2 and no other rule this frame.
    if (fleet && IsRacing(a) && IsRacing(b) && AreOnOppositeTacks(a, b) && WillConverge(a, b, 7.0f) &&
        CanKeepClear(b, a, m_TimeCollisionMAEPenalite, m_AnglePourTestCollisionMAE))
    {
        a->AddRestriction(b, OrqRule_16_2);
        return;
    }
    // While a is changing course within one hull length of b, only rule 16.1 is considered, and
    // only when the turn heads towards b.
    if (a->m_CourseChange.m_Active != 0 && IsHullDistanceBelow(a, b, length))
    {
        if (IsTurningTowards(a, b, a->m_CourseChange.m_TurnRate))
            a->AddRestriction(b, OrqRule_16_1);
        return;
    }
    // Rule 17 needs the same tack and a status of at least 3.
    if (!AreOnSameTack(a, b) || a->GetStatus() < 3)
        return;
    // 17.1 applies when a became overlapped to leeward coming from clear astern, read from
    // m_PreviousCode, within two hull lengths, and not when b's obligation is rule 13.
    if (keepClear->GetRule() != OrqRule_13 && code >= Relation_Overlapped && IsLeewardOf(a, b) &&
        relation != nullptr && relation->m_PreviousCode == Relation_ClearAstern &&
        IsHullDistanceBelow(a, b, 2.0f * length))
    {
        a->AddRestriction(b, OrqRule_17_1);
        return;
    }
    // 17.2 is fleet-only, with both boats on leg code 3 and b to leeward of a within two hull
    // lengths.
    if (fleet && IsHullDistanceBelow(a, b, 2.0f * length) && GetLegCode(a) == 3 && GetLegCode(b) == 3 &&
        IsLeewardOf(b, a))
        a->AddRestriction(b, OrqRule_17_2);
}

void COrqISAFRuleEngine::CheckRule19(COrqCompetitor*, COrqCompetitor*)
{
    // Rule 19 (room to pass an obstruction) is not refereed.
}

// ---- Rule 18 ----

void COrqISAFRuleEngine::CheckMarkRules(COrqCompetitor* a, COrqCompetitor* b)
{
    // Only marks of type In or End are refereed, and only when both boats have an active zone flag
    // for the same mark.
    const COrqCourseComponent* mark = a->GetCurrentMark();
    if (mark == nullptr ||
        (mark->GetType() != EOrqCourseComponentType_In && mark->GetType() != EOrqCourseComponentType_End))
        return;
    if (a->m_MarkZone.m_Active == 0 || b->m_MarkZone.m_Active == 0 || b->GetCurrentMark() != mark)
        return;
    const u32 code = RelationCode(a, b);
    // q is true when b already keeps clear of a this pass; 18.2 then becomes a restriction on a
    // instead of a keep-clear obligation.
    const bool q = RefreshedKeepClear(b, a) != nullptr;
    const COrqPairRecord* room = COrqCompetitor::FindRecord(b, a->m_MarkRoom);
    const bool c = CrossesPathToMark(a, b);
    const bool d = CrossesPathToMark(b, a);
    // BuildMarkQueue runs before the room test, so it runs even when a holds no room record for b.
    BuildMarkQueue(a->GetCurrentMark());
    const bool both3 = GetLegCode(a) == 3 && GetLegCode(b) == 3;
    const bool tack = MissesLegExtensionUpwind(a) || MissesLegExtensionUpwind(b);
    if (room == nullptr)
        return;

    // 18.3: a tack in the zone.
    if (!both3 && (tack || room->m_OppositeTacks != 0))
    {
        // Unless both boats are on leg code 3, a tack or opposite tacks at entry ends the check
        // here. The 18.3 restriction needs m_TackedInZone and opposite tacks in the room record:
        // 18.3.b when overlapped and b crosses a's path (d), otherwise 18.3.a.
        if (room->m_TackedInZone != 0 && room->m_OppositeTacks != 0)
            a->AddRestriction(b, code >= Relation_Overlapped && d ? OrqRule_18_3_b : OrqRule_18_3_a);
        return;
    }
    // The branches are chosen by the relation frozen at zone entry, not the current one; an entry
    // code that is neither overlapped nor clear astern falls through to 18.4.
    if (room->m_Code >= Relation_Overlapped)
    {
        // 18.2.a / 18.2.b: overlapped at zone entry, a the outside boat.
        if (room->m_OutsideBoat == 0)
            return;
        // Clear astern now, or overlapped with a crossing b's path (c), gives a keep-clear
        // obligation under 18.2.b regardless of q.
        if (code == Relation_ClearAstern || (code >= Relation_Overlapped && c))
            a->AddKeepClear(b, OrqRule_18_2_b);
        else if (code >= Relation_Overlapped)
            q ? a->AddRestriction(b, OrqRule_18_2_a) : a->AddKeepClear(b, OrqRule_18_2_a);
        else
            q ? a->AddRestriction(b, OrqRule_18_2_b) : a->AddKeepClear(b, OrqRule_18_2_b);
        return;
    }
    // a entered clear astern: nothing is added while b tacks. Otherwise a that is not overlapped
    // keeps clear, and an overlapped a gets a restriction only when b crosses a's path.
    if (room->m_Code == Relation_ClearAstern)
    {
        // 18.2.c: a clear astern at zone entry.
        if (DetectTack(b))
            return;
        if (code < Relation_Overlapped)
            a->AddKeepClear(b, OrqRule_18_2_c);
        else if (d)
            a->AddRestriction(b, OrqRule_18_2_c);
        return;
    }
    // 18.4: a clear ahead at zone entry (or not yet related).
    if (code >= Relation_Overlapped && c && MissesLegExtensionDownwind(a))
        a->AddRestriction(b, OrqRule_18_4);
}

void COrqISAFRuleEngine::ApplyMarkExoneration(COrqCompetitor* a, COrqCompetitor* b)
{
    // Everything depends on b keeping clear of a this pass; without that, even b's mark
    // restriction is not examined.
    const COrqInfringement* keepClear = RefreshedKeepClear(b, a);
    if (keepClear == nullptr)
        return;
    // b under 18.2.b or 18.2.c lifts the rule 10 to 13 obligations (group 1) of both boats toward
    // each other.
    if (keepClear->GetRule() == OrqRule_18_2_b || keepClear->GetRule() == OrqRule_18_2_c)
        Exonerate(1, a, b);
    const COrqInfringement* restriction = RefreshedRestriction(b, a);
    if (restriction == nullptr)
        return;
    // Any mark restriction on b toward a lifts group 2 (rules 14 to 17) for both boats; the rule
    // 18 obligations themselves stay.
    switch (restriction->GetRule())
    {
    case OrqRule_18_4:
    case OrqRule_18_2_a:
    case OrqRule_18_2_b:
    case OrqRule_18_2_c:
    case OrqRule_18_3_a:
    case OrqRule_18_3_b:
        Exonerate(2, a, b);
        break;
    default:
        break;
    }
}

// ---- Rule 20 ----

void COrqISAFRuleEngine::CheckRule20(COrqCompetitor* a, COrqCompetitor* b)
{
    // Nothing is added while b is doing a penalty turn; otherwise a's penalty turn or either
    // recall incident makes a keep clear of b.
    if (b->m_PenaltyTurn.m_Active != 0)
        return;
    if (a->m_PenaltyTurn.m_Active != 0 || HasRecallIncident(a))
        a->AddKeepClear(b, OrqRule_20);
}

void COrqISAFRuleEngine::ApplyRule20Exoneration(COrqCompetitor* a, COrqCompetitor* b)
{
    const COrqInfringement* keepClear = RefreshedKeepClear(b, a);
    // b's refreshed rule 20 obligation lifts groups 1 to 3 for both boats; group 4 is not called,
    // so the rule 20 obligation itself stays.
    if (keepClear == nullptr || keepClear->GetRule() != OrqRule_20)
        return;
    Exonerate(1, a, b);
    Exonerate(2, a, b);
    Exonerate(3, a, b);
}

// ---- Rule 15 ----

void COrqISAFRuleEngine::CheckRule15(COrqCompetitor* a, COrqCompetitor* b)
{
    const bool bGybes = DetectGybe(b);
    COrqInfringement* keepClear = RefreshedKeepClear(b, a);
    if (keepClear == nullptr)
        return;
    const COrqInfringement* restriction = a->FindRestriction(b);
    const bool excluded = restriction != nullptr && restriction->GetRule() == OrqRule_18_3_b;
    const u32 rule = keepClear->GetRule();
    // a is freed from rule 15 when b took on its obligation by its own action: a gybe of b, rules
    // 13 and 20 always, and rule 11 when a was clear ahead before the overlap.
    bool byOwnAction = bGybes;
    if (rule == OrqRule_13 || rule == OrqRule_20)
        byOwnAction = true;
    else if (rule == OrqRule_11)
    {
        const COrqPairRecord* relation = FindRelation(a, b);
        if (relation != nullptr && relation->m_PreviousCode == Relation_ClearAhead)
            byOwnAction = true;
    }
    // Rule 15 is raised only while the obligation is young (GetElapsed below 5000), still fresh,
    // and not paired with an 18.3.b restriction; an obligation that misses the test loses its
    // fresh flag.
    if (keepClear->GetElapsed() < 5000.0f && !byOwnAction && keepClear->GetFresh() != 0 && !excluded)
        a->AddRestriction(b, OrqRule_15);
    else
        keepClear->SetFresh(0);
}

// ---- Situations ----

void COrqISAFRuleEngine::AssessSituations(COrqCompetitor* a, COrqCompetitor* b)
{
    // Nothing to remove, age or assess when a holds no situation, grace or
    // obligation at all.
    if (a->m_KeepClearSituations.GetCount() == 0 && a->m_RestrictionSituations.GetCount() == 0 &&
        a->m_CourseChangeGrace.GetCount() == 0 && a->m_KeepClear.GetCount() == 0 &&
        a->m_Restrictions.GetCount() == 0)
        return;
    // While a and b are in contact, a's situations toward b are left as they are and nothing is
    // reassessed.
    if (COrqCompetitor::FindRecord(b, a->m_Contacts) != nullptr)
        return;
    // Situations are rebuilt every frame: both lists lose every record toward b before the
    // obligations are assessed again.
    for (u32 i = 0; i < a->m_KeepClearSituations.GetCount();)
    {
        if (a->m_KeepClearSituations[i]->m_Other == b)
            a->m_KeepClearSituations.RemoveAt(i);
        else
            ++i;
    }
    for (u32 i = 0; i < a->m_RestrictionSituations.GetCount();)
    {
        if (a->m_RestrictionSituations[i]->m_Other == b)
            a->m_RestrictionSituations.RemoveAt(i);
        else
            ++i;
    }
    // a's grace toward b is aged even when a holds no obligation toward b.
    AgeCourseChangeGrace(a, b);

    CFastBuffer<COrqInfringement*> obligations;
    // Each keep-clear obligation toward b is assessed the same way; only the rule passed in
    // differs.
    a->CollectKeepClear(obligations, 0, b);
    for (const COrqInfringement* obligation : obligations)
        AssessKeepClear(a, b, obligation->GetRule());

    obligations.Clear();
    a->CollectRestrictions(obligations, 0, b);
    // 17.1 and 17.2 are not assessed while either boat has an active zone flag.
    const bool inZone = a->m_MarkZone.m_Active != 0 || b->m_MarkZone.m_Active != 0;
    for (const COrqInfringement* obligation : obligations)
    {
        switch (obligation->GetRule())
        {
        // Rules 14 and 15 become situations outright, with no geometry test.
        case OrqRule_14:
            AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule14, OrqRule_14);
            break;
        case OrqRule_15:
            AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule15, OrqRule_15);
            break;
        case OrqRule_16_1:
        case OrqRule_16_2:
            AssessRule16(a, b, obligation->GetRule());
            break;
        case OrqRule_17_1:
            if (!inZone)
                AssessRule171(a, b);
            break;
        case OrqRule_17_2:
            if (!inZone)
                AssessRule172(a, b);
            break;
        case OrqRule_18_4:
            AssessRule184(a, b);
            break;
        case OrqRule_18_2_a:
        case OrqRule_18_2_b:
        case OrqRule_18_2_c:
        case OrqRule_18_3_b:
            AssessRoom(a, b, obligation->GetRule());
            break;
        default:
            break; // 18.3.a is not assessed
        }
    }
}

void COrqISAFRuleEngine::AssessKeepClear(COrqCompetitor* a, COrqCompetitor* b, u32 rule)
{
    // Rule 11 uses its own angle, and only for the penalty test; the alert test always uses
    // m_AnglePourTestCollisionMAE.
    const f32 angle = rule == OrqRule_11 ? m_AnglePourTestCollisionMAER11 : m_AnglePourTestCollisionMAE;
    // The penalty test runs first at m_TimeCollisionMAEPenalite, and the alert at
    // m_TimeCollisionMAEAlerte only when it passes, so one call adds at most one situation.
    if (!CanKeepClear(a, b, m_TimeCollisionMAEPenalite, angle))
        AddSituation(a->m_KeepClearSituations, m_Now, b, Situation_KeepClearPenalty, rule);
    else if (!CanKeepClear(a, b, m_TimeCollisionMAEAlerte, m_AnglePourTestCollisionMAE))
        AddSituation(a->m_KeepClearSituations, m_Now, b, Situation_KeepClearAlert, rule);
}

void COrqISAFRuleEngine::AssessRule16(COrqCompetitor* a, COrqCompetitor* b, u32 rule)
{
    // A turn either way by m_AnglePourTestCollisionMAE is tried; a collision in either direction
    // yields the situation.
    if (WouldCollideTurning(a, b, m_AnglePourTestCollisionMAE, m_TimeCollisionMAEPenalite) ||
        WouldCollideTurning(a, b, -m_AnglePourTestCollisionMAE, m_TimeCollisionMAEPenalite))
        AddSituation(a->m_RestrictionSituations, m_Now, b,
                     rule == OrqRule_16_1 ? Situation_Rule161 : Situation_Rule162, rule);
    // The grace is stored on b toward a, and only once: it starts at m_TimePourMAERegle16, and
    // AgeCourseChangeGrace counts it down when b is later assessed against a.
    bool made = false;
    COrqPairRecord* grace = FindOrMakeRecord(b->m_CourseChangeGrace, a, made);
    if (made)
    {
        grace->Set(m_Now, 0.0f, a, 1);
        grace->SetDuration(m_TimePourMAERegle16);
    }
}

void COrqISAFRuleEngine::AgeCourseChangeGrace(COrqCompetitor* a, COrqCompetitor* b)
{
    COrqPairRecord* grace = COrqCompetitor::FindRecord(b, a->m_CourseChangeGrace);
    if (grace == nullptr)
        return;
    // The duration is recomputed from the creation time rather than decremented, so skipped frames
    // do not matter. Example: m_TimePourMAERegle16 4 and m_Now 2500 past m_Time give 4 - 2.5 =
    // 1.5; at 4000 past it reaches 0 and the record is removed.
    grace->SetDuration(m_TimePourMAERegle16 - (m_Now - grace->m_Time) / 1000.0f);
    if (grace->m_Duration <= 0.0f)
        RemoveRecord(a->m_CourseChangeGrace, b);
}

void COrqISAFRuleEngine::AssessRule171(COrqCompetitor* a, COrqCompetitor* b)
{
    const COrqInfringement* restriction = a->FindRestriction(b);
    if (restriction == nullptr || restriction->GetRule() != OrqRule_17_1)
        return;
    // Upwind, a shallow overlap excuses a entirely.
    if (IsSailingUpwind(a))
    {
        if (IsShallowOverlap(a, b))
            return;
        // Without a boat source, best stays 0 and closeHauled is 0, so the first band never holds
        // and the penalty band becomes toWind below ten degrees.
        f32 best = 0.0f;
        if (COrqBoatSource* source = a->GetBoatSource())
            best = source->GetBestUpwindAngle(a->GetWindSpeed(), IsPortTack(a) ? 1 : 0);
        const f32 closeHauled = std::fabs(OrqRuleGeometry::NormalizeAngle(best, true));
        const f32 toWind =
            std::fabs(OrqRuleGeometry::NormalizeAngle(a->GetHeading() - a->GetWindDirection(), true));
        // Bands around the close-hauled angle: more than ten degrees closer to the wind gives an
        // alert at convergence 3, within ten degrees either side a penalty at 2, and lower than
        // that nothing. Example: close-hauled 40 degrees, toWind 35, falls in the penalty band.
        if (toWind < closeHauled - TenDegrees)
        {
            if (WillConverge(a, b, 3.0f))
                AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule17Alert, OrqRule_17_1);
        }
        else if (toWind < closeHauled + TenDegrees)
        {
            if (WillConverge(a, b, 2.0f))
            {
                AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule17Penalty, OrqRule_17_1);
                // Dropping the wind-angle record after a penalty makes the next
                // UpdateWindAngleRecord take a fresh angle.
                RemoveRecord(a->m_WindAngles, b);
            }
        }
        return;
    }
    // Away from upwind the bands depend on convergence alone; the 3 test runs first, so a pair
    // that passes it gets only the alert.
    if (WillConverge(a, b, 3.0f))
        AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule17Alert, OrqRule_17_1);
    else if (WillConverge(a, b, 2.0f))
    {
        AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule17Penalty, OrqRule_17_1);
        RemoveRecord(a->m_WindAngles, b);
    }
}

void COrqISAFRuleEngine::AssessRule172(COrqCompetitor* a, COrqCompetitor* b)
{
    const COrqInfringement* restriction = a->FindRestriction(b);
    if (restriction == nullptr || restriction->GetRule() != OrqRule_17_2)
        return;
    // Convergence 2 leads to the penalty path; without it, convergence 3 yields only an alert.
    if (!WillConverge(a, b, 2.0f))
    {
        if (WillConverge(a, b, 3.0f))
            AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule17Alert, OrqRule_17_2);
        return;
    }
    // Without a wind-angle record the gybe time counts as 0, so m_Now itself is compared with
    // m_TimePourFinEmpannage.
    const COrqPairRecord* windAngle = COrqCompetitor::FindRecord(b, a->m_WindAngles);
    const f32 gybeTime = windAngle != nullptr ? windAngle->m_GybeTime : 0.0f;
    // A penalty comes only when a is late: gybing and past m_TimePourFinEmpannage since the
    // recorded gybe time, or not gybing and past m_TimePourDebutEmpannage since its last course
    // change.
    const bool late = DetectGybe(a) ? m_Now - gybeTime > m_TimePourFinEmpannage
                                    : m_Now - a->m_CourseChange.m_Time > m_TimePourDebutEmpannage;
    if (!late)
        return;
    AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule17Penalty, OrqRule_17_2);
    RemoveRecord(a->m_WindAngles, b);
}

void COrqISAFRuleEngine::AssessRoom(COrqCompetitor* a, COrqCompetitor* b, u32 rule)
{
    // Room is judged only while a is currently overlapped with b.
    if (RelationCode(a, b) < Relation_Overlapped)
        return;
    // An index of 0 or below gives no situation.
    const s32 index = GetMarkQueueIndex(a);
    if (index <= 0)
        return;
    f32 room2 = 0.0f;
    // At index 1 the room is the squared distance to the mark; further back it is the squared hull
    // distance to the boat at index - 2 of m_MarkQueue.
    if (index == 1)
        room2 = DistanceSquaredToMark(a);
    else
    {
        const f32 gap = HullDistance(a, m_MarkQueue[static_cast<u32>(index) - 2]);
        room2 = gap * gap;
    }
    // Both thresholds compare squared values. Example: a monohull with beam 3 gives d 3 and h 1.5,
    // so no room below 4 * 4.5 * 4.5 = 81 and little room below 4 * 6 * 6 = 144.
    const f32 beam = a->GetBeam();
    const f32 d = IsMultihull(a) ? 0.5f * beam : beam;
    const f32 h = 0.5f * d;
    if (room2 < 4.0f * (beam + h) * (beam + h))
        AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_NoRoom, rule);
    else if (room2 < 4.0f * (beam + d) * (beam + d))
        AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_LittleRoom, rule);
}

void COrqISAFRuleEngine::AssessRule184(COrqCompetitor* a, COrqCompetitor* b)
{
    const f32 length = GetHullLengthL();
    const f32 distance2 = DistanceSquaredToMark(a);
    const s32 index = GetMarkQueueIndex(a);
    // ahead is the queue distance one slot before a's, or 0 when a's index is below 1 or past the
    // end of the distance list.
    const f32 ahead = index >= 1 && static_cast<u32>(index) - 1 < m_MarkQueueDistances.GetCount()
                          ? m_MarkQueueDistances[static_cast<u32>(index) - 1]
                          : 0.0f;
    const f32 beam = a->GetBeam();
    const f32 c = IsMultihull(a) ? 0.5f * beam : beam;
    // h is both the alert limit near the mark and, squared, the threshold for using the queue
    // distance.
    const f32 h = 2.0f * length - m_Dist184Alerte;
    f32 limitPenalty = 0.0f;
    f32 limitAlert = 0.0f;
    // When the queue distance exceeds h squared, both limits grow with a's place in the queue;
    // otherwise they are fixed offsets from twice the hull length.
    if (ahead > h * h)
    {
        limitPenalty = ahead + static_cast<f32>(index) * (beam + 0.5f * c);
        limitAlert = ahead + static_cast<f32>(index) * (beam + c);
    }
    else
    {
        limitPenalty = 2.0f * length - m_Dist184Penalite;
        limitAlert = h;
    }
    // The penalty is tested first, so at most one situation is added; both tests compare distance2
    // with twice the limit.
    if (distance2 > 2.0f * limitPenalty)
        AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule184Penalty, OrqRule_18_4);
    else if (distance2 > 2.0f * limitAlert)
        AddSituation(a->m_RestrictionSituations, m_Now, b, Situation_Rule184Alert, OrqRule_18_4);
}

// ---- Exoneration ----

void COrqISAFRuleEngine::Exonerate(u32 group, COrqCompetitor* a, COrqCompetitor* b)
{
    // Group 1 is rules 10 to 13 keep-clear, 2 is rules 14 to 17 restrictions, 3 is rule 18
    // keep-clear and restrictions, and 4 is rule 20; any other value removes nothing.
    static constexpr u32 RightOfWay[] = {OrqRule_10, OrqRule_11, OrqRule_12, OrqRule_13};
    static constexpr u32 Limits[] = {OrqRule_14,   OrqRule_15,   OrqRule_16_1,
                                     OrqRule_16_2, OrqRule_17_1, OrqRule_17_2};
    static constexpr u32 MarkKeepClear[] = {OrqRule_18_2_a, OrqRule_18_2_b, OrqRule_18_2_c};
    static constexpr u32 MarkLimits[] = {OrqRule_18_2_a, OrqRule_18_2_b, OrqRule_18_2_c,
                                         OrqRule_18_3_a, OrqRule_18_3_b, OrqRule_18_4};
    static constexpr u32 Rule20[] = {OrqRule_20};
    // Two passes make the exoneration symmetric: first a's obligations toward b, then b's toward
    // a.
    for (int pass = 0; pass < 2; ++pass)
    {
        COrqCompetitor* from = pass == 0 ? a : b;
        COrqCompetitor* toward = pass == 0 ? b : a;
        switch (group)
        {
        case 1:
            RemoveObligations(from->m_KeepClear, toward, RightOfWay);
            break;
        case 2:
            RemoveObligations(from->m_Restrictions, toward, Limits);
            break;
        case 3:
            RemoveObligations(from->m_KeepClear, toward, MarkKeepClear);
            RemoveObligations(from->m_Restrictions, toward, MarkLimits);
            break;
        case 4:
            RemoveObligations(from->m_KeepClear, toward, Rule20);
            break;
        default:
            break;
        }
    }
}
