// COrqISAFRuleEngine: penalties, penalty turns, finishing and results.
//
// A penalty is an incident of kind 0 in the boat's Incidents, a start recall
// one of kind 2 (rule 29.1) or 3 (rule 30.1, flag I). Penalties are given
// only at a race level other than 0, and only by the machine the boat is
// sailed on; the other machines learn them through the referee's penalty
// sink (the game object, which sends them).
#include "foundation/base/FastString.h"
#include "game/GameControlPlayerNet.h"
#include "game/GameMobil.h"
#include "regatta/OrqBoatSource.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqRuleGeometry.h"
#include "regatta/OrqUIPlayer.h"
#include "scene/boat/SceneToyBoat.h"

#include <cmath>
#include <cstring>

namespace
{
// The text with its first "%s" or "%d" (whichever the marker is) replaced
// by value; the language text is never used as a format.
CFastString Substitute(const char* text, const char* marker, const char* value)
{
    CFastString out;
    const char* at = text != nullptr ? std::strstr(text, marker) : nullptr;
    if (at == nullptr)
    {
        out.Set(text != nullptr ? text : "");
        return out;
    }
    // Copies the bytes before the marker; the value and the text after the two-character marker
    // follow, so "Only %d s" with marker "%d" and value "7" gives "Only 7 s". With no marker, or
    // null text, the text comes back unchanged, or empty for null.
    out.SetBytes(static_cast<u32>(at - text), text);
    out.AppendFormat("%s%s", value, at + 2);
    return out;
}

// Gives an empty string when the competitor has no player, so results and messages can take the
// name without a null check.
const char* PlayerName(const COrqCompetitor* a)
{
    const COrqPlayer* player = a->GetPlayer();
    return player != nullptr ? player->GetName().GetText() : "";
}

// Null unless the player's UI is a COrqUIPlayer; ShowMessage then shows nothing for that
// competitor.
COrqUIPlayer* DisplayOf(const COrqCompetitor* a)
{
    const COrqPlayer* player = a->GetPlayer();
    CGameUIPlayer* ui = player != nullptr ? player->GetUI() : nullptr;
    if (ui == nullptr || !ui->IsKindOf(COrqUIPlayer::ClassId))
        return nullptr;
    return static_cast<COrqUIPlayer*>(ui);
}

// a's record for other in the list, made (Time, Active set) when missing.
void TouchContact(COrqCompetitor* a, COrqCompetitor* other, f32 now)
{
    COrqPairRecord* record = COrqCompetitor::FindRecord(other, a->m_Contacts);
    if (record == nullptr)
    {
        record = COrqCompetitor::NewRecord(a->m_Contacts);
        record->m_Other = other;
    }
    // A repeated contact in the same pass refreshes the existing record's time instead of adding a
    // second record for the same boat.
    record->m_Time = now;
    record->m_Active = 1;
}

// True when any incident is strictly younger than window. Times here are on a millisecond scale:
// one minute is 60000 further down and m_PenaltyTimeLimit is scaled by 1000.
bool IsRecent(const CFastBuffer<COrqIncident*>& incidents, f32 now, f32 window)
{
    for (const COrqIncident* incident : incidents)
    {
        if (now - incident->GetTime() < window)
            return true;
    }
    return false;
}

s32 IndexOf(const COrqIncidentList& list, const COrqIncident* incident)
{
    // Matches by pointer identity and gives -1 when absent; callers check for -1 before RemoveAt.
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        if (list[i].Get() == incident)
            return static_cast<s32>(i);
    }
    return -1;
}

bool HasPenaltyTurnCondition(const COrqCompetitor* a)
{
    // A boat earns turn credit only while it owes a kind 0 or kind 1 incident and has no pending
    // recall of either kind.
    return (a->FindIncident(OrqIncident_Penalty) != nullptr || a->FindIncident(1) != nullptr) &&
           a->FindIncident(OrqIncident_Recall) == nullptr &&
           a->FindIncident(OrqIncident_RecallFlagI) == nullptr;
}

f32 Sign(f32 v)
{
    // Zero for zero: a turn credited while the rate of turn is 0 gets m_Angle 0, so the product
    // tests in the turn checks are never negative and never cancel it.
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}
} // namespace

