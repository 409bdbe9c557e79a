/*
 * Keeps one boat's race record for the referee: obligations, incidents and pair records, each held
 * in a list of counted references. Obligations toward other boats live in two lists, keep-clear
 * and restrictions, that are refreshed each rules pass and swept afterwards. During an open pass,
 * a 64-bit filter per list lets lookups answer "none" without a search. Penalties, and incidents
 * received from elsewhere, are appended to the incident list and announced through the players'
 * displays or the game's message line. The boat source, made in the constructor, supplies the wind
 * values.
 */
#include "regatta/OrqCompetitor.h"

#include "game/GameUIPlayer.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqToyBoatSource.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/Salvorin.h"
#include "scene/SceneMobil.h"
#include "scene/boat/SceneToyBoat.h"

#include <cstring>

namespace
{
// The language text with its first "%s" replaced by the name (the text is
// never used as a format).
CFastString PenaltyMessage(const char* name)
{
    // The text is cut at the first "%s" rather than used as a format, so a "%" in the name or in
    // the text cannot be read as a format directive.
    const char* text = COrqLanguage::GetString(COrqCompetitor::SlotPenaltyMessage);
    const char* mark = std::strstr(text, "%s");
    CFastString out;
    if (mark == nullptr)
    {
        out.Set(text);
        return out;
    }
    // Example: "Player %s has a penalty" with the name "Blue" copies the 7 bytes "Player ", then
    // appends "Blue" and " has a penalty"; a text without "%s" is returned unchanged.
    out.SetBytes(static_cast<u32>(mark - text), text);
    out.AppendFormat("%s%s", name, mark + 2);
    return out;
}

COrqUIPlayer* DisplayOf(const COrqPlayer* player)
{
    CGameUIPlayer* ui = player ? player->GetUI() : nullptr;
    // The kind check makes the static_cast below valid; a null player, a player without a UI, or a
    // UI of another class gives null.
    if (ui == nullptr || !ui->IsKindOf(COrqUIPlayer::ClassId))
        return nullptr;
    return static_cast<COrqUIPlayer*>(ui);
}

// An obligation toward other under rule on the list: refreshed when the
// rule is the same, else replaced (appended anew), keeping the start time
// and Fresh value when keepTime is set.
void AddObligation(COrqInfringementList& list, COrqCompetitor* other, u32 rule, bool keepTime)
{
    // Only the first obligation toward other is considered. On a rule change it is removed and its
    // replacement is appended at the end, so it moves behind the others.
    for (u32 i = 0; i < list.GetCount(); ++i)
    {
        COrqInfringement* found = list[i].Get();
        if (found->GetOther() != other)
            continue;
        if (found->GetRule() == rule)
        {
            found->Refresh();
            return;
        }
        // Start time and Fresh are read before RemoveAt, which releases the list's reference to
        // found.
        const f32 startTime = found->GetStartTime();
        const u32 fresh = found->GetFresh();
        list.RemoveAt(i);
        CMwNodRef<COrqInfringement> replacement(new COrqInfringement(rule, other, 0.0f));
        if (keepTime)
        {
            replacement->m_StartTime = startTime;
            replacement->SetFresh(fresh);
        }
        list.Add(replacement);
        return;
    }
    list.Add(CMwNodRef<COrqInfringement>(new COrqInfringement(rule, other, 0.0f)));
}

// Linear search; the first obligation toward other wins.
COrqInfringement* FindObligation(const COrqInfringementList& list, const COrqCompetitor* other)
{
    for (const CMwNodRef<COrqInfringement>& obligation : list)
    {
        if (obligation->GetOther() == other)
            return obligation.Get();
    }
    return nullptr;
}

bool CollectObligations(const COrqInfringementList& from, CFastBuffer<COrqInfringement*>& list, u32 rule,
                        const COrqCompetitor* other)
{
    for (const CMwNodRef<COrqInfringement>& obligation : from)
    {
        // A rule of 0 and a null other act as wildcards. Entries are appended after whatever the
        // caller's buffer already holds.
        if ((rule == 0 || obligation->GetRule() == rule) &&
            (other == nullptr || obligation->GetOther() == other))
            list.Add(obligation.Get());
    }
    return list.GetCount() != 0;
}

void SweepObligations(COrqInfringementList& list)
{
    u32 i = 0;
    while (i < list.GetCount())
    {
        // The index is not advanced after a removal, because the next entry shifts into slot i.
        if (list[i]->IsStale())
        {
            list.RemoveAt(i);
            continue;
        }
        // Survivors lose their refreshed flag, so each must be refreshed again before the next
        // sweep or it is dropped then.
        list[i]->ClearRefreshed();
        ++i;
    }
}

void CollectAgainst(const COrqIncidentList& from, CFastBuffer<COrqIncident*>& list,
                    const COrqCompetitor* other)
{
    for (const CMwNodRef<COrqIncident>& incident : from)
    {
        if (incident->GetOther() == other)
            list.Add(incident.Get());
    }
}
} // namespace