u32 COrqISAFRuleEngine::GetLevel() const
{
    // Level 0, also the value with no referee, stops DecidePenalty and TryGivePenalty from giving
    // anything.
    return m_Referee != nullptr ? m_Referee->GetLevel() : 0;
}

bool COrqISAFRuleEngine::IsMatch() const
{
    // Without a referee the race is treated as a match race.
    return m_Referee == nullptr || m_Referee->m_MatchRace != 0;
}

f32 COrqISAFRuleEngine::GetRaceClock() const
{
    return m_Referee != nullptr ? m_Referee->m_RaceClock : COrqReferee::RaceClockBeforeUpdate;
}

bool COrqISAFRuleEngine::IsSailedElsewhere(const COrqCompetitor* a)
{
    const COrqPlayer* player = a != nullptr ? a->GetPlayer() : nullptr;
    const CGameControlPlayer* control = player != nullptr ? player->GetControl() : nullptr;
    // A player driven by network control is steered on another machine. GivePenalty,
    // UpdatePenalties, FinishBoat and the match cancelling leave that boat's incidents to its own
    // machine.
    return control != nullptr && control->IsKindOf(CGameControlPlayerNet::ClassId);
}

bool COrqISAFRuleEngine::HasStarted(const COrqCompetitor* a)
{
    const u32 status = a->GetStatus();
    // Statuses 2 to 4 inclusive count as started; status 1 counts as racing only while the race
    // clock is below m_PreStartPeriod.
    return status >= 2 && status <= 4;
}

bool COrqISAFRuleEngine::IsRacing(const COrqCompetitor* a) const
{
    if (HasStarted(a))
        return true;
    return a->GetStatus() == 1 && GetRaceClock() < m_PreStartPeriod;
}

bool COrqISAFRuleEngine::RulesApplyTo(const COrqCompetitor* a) const
{
    // Unlike IsRacing, this excludes a boat with an active mark zone. In a match race, status 1
    // never qualifies here.
    if (a->m_MarkZone.m_Active != 0)
        return false;
    if (HasStarted(a))
        return true;
    return a->GetStatus() == 1 && !IsMatch() && GetRaceClock() < m_PreStartPeriod;
}

// ---- Contacts ----

void COrqISAFRuleEngine::OnContact(COrqCompetitor* a, CMwNod* object)
{
    if (a == nullptr || object == nullptr)
        return;
    // A boat-to-boat contact is recorded on both boats and judged later by DecidePenalty. Other
    // objects are checked as marks only while a is racing.
    if (object->IsKindOf(CSceneToyBoat::ClassId))
    {
        // A boat of the scene that does not race (or whose player left) has
        // no competitor to keep a record: the contact is not refereed.
        COrqCompetitor* b = m_Referee != nullptr
                                ? m_Referee->FindCompetitorByBoat(static_cast<CSceneToyBoat*>(object))
                                : nullptr;
        if (b == nullptr || b == a)
            return;
        TouchContact(a, b, m_Now);
        TouchContact(b, a, m_Now);
        return;
    }
    if (IsRacing(a))
        OnMarkContact(a, object);
}

void COrqISAFRuleEngine::OnMarkContact(COrqCompetitor* a, CMwNod* object)
{
    COrqRegatta* regatta = m_Referee != nullptr ? m_Referee->GetRegatta() : nullptr;
    if (regatta == nullptr)
        return;
    COrqCourseComponent* mark = nullptr;
    // The loop stops at the first component whose game mobil, or that mobil's own mobil, is the
    // touched object.
    for (u32 i = 0; i < regatta->GetCourseComponentCount() && mark == nullptr; ++i)
    {
        COrqCourseComponent* component = regatta->GetCourseComponent(i);
        const CGameMobil* mobil = component != nullptr ? component->GetGameMobil() : nullptr;
        if (mobil != nullptr && (mobil == object || mobil->GetMobil() == object))
            mark = component;
    }
    if (mark == nullptr)
        return;
    const s32 index = regatta->GetComponentIndex(mark);
    const u32 type = mark->GetType();
    const u32 status = a->GetStatus();
    const u32 leg = GetLegCode(a);
    const bool match = IsMatch();
    // In the switch below, the component at this index is the one In component a started boat may
    // touch on leg 2 during lap 0, or on leg 3 once at status 4.
    const s32 lastMark = match ? 3 : 4;

    // Touching the start component before status 3 is a rule 31.1 penalty even before the start.
    // After that, the leg rules apply only to started boats.
    if (status < 3 && type == EOrqCourseComponentType_Start)
        TryGivePenalty(a, OrqIncident_Penalty, 1, a, OrqRule_31_1);
    if (!HasStarted(a))
        return;
    bool penalty = false;
    const bool isIn = type == EOrqCourseComponentType_In;
    // Leg 2 penalises In components, except the lastMark index on lap 0. Leg 3 penalises In
    // components unless at status 4 and at lastMark, and penalises others only at status 4. Leg 4
    // penalises any In component. Other leg codes give nothing.
    switch (leg)
    {
    case 2:
        penalty = isIn && (a->GetLap() > 0 || index != lastMark);
        break;
    case 3:
        if (isIn)
            penalty = status != 4 || index != lastMark;
        else
            penalty = status == 4;
        break;
    case 4:
        penalty = isIn;
        break;
    default:
        break;
    }
    if (penalty)
        TryGivePenalty(a, OrqIncident_Penalty, 1, a, OrqRule_31_1);
}

// ---- Penalty decision ----

void COrqISAFRuleEngine::DecidePenalty(COrqCompetitor* a, COrqCompetitor* b)
{
    if (GetLevel() == 0)
        return;
    // Without a contact or a situation of a's, there is nothing to decide.
    if (a->m_Contacts.GetCount() == 0 && a->m_KeepClearSituations.GetCount() == 0 &&
        a->m_RestrictionSituations.GetCount() == 0)
        return;
    // a's records about b, and b's restriction record about a; a restriction situation held by b
    // blocks a keep-clear penalty for a.
    const COrqPairRecord* contact = COrqCompetitor::FindRecord(b, a->m_Contacts);
    const COrqPairRecord* k = COrqCompetitor::FindRecord(b, a->m_KeepClearSituations);
    const COrqPairRecord* r = COrqCompetitor::FindRecord(b, a->m_RestrictionSituations);
    const COrqPairRecord* rb = COrqCompetitor::FindRecord(a, b->m_RestrictionSituations);
    // The keep-clear rule takes precedence when both situations exist; with neither, the rule is
    // 0.
    const u32 rule = k != nullptr ? k->m_Rule : (r != nullptr ? r->m_Rule : 0);
    const bool keepClearPenalty = k != nullptr && k->m_Code == 2 && rb == nullptr &&
                                  COrqCompetitor::FindRecord(k->m_Other, a->m_CourseChangeGrace) == nullptr;
    // With a contact, a restriction situation or a qualifying keep-clear one gives a collision
    // penalty, and the return keeps the no-contact cases below from adding a second penalty.
    if (contact != nullptr)
    {
        if (r != nullptr)
            TryGivePenalty(a, OrqIncident_Penalty, 1, b, rule);
        else if (keepClearPenalty)
            TryGivePenalty(a, OrqIncident_Penalty, 1, k->m_Other, rule);
        return;
    }
    if (r != nullptr)
    {
        // Without contact, only restriction codes 8 and 10 are penalised, and a restriction record
        // blocks any keep-clear penalty here.
        if (r->m_Code == 8 || r->m_Code == 10)
            TryGivePenalty(a, OrqIncident_Penalty, 0, r->m_Other, rule);
        return;
    }
    // Without contact, a keep-clear breach under rule 12 is not penalised.
    if (keepClearPenalty && k->m_Rule != OrqRule_12)
        TryGivePenalty(a, OrqIncident_Penalty, 0, k->m_Other, rule);
}