COrqCompetitor::COrqCompetitor(COrqPlayer* player, u32 human) : m_Player(player), m_Human(human)
{
    CSceneMobil* mobil = player ? player->GetMobil() : nullptr;
    // The boat and source are set only when the mobil is a scene toy boat. Otherwise both stay
    // null, and the wind getters below return 0.
    if (mobil != nullptr && mobil->IsKindOf(CSceneToyBoat::ClassId))
    {
        m_Boat = static_cast<CSceneToyBoat*>(mobil);
        m_BoatSource = std::make_unique<COrqToyBoatSource>(m_Boat.Get());
    }
}

COrqCompetitor::~COrqCompetitor() = default;

COrqReferee* COrqCompetitor::GetReferee() const
{
    // The registering referee takes precedence; the process-wide current referee is only the
    // fallback.
    return m_Referee != nullptr ? m_Referee : COrqReferee::GetCurrent();
}

f32 COrqCompetitor::GetWindDirection() const
{
    return m_BoatSource ? m_BoatSource->GetWindDirection() : 0.0f;
}

f32 COrqCompetitor::GetWindSpeed() const
{
    return m_BoatSource ? m_BoatSource->GetWindStrength() : 0.0f;
}

void COrqCompetitor::SetMark(COrqCourseComponent* mark)
{
    m_PreviousMark = m_CurrentMark;
    m_CurrentMark = mark;
}

void COrqCompetitor::SetPosition(const GmVec2& p)
{
    m_PreviousPosition = m_Position;
    m_Position = p;
}

void COrqCompetitor::SetHeading(f32 h)
{
    m_PreviousHeading = m_Heading;
    m_Heading = h;
}

void COrqCompetitor::SetSpeed(f32 v)
{
    // Keeps the stored speed from ever being exactly zero while keeping its sign: 0 and 0.00005
    // become 0.0001, -0.00002 becomes -0.0001, and 0.5 is stored as is.
    if (v >= 0.0f && v <= SpeedEpsilon)
        v = SpeedEpsilon;
    else if (v < 0.0f && v >= -SpeedEpsilon)
        v = -SpeedEpsilon;
    m_Speed = v;
}

// 0 means no rules pass is open, so every filter check falls back to searching the lists.
u32 COrqCompetitor::s_OpenPass = 0;

namespace
{
// The filter bit of other's pass slot, 0 when other has none in the open
// pass.
u64 PassBit(const COrqCompetitor* other)
{
    // Example: other in the open pass at slot 3 gives bit 8. A null other, no open pass, a slot
    // from another pass, or a slot of 64 or more gives 0, meaning the filter cannot speak for it.
    if (other == nullptr || COrqCompetitor::s_OpenPass == 0 ||
        other->m_PassNumber != COrqCompetitor::s_OpenPass || other->m_PassSlot >= 64)
        return 0;
    return u64{1} << other->m_PassSlot;
}

} // namespace

bool COrqCompetitor::HasNoneToward(u64 filter, const COrqCompetitor* other) const
{
    // "None" is answered only when both boats belong to the open pass and other's bit is clear.
    // Every other case returns false, so the caller searches the list.
    if (s_OpenPass == 0 || m_PassNumber != s_OpenPass)
        return false;
    const u64 bit = PassBit(other);
    return bit != 0 && (filter & bit) == 0;
}

void COrqCompetitor::AddKeepClear(COrqCompetitor* other, u32 rule)
{
    // The bit is set before the list is changed, so during a pass the filter is never clear for a
    // boat that has an obligation.
    m_KeepClearToward |= PassBit(other);
    AddObligation(m_KeepClear, other, rule, true);
}

void COrqCompetitor::AddRestriction(COrqCompetitor* other, u32 rule)
{
    m_RestrictionToward |= PassBit(other);
    AddObligation(m_Restrictions, other, rule, false);
}

COrqInfringement* COrqCompetitor::FindPairRecord(const COrqCompetitor* other) const
{
    if (HasNoneToward(m_KeepClearToward, other))
        return nullptr;
    return FindObligation(m_KeepClear, other);
}

COrqInfringement* COrqCompetitor::FindRestriction(const COrqCompetitor* other) const
{
    if (HasNoneToward(m_RestrictionToward, other))
        return nullptr;
    return FindObligation(m_Restrictions, other);
}

bool COrqCompetitor::CollectKeepClear(CFastBuffer<COrqInfringement*>& list, u32 rule,
                                      const COrqCompetitor* other) const
{
    // When the filter rules other out, nothing is appended, but the return still reports whether
    // the caller's buffer already held entries, as CollectObligations would.
    if (HasNoneToward(m_KeepClearToward, other))
        return list.GetCount() != 0;
    return CollectObligations(m_KeepClear, list, rule, other);
}