void COrqISAFRuleEngine::TryGivePenalty(COrqCompetitor* a, u32 kind, u32 collision, COrqCompetitor* b,
                                        u32 rule)
{
    if (GetLevel() == 0 || a == nullptr)
        return;
    // Against another boat, any incident of the pair younger than PairPenaltyWindow, in either
    // direction, blocks a new one. In a match race, cancelled incidents count as well, so
    // cancelling does not reopen the window.
    if (b != a)
    {
        CFastBuffer<COrqIncident*> recent;
        a->CollectIncidentsAgainst(recent, b);
        // b may be null here, and then only a's incidents are checked.
        if (b != nullptr)
            b->CollectIncidentsAgainst(recent, a);
        if (IsMatch())
        {
            a->CollectCancelledAgainst(recent, b);
            if (b != nullptr)
                b->CollectCancelledAgainst(recent, a);
        }
        if (IsRecent(recent, m_Now, PairPenaltyWindow))
            return;
    }
    else
    {
        // A self penalty is blocked only by one under the same rule within SelfPenaltyWindow.
        CFastBuffer<COrqIncident*> own;
        a->CollectIncidentsAgainst(own, a);
        for (const COrqIncident* incident : own)
        {
            if (incident->GetRule() == rule && m_Now - incident->GetTime() < SelfPenaltyWindow)
                return;
        }
    }
    // No mark-touching penalty is given while a penalty turn is in progress.
    if (rule == OrqRule_31_1 && a->m_PenaltyTurn.m_Active != 0)
        return;
    GivePenalty(a, kind, collision, m_Now, b, rule);
}

void COrqISAFRuleEngine::GivePenalty(COrqCompetitor* a, u32 kind, u32 collision, f32 time, COrqCompetitor* b,
                                     u32 rule)
{
    // Only the machine that sails the boat adds the incident; the sink tells the others.
    if (a == nullptr || IsSailedElsewhere(a))
        return;
    COrqIncident* incident = a->AddPenalty(kind, collision, time, b, rule);
    if (IOrqPenaltySink* sink = GetPenaltySink())
        sink->OnPenaltyAdded(incident, a);
}

// ---- Penalty handling ----

void COrqISAFRuleEngine::UpdatePenalties(COrqCompetitor* a)
{
    if (IsSailedElsewhere(a) || !a->HasIncidents())
        return;
    // Manoeuvres are detected first, so turn credit earned on this frame is judged on the same
    // frame.
    DetectGybe(a);
    DetectTack(a);
    // Recalls are served before penalties. Otherwise the first incident in the list is served, one
    // at a time.
    COrqIncident* s = a->FindIncident(OrqIncident_Recall);
    if (s == nullptr)
        s = a->FindIncident(OrqIncident_RecallFlagI);
    if (s == nullptr)
        s = a->m_Incidents[0].Get();

    bool cleared = false;
    switch (s->GetKind())
    {
    // A recall clears only with the whole hull back below the line, as the
    // status step measures it: a bow and stern below the line, or a bow back
    // round an end, while a corner of the hull is still over it would clear
    // the recall only for the status step to give it afresh on the next
    // frame, and so on each frame, each one told to the other machines.
    case OrqIncident_Recall:
        cleared = GetStartLineSide(a) == 1 && HasClearedStartLine(a);
        break;
    case OrqIncident_RecallFlagI:
        // The rounding is followed on every frame, wherever the hull is.
        cleared = HasRoundedLineEnd(a);
        cleared = cleared && GetStartLineSide(a) == 1;
        break;
    case OrqIncident_Penalty:
        if (IsMatch())
        {
            if (!RulesApplyTo(a))
            {
                ResetPenaltyTurn(a);
                return;
            }
            cleared = IsMatchPenaltyTurnDone(a);
            break;
        }
        // Fleet race: once m_PenaltyTimeLimit seconds pass with no turn started, the clock
        // restarts and a rule 44.1 penalty is added, so the boat owes one more.
        if (m_Now - m_PenaltyTimeLimit * 1000.0f > s->GetTime() && a->m_PenaltyTurn.m_Active == 0)
        {
            // Time is up: a further penalty, and the time starts again.
            s->SetTime(m_Now);
            s->m_MinuteWarned = 0;
            ShowMessage(a, COrqLanguage::GetString(SlotTakePenaltyTurn), 1);
            GivePenalty(a, OrqIncident_Penalty, 0, m_Now, a, OrqRule_44_1);
            return;
        }
        if (!RulesApplyTo(a))
        {
            ResetPenaltyTurn(a);
            return;
        }
        cleared = IsFleetPenaltyTurnDone(a);
        if (cleared)
            break;
        // The one-minute warning is shown once per incident; m_MinuteWarned is cleared whenever
        // the time restarts.
        if (m_Now - 60000.0f > s->GetTime() && s->m_MinuteWarned == 0)
        {
            ShowMessage(a, COrqLanguage::GetString(SlotOneMinuteLeft), 1);
            s->m_MinuteWarned = 1;
        }
        // In the last 30 s the first frame arms m_CountdownTime. The seconds-left message follows
        // over 5000 later and rearms it. For example, with a limit of 120 and a penalty at 0, at
        // 100001 left is 19.999, giving 20.
        if (m_Now - (m_PenaltyTimeLimit - 30.0f) * 1000.0f > s->GetTime())
        {
            if (s->m_CountdownTime == 0.0f)
            {
                s->m_CountdownTime = m_Now;
            }
            else if (m_Now - s->m_CountdownTime > 5000.0f)
            {
                const f32 left = (m_PenaltyTimeLimit * 1000.0f + s->GetTime() - m_Now) / 1000.0f;
                const s32 d = static_cast<s32>(std::trunc(left)) + 1;
                if (d > 0)
                {
                    CFastString number;
                    number.Format("%d", d);
                    const CFastString text =
                        Substitute(COrqLanguage::GetString(SlotSecondsLeft), "%d", number.GetText());
                    ShowMessage(a, text.GetText(), 1);
                    s->m_CountdownTime = 0.0f;
                }
            }
        }
        break;
    default:
        break;
    }
    if (!cleared)
        return;
    // Holds a reference to s while the sink is told and the list drops its own.
    CMwNodRef<COrqIncident> done(s);
    if (IOrqPenaltySink* sink = GetPenaltySink())
        sink->OnPenaltyRemoved(s, a);
    const s32 index = IndexOf(a->m_Incidents, s);
    if (index >= 0)
        a->m_Incidents.RemoveAt(static_cast<u32>(index));
    // The next incident's time restarts now, so it gets a full time limit of its own.
    if (a->m_Incidents.GetCount() != 0)
        a->m_Incidents[0]->SetTime(m_Now);
}

// ---- Penalty turns ----

void COrqISAFRuleEngine::CreditPenaltyManoeuvre(COrqCompetitor* a, u32 tack)
{
    if (!HasPenaltyTurnCondition(a))
        return;
    COrqPairRecord& turn = a->m_PenaltyTurn;
    // The first credited manoeuvre starts the turn and fixes its turning direction and kind; later
    // ones only add to m_Count. Every credit clears m_Done.
    if (turn.m_Active == 0)
    {
        turn.m_Active = 1;
        turn.m_Angle = Sign(GetRateOfTurn(a));
        turn.m_Kind = tack != 0 ? CreditTack : CreditGybe;
        turn.m_TurnAux = 0;
    }
    turn.m_Done = 0;
    ++turn.m_Count;
}

void COrqISAFRuleEngine::ResetPenaltyTurn(COrqCompetitor* a)
{
    COrqPairRecord& turn = a->m_PenaltyTurn;
    turn.m_Active = 0;
    turn.m_Count = 0;
    turn.m_Kind = 0;
    turn.m_Done = 0;
    turn.m_TurnAux = 0;
}

bool COrqISAFRuleEngine::IsFleetPenaltyTurnDone(COrqCompetitor* a)
{
    const COrqPairRecord& turn = a->m_PenaltyTurn;
    if (turn.m_Active == 0)
        return false;
    // Complete only after more than one credited manoeuvre with m_Done at 1.
    if (turn.m_Count > 1 && turn.m_Done == 1)
    {
        ResetPenaltyTurn(a);
        return true;
    }
    // Turning against the direction fixed at the start drops all credit so far.
    if (GetRateOfTurn(a) * turn.m_Angle < 0.0f)
        ResetPenaltyTurn(a);
    return false;
}