bool COrqCompetitor::CollectRestrictions(CFastBuffer<COrqInfringement*>& list, u32 rule,
                                         const COrqCompetitor* other) const
{
    if (HasNoneToward(m_RestrictionToward, other))
        return list.GetCount() != 0;
    return CollectObligations(m_Restrictions, list, rule, other);
}

void COrqCompetitor::SweepKeepClear()
{
    SweepObligations(m_KeepClear);
}

void COrqCompetitor::SweepRestrictions()
{
    SweepObligations(m_Restrictions);
}

bool COrqCompetitor::HasDisplay() const
{
    return DisplayOf(m_Player) != nullptr;
}

void COrqCompetitor::ShowPenaltyMessage(bool toOthers) const
{
    // The message is built before the display check, with an empty name when there is no player.
    const CFastString message = PenaltyMessage(m_Player ? m_Player->GetName().GetText() : "");
    if (HasDisplay())
    {
        // A player with a display shows nothing for itself here. With toOthers it sends the
        // message to every other competitor of the referee that has a display.
        if (!toOthers)
            return;
        const COrqReferee* referee = GetReferee();
        if (referee == nullptr)
            return;
        for (const CMwNodRef<COrqCompetitor>& competitor : referee->m_Competitors)
        {
            if (competitor.Get() == this)
                continue;
            if (COrqUIPlayer* display = DisplayOf(competitor->GetPlayer()))
                display->GetMessage().Show(message.GetText(), 0, 0, 0);
        }
        return;
    }
    // Without a display, the message goes to the game's message line whatever toOthers says.
    const COrqReferee* referee = GetReferee();
    if (CSalvorin* game = referee ? referee->GetGame() : nullptr)
        game->ShowMessage(message.GetText(), 0, 0, 0);
}

COrqIncident* COrqCompetitor::AddPenalty(u32 kind, u32 collision, f32 time, COrqCompetitor* other, u32 rule)
{
    CMwNodRef<COrqIncident> incident(new COrqIncident(kind, collision, rule));
    incident->SetTime(time);
    incident->SetOther(other);
    // Ids count 0, 1, 2… per competitor and are not reused after RemoveIncident.
    incident->SetId(static_cast<s32>(m_NextIncidentId));
    ++m_NextIncidentId;
    m_Incidents.Add(incident);
    // With toOthers set, the other players see the penalty. AddIncident passes false, so a
    // received incident is shown only when this player has no display.
    ShowPenaltyMessage(true);
    return incident.Get();
}

void COrqCompetitor::AddIncident(COrqIncident* incident)
{
    if (incident == nullptr)
        return;
    // The list takes its own counted reference; the incident keeps the id it came with.
    m_Incidents.Add(CMwNodRef<COrqIncident>(incident));
    ShowPenaltyMessage(false);
}

void COrqCompetitor::RemoveIncident(s32 id)
{
    for (u32 i = 0; i < m_Incidents.GetCount(); ++i)
    {
        if (m_Incidents[i]->GetId() == id)
        {
            m_Incidents.RemoveAt(i);
            return;
        }
    }
}

COrqIncident* COrqCompetitor::FindIncident(u32 kind) const
{
    for (const CMwNodRef<COrqIncident>& incident : m_Incidents)
    {
        if (incident->GetKind() == kind)
            return incident.Get();
    }
    return nullptr;
}

void COrqCompetitor::CollectIncidents(CFastBuffer<COrqIncident*>& list, u32 kind) const
{
    for (const CMwNodRef<COrqIncident>& incident : m_Incidents)
    {
        if (incident->GetKind() == kind)
            list.Add(incident.Get());
    }
}

void COrqCompetitor::CollectIncidentsAgainst(CFastBuffer<COrqIncident*>& list,
                                             const COrqCompetitor* other) const
{
    CollectAgainst(m_Incidents, list, other);
}

void COrqCompetitor::CollectCancelledAgainst(CFastBuffer<COrqIncident*>& list,
                                             const COrqCompetitor* other) const
{
    CollectAgainst(m_CancelledIncidents, list, other);
}

// The first record whose m_Other matches is returned; searches are linear.
COrqPairRecord* COrqCompetitor::FindRecord(const COrqCompetitor* other, const COrqPairRecordList& list)
{
    for (const CMwNodRef<COrqPairRecord>& record : list)
    {
        if (record->m_Other == other)
            return record.Get();
    }
    return nullptr;
}

COrqPairRecord* COrqCompetitor::NewRecord(COrqPairRecordList& list)
{
    return list.Add(CMwNodRef<COrqPairRecord>(new COrqPairRecord)).Get();
}