bool COrqISAFRuleEngine::IsMatchPenaltyTurnDone(COrqCompetitor* a)
{
    using OrqRuleGeometry::NormalizeAngle;
    const COrqPairRecord& turn = a->m_PenaltyTurn;
    if (turn.m_Active == 0)
        return false;
    // A match turn is judged only after exactly one credited manoeuvre.
    if (turn.m_Count == 1)
    {
        const f32 wind = NormalizeAngle(a->GetWindDirection(), true);
        const f32 d = NormalizeAngle(a->GetHeading() - wind, false);
        if (turn.m_Kind == CreditGybe)
        {
            COrqBoatSource* source = a->GetBoatSource();
            const f32 best = source != nullptr ? source->GetBestUpwindAngle(a->GetWindSpeed(), 1) : 0.0f;
            const f32 f = NormalizeAngle(std::fabs(best), true);
            const f32 g = NormalizeAngle(a->GetHeading() - wind - f, true);
            // A turn begun with a gybe ends once sailing upwind with the heading within a tenth of
            // f of wind plus f, or with d past f. For example, f of 0.7 allows 0.07 either side.
            if (IsSailingUpwind(a) && (std::fabs(0.1f * f) > std::fabs(g) || std::fabs(f) < d))
            {
                ResetPenaltyTurn(a);
                return true;
            }
        }
        else if (IsSailingDownwind(a))
        {
            ResetPenaltyTurn(a);
            return true;
        }
    }
    if (GetRateOfTurn(a) * turn.m_Angle < 0.0f)
        ResetPenaltyTurn(a);
    return false;
}

// ---- Match races ----

void COrqISAFRuleEngine::CancelMatchRacePenalties()
{
    if (m_Referee == nullptr || m_Referee->GetCompetitorCount() < 2)
        return;
    COrqCompetitor* boats[2] = {m_Referee->GetCompetitor(0), m_Referee->GetCompetitor(1)};

    // A boat sailed elsewhere has its penalties cancelled on its own
    // machine, which sends the removals: here its penalties stay until they
    // arrive. Those already paired in an earlier pass are not paired again.
    u32 w = 0;
    // Keeps only the paired penalties still in a boat's list; w is the write position of the
    // compacted list.
    for (u32 i = 0; i < m_PairedPenalties.GetCount(); ++i)
    {
        const COrqIncident* paired = m_PairedPenalties[i].Get();
        const bool stays =
            IndexOf(boats[0]->m_Incidents, paired) >= 0 || IndexOf(boats[1]->m_Incidents, paired) >= 0;
        if (stays)
            m_PairedPenalties[w++] = m_PairedPenalties[i];
    }
    // Drops the tail left after compacting.
    while (m_PairedPenalties.GetCount() > w)
        m_PairedPenalties.RemoveAt(m_PairedPenalties.GetCount() - 1);

    CFastBuffer<COrqIncident*> open[2];
    for (u32 k = 0; k < 2; ++k)
    {
        for (const CMwNodRef<COrqIncident>& incident : boats[k]->m_Incidents)
        {
            if (incident->GetKind() != OrqIncident_Penalty)
                continue;
            bool paired = false;
            for (const CMwNodRef<COrqIncident>& done : m_PairedPenalties)
                paired = paired || done.Get() == incident.Get();
            if (!paired)
                open[k].Add(incident.Get());
        }
    }
    // Open penalties pair off in list order. If A has two and B one, only the first of A's is
    // cancelled, and the other stays owed.
    const u32 pairs = open[0].GetCount() < open[1].GetCount() ? open[0].GetCount() : open[1].GetCount();
    IOrqPenaltySink* sink = GetPenaltySink();
    for (u32 n = 0; n < pairs; ++n)
    {
        for (u32 k = 0; k < 2; ++k)
        {
            COrqCompetitor* boat = boats[k];
            COrqIncident* penalty = open[k][n];
            // A boat sailed elsewhere keeps its penalty until its own machine sends the removal;
            // remembering it stops it being paired again.
            if (IsSailedElsewhere(boat))
            {
                m_PairedPenalties.Add(CMwNodRef<COrqIncident>(penalty));
                continue;
            }
            // The reference keeps the incident after RemoveAt so it can join the cancelled list,
            // which TryGivePenalty still consults in a match race.
            CMwNodRef<COrqIncident> moved(penalty);
            if (sink != nullptr)
                sink->OnPenaltyRemoved(penalty, boat);
            const s32 index = IndexOf(boat->m_Incidents, penalty);
            if (index >= 0)
                boat->m_Incidents.RemoveAt(static_cast<u32>(index));
            boat->m_CancelledIncidents.Add(moved);
        }
        const char* text = COrqLanguage::GetString(SlotMatchPenaltiesRemoved);
        ShowMessage(boats[0], text, 0);
        ShowMessage(boats[1], text, 0);
    }
}

void COrqISAFRuleEngine::EndRulePass()
{
    // Cancelling runs once per rule pass, after all penalties of the pass are given.
    if (IsMatch() && GetLevel() != 0)
        CancelMatchRacePenalties();
    if (m_Referee == nullptr)
        return;
    // Contacts last one pass: whatever DecidePenalty has not used by now is dropped.
    for (u32 i = 0; i < m_Referee->GetCompetitorCount(); ++i)
        m_Referee->GetCompetitor(i)->m_Contacts.Clear();
}

// ---- Finishing and leaving ----

void COrqISAFRuleEngine::FinishBoat(COrqCompetitor* a, f32 time)
{
    // A boat already finished is ignored, so a second finish adds no second result.
    if (a == nullptr || a->GetStatus() == COrqReferee::Status_Finished)
        return;
    a->SetStatus(COrqReferee::Status_Finished);
    CMwNodRef<COrqPairRecord> result(new COrqPairRecord);
    const COrqPlayer* player = a->GetPlayer();
    result->m_Name = PlayerName(a);
    result->m_Time = time;
    result->m_PlayerInfo = player != nullptr ? player->GetPlayerInfo() : nullptr;
    result->m_Flag = result->m_PlayerInfo != nullptr ? result->m_PlayerInfo->m_Flag : 0;
    // The gun sounds only for the first result.
    if (m_Results.GetCount() == 0 && m_Referee != nullptr && m_Referee->GetRegatta() != nullptr)
        m_Referee->GetRegatta()->PlayGunSound();

    // Before the first result with a smaller time (one that took longer).
    u32 at = m_Results.GetCount();
    // m_Results is kept in descending m_Time; an equal time goes after those already there. For
    // example, with [30, 20], a 25 gives [30, 25, 20].
    for (u32 i = 0; i < m_Results.GetCount(); ++i)
    {
        if (m_Results[i]->m_Time < time)
        {
            at = i;
            break;
        }
    }
    // Grows the list by one empty slot, then shifts entries from at onward one place right to free
    // m_Results[at].
    m_Results.Add(CMwNodRef<COrqPairRecord>());
    for (u32 i = m_Results.GetCount() - 1; i > at; --i)
        m_Results[i] = m_Results[i - 1];
    m_Results[at] = result;

    const CFastString text = Substitute(COrqLanguage::GetString(SlotArrived), "%s", PlayerName(a));
    ShowMessage(a, text.GetText(), 0);
    // Only the sailing machine reports the finish to the sink.
    if (!IsSailedElsewhere(a))
    {
        if (IOrqPenaltySink* sink = GetPenaltySink())
            sink->OnFinished(result.Get(), a);
    }
}

void COrqISAFRuleEngine::OnCompetitorRemoved(COrqCompetitor* a)
{
    // The mark queue is rebuilt even when a is null.
    BuildMarkQueue(nullptr);
    if (a == nullptr)
        return;
    const CFastString text = Substitute(COrqLanguage::GetString(SlotQuit), "%s", PlayerName(a));
    ShowMessage(a, text.GetText(), 0);
    // A finished boat already has a result, so it gets no retirement entry; others get one with
    // name and flag but no time.
    if (a->GetStatus() == COrqReferee::Status_Finished)
        return;
    CMwNodRef<COrqPairRecord> retired(new COrqPairRecord);
    retired->m_Name = PlayerName(a);
    const COrqPlayer* player = a->GetPlayer();
    const COrqPlayerInfo* info = player != nullptr ? player->GetPlayerInfo() : nullptr;
    retired->m_Flag = info != nullptr ? info->m_Flag : 0;
    m_Retired.Add(retired);
}

// ---- Messages ----

void COrqISAFRuleEngine::ShowMessage(const COrqCompetitor* a, const char* text, u32 colour)
{
    if (a == nullptr)
        return;
    // Colour 1 is used for penalty warnings and 0 for general news.
    if (COrqUIPlayer* display = DisplayOf(a))
        display->GetMessage().Show(text, colour, 0, 0);
}

void COrqISAFRuleEngine::ShowMessageToOthers(const COrqCompetitor* a, const char* text)
{
    if (m_Referee == nullptr)
        return;
    for (u32 i = 0; i < m_Referee->GetCompetitorCount(); ++i)
    {
        const COrqCompetitor* other = m_Referee->GetCompetitor(i);
        // Every competitor except a is told.
        if (other != a)
            ShowMessage(other, text, 0);
    }
}
