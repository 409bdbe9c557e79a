/*
 * Runs one race frame by frame. Update reads the race clock from the regatta's start time and
 * copies each boat source's geometry into its competitor. It then moves every competitor through
 * its race status (registered, before start, signal given, racing, final leg, finished) and passes
 * boat contacts to the rules engine. Next it runs the engine's pair checks in a fixed order
 * between BeginPass and EndPass, sharing the per-frame near-pair matrix. Last come race positions
 * and each camera's displays. UpdateRecorded replays only the clock and the geometry, and a
 * file-level pointer holds the current referee.
 */
#include "regatta/OrqReferee.h"

#include "foundation/base/Log.h"
#include "game/GameControlPlayer.h"
#include "regatta/OrqBoatSource.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqRuleClock.h"
#include "regatta/Salvorin.h"
#include "scene/SceneCamera.h"

namespace
{
// The destructor clears this only while it still points at the referee being destroyed, so a newer
// current referee is kept.
COrqReferee* s_CurrentReferee = nullptr;

// Either kind of recall, plain or flag I, holds a boat: UpdateStatus skips its before-start and
// signal steps while one is found.
bool HasRecall(const COrqCompetitor* a)
{
    return a->FindIncident(OrqIncident_Recall) != nullptr ||
           a->FindIncident(OrqIncident_RecallFlagI) != nullptr;
}
} // namespace

COrqReferee::COrqReferee() = default;

COrqReferee::~COrqReferee()
{
    // The engine may outlive its referee (its results are read for the
    // scores): it must not reach back into a referee that is gone.
    if (COrqISAFRuleEngine* engine = m_RulesEngine.Get())
    {
        // An engine bound to another referee keeps its link.
        if (engine->m_Referee == this)
            engine->m_Referee = nullptr;
    }
    m_RulesEngine = nullptr;
    m_Regatta = nullptr;
    // Competitors are unlinked from this referee before the buffer lets them go.
    RemoveAllCompetitors();
    if (s_CurrentReferee == this)
        s_CurrentReferee = nullptr;
}

COrqReferee* COrqReferee::GetCurrent()
{
    return s_CurrentReferee;
}

void COrqReferee::SetCurrent(COrqReferee* referee)
{
    s_CurrentReferee = referee;
}

void COrqReferee::SetRace(COrqRegatta* regatta, CSalvorin* game)
{
    if (m_Regatta.Get() != regatta)
        m_Regatta = regatta;
    m_Game = game;
    m_PenaltySink = game;
    // Until Update reads the regatta's start time, the clock sits far before the start, so no
    // start step fires.
    m_RaceClock = RaceClockBeforeUpdate;
    // The old engine is unlinked from this referee before it is dropped for the new one.
    if (COrqISAFRuleEngine* old = m_RulesEngine.Get())
    {
        if (old->m_Referee == this)
            old->m_Referee = nullptr;
    }
    m_RulesEngine = nullptr;
    // 1 only with a regatta that is a match race; before the start UpdateOwnDisplay then uses
    // start-line mode 0 instead of 1.
    m_MatchRace = regatta != nullptr && regatta->IsMatchRace() ? 1u : 0u;
    m_RulesEngine = new COrqISAFRuleEngine(this);
    COrqIncident::BuildTextTables();
    // The previous race's competitors go, so players must be added again after each SetRace.
    RemoveAllCompetitors();
}

COrqCompetitor* COrqReferee::AddCompetitor(COrqPlayer* player, u32 /*human*/)
{
    CGameControlPlayer* control = player != nullptr ? player->GetControl() : nullptr;
    // The human argument is ignored: the flag is 1 only when the player's control is a
    // COrqControlPlayer, and a null player or control gives 0.
    const u32 human = control != nullptr && control->IsKindOf(COrqControlPlayer::ClassId) ? 1u : 0u;
    CMwNodRef<COrqCompetitor> competitor(new COrqCompetitor(player, human));
    competitor->SetReferee(this);
    m_Competitors.Add(competitor);
    return competitor.Get();
}

void COrqReferee::RemoveCompetitor(COrqPlayer* player)
{
    for (u32 i = 0; i < m_Competitors.GetCount(); ++i)
    {
        if (m_Competitors[i]->GetPlayer() != player)
            continue;
        // The local reference keeps the competitor alive past RemoveAt, so the engine is told
        // first and the unlink acts on a live object.
        CMwNodRef<COrqCompetitor> leaving = m_Competitors[i];
        if (COrqISAFRuleEngine* engine = m_RulesEngine.Get())
            engine->OnCompetitorRemoved(leaving.Get());
        m_Competitors.RemoveAt(i);
        if (leaving->m_Referee == this)
            leaving->SetReferee(nullptr);
        // Only the first competitor of this player is removed.
        return;
    }
}

void COrqReferee::RemoveAllCompetitors()
{
    // A competitor held elsewhere must not reach back into this referee.
    for (const CMwNodRef<COrqCompetitor>& competitor : m_Competitors)
        if (competitor->m_Referee == this)
            competitor->SetReferee(nullptr);
    m_Competitors.Clear();
}

COrqCompetitor* COrqReferee::FindCompetitorByBoat(const CSceneToyBoat* boat) const
{
    // A null boat returns null at once rather than matching a competitor that has no boat.
    if (boat == nullptr)
        return nullptr;
    for (const CMwNodRef<COrqCompetitor>& competitor : m_Competitors)
    {
        if (competitor->GetBoat() == boat)
            return competitor.Get();
    }
    return nullptr;
}

COrqCompetitor* COrqReferee::FindCompetitor(const COrqPlayer* player) const
{
    if (player == nullptr)
        return nullptr;
    for (const CMwNodRef<COrqCompetitor>& competitor : m_Competitors)
    {
        if (competitor->GetPlayer() == player)
            return competitor.Get();
    }
    return nullptr;
}

u32 COrqReferee::GetLevel() const
{
    return m_Game != nullptr ? m_Game->GetLevel() : 0;
}

bool COrqReferee::IsNear(const COrqCompetitor* a, const COrqCompetitor* b) const
{
    if (a->GetStatus() == Status_Finished || b->GetStatus() == Status_Finished)
        return false;
    // With L = 10 m, boats are near below a 50 m hull distance; L is the last competitor's length
    // from UpdateBoatStates.
    return COrqISAFRuleEngine::IsHullDistanceBelow(a, b, NearLengths * m_HullLength);
}

void COrqReferee::Update()
{
    COrqISAFRuleEngine* engine = m_RulesEngine.Get();
    COrqRegatta* regatta = m_Regatta.Get();
    if (engine == nullptr || regatta == nullptr)
        return;

    // Refreshed every frame from the regatta, overriding SetLapCount.
    m_LapCount = regatta->GetNombredetours();
    const f32 now = OrqRuleNow();
    // Seconds to the start, positive before it and negative after; the regatta gets the same
    // value.
    m_RaceClock = OrqSecondsToStart(regatta->GetStartTime());
    regatta->SetRemainingTime(m_RaceClock);
    // The statuses give penalties before any pair refreshes the time.
    engine->m_Now = now;

    // Geometry comes first, so the line-side tests in the status step use this frame's positions.
    UpdateBoatStates();
    UpdateStatuses();

    for (u32 i = 0; i < m_Competitors.GetCount(); ++i)
    {
        COrqCompetitor* a = m_Competitors[i].Get();
        COrqBoatSource* source = a->GetBoatSource();
        if (source == nullptr)
            continue;
        // The contact object is read before TakeContact, and the engine hears of a contact only
        // when TakeContact returns nonzero.
        CMwNod* object = source->GetContactObject();
        if (source->TakeContact() != 0)
            engine->OnContact(a, object);
    }

    const u32 count = m_Competitors.GetCount();
    // Every ordered pair with a ≠ b, so each rule is seen from both boats: 3 boats give 6 calls.
    auto forPairs = [&](auto&& step)
    {
        for (u32 i = 0; i < count; ++i)
        {
            COrqCompetitor* a = m_Competitors[i].Get();
            for (u32 j = 0; j < count; ++j)
            {
                if (i != j)
                    step(a, m_Competitors[j].Get());
            }
        }
    };
    // The hulls stay where they are until the next update: the rules
    // engine measures each pair's hull distance once for the whole pass.
    COrqISAFRuleEngine::BeginPass(m_Competitors.GetData(), count);
    // Nearness is symmetric and holds for the whole rules pass (the hulls
    // and statuses do not change during it): decided once per pair.
    m_NearPairs.SetCount(count * count);
    // The diagonal is zeroed and each i < j entry is mirrored: 3 boats give 9 entries from 3
    // IsNear calls.
    for (u32 i = 0; i < count; ++i)
    {
        m_NearPairs[i * count + i] = 0;
        for (u32 j = i + 1; j < count; ++j)
        {
            const u8 near = IsNear(m_Competitors[i].Get(), m_Competitors[j].Get()) ? 1 : 0;
            m_NearPairs[i * count + j] = near;
            m_NearPairs[j * count + i] = near;
        }
    }
    // Only ordered pairs marked near; the zero diagonal keeps a boat from pairing with itself.
    auto forNearPairs = [&](auto&& step)
    {
        for (u32 i = 0; i < count; ++i)
        {
            COrqCompetitor* a = m_Competitors[i].Get();
            for (u32 j = 0; j < count; ++j)
            {
                if (m_NearPairs[i * count + j] != 0)
                    step(a, m_Competitors[j].Get());
            }
        }
    };

    // The relation step. Now was read once above (the pass is one instant);
    // a's course change depends on a alone, so it is updated once before
    // a's pairs rather than with each of them.
    for (u32 i = 0; count > 1 && i < count; ++i)
    {
        COrqCompetitor* a = m_Competitors[i].Get();
        engine->UpdateCourseChange(a);
        for (u32 j = 0; j < count; ++j)
        {
            if (i != j)
                engine->UpdatePairRelations(a, m_Competitors[j].Get());
        }
    }
    // The pair step re-arms tack and gybe detection; a boat sailing alone
    // has no pair, so it is re-armed here or it would see one manoeuvre only.
    if (count == 1)
    {
        m_Competitors[0]->m_TackChecked = false;
        m_Competitors[0]->m_GybeChecked = false;
    }
    // Penalties are updated per boat after the relations and before the right-of-way checks.
    for (u32 i = 0; i < count; ++i)
        engine->UpdatePenalties(m_Competitors[i].Get());
    // Each check runs over all its pairs before the exoneration that follows it. Checks run on
    // near pairs only; exonerations and rules 19 and 15 run on every pair.
    forNearPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->CheckRightOfWay(a, b); });
    forPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->ApplyTackingExoneration(a, b); });
    forNearPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->CheckCourseRules(a, b); });
    forPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->CheckRule19(a, b); });
    forNearPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->CheckMarkRules(a, b); });
    forPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->ApplyMarkExoneration(a, b); });
    forNearPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->CheckRule20(a, b); });
    forPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->ApplyRule20Exoneration(a, b); });
    forPairs([&](COrqCompetitor* a, COrqCompetitor* b) { engine->CheckRule15(a, b); });
    // Obligations are swept after all rule checks, so the situation assessment sees only current
    // ones.
    SweepObligations();
    forPairs(
        [&](COrqCompetitor* a, COrqCompetitor* b)
        {
            if (a->GetStatus() != Status_Finished)
                engine->AssessSituations(a, b);
        });
    // At level 0, or without a game, situations are assessed but no penalty is decided.
    if (GetLevel() != 0)
    {
        forPairs(
            [&](COrqCompetitor* a, COrqCompetitor* b)
            {
                if (engine->IsRacing(a) && a->GetStatus() != Status_Finished)
                    engine->DecidePenalty(a, b);
            });
    }
    // The rule pass ends before the shared pass data is released, and positions come after both.
    engine->EndRulePass();
    COrqISAFRuleEngine::EndPass();
    COrqISAFRuleEngine::UpdatePositions(this);
    UpdateDisplays();
}

void COrqReferee::UpdateRecorded(f32 raceClock)
{
    // Only the regatta is needed here; the rules engine is not touched.
    if (!m_Regatta)
        return;
    m_RaceClock = raceClock;
    m_Regatta->SetRemainingTime(raceClock);
    UpdateBoatStates();
}

void COrqReferee::UpdateBoatStates()
{
    for (const CMwNodRef<COrqCompetitor>& competitor : m_Competitors)
    {
        COrqCompetitor* a = competitor.Get();
        COrqBoatSource* source = a->GetBoatSource();
        if (source == nullptr)
            continue;
        a->SetHullLength(source->GetRealBoatLength());
        a->SetBeam(source->GetRealBoatWidth());
        const GmVec2 t = source->GetPosition();
        a->SetPosition(t);
        a->SetHeading(source->GetHeading());
        a->SetSpeed(source->GetSpeed());
        // The hull's centre-line ends, carried from the boat's frame into
        // the world by the boat's rotation about the vertical and its place.
        const COrqBoatSource::SHullBox hull = source->GetHullBox();
        const GmVec2 axis = source->GetAxisX();
        // Rotates (u, w) by the boat axis and adds the position: axis (0, 1), u = 0, w = 5 gives
        // (t.x − 5, t.y).
        auto toWorld = [&](f32 u, f32 w) {
            return GmVec2{axis.x * u - axis.y * w + t.x, axis.y * u + axis.x * w + t.y};
        };
        // Bow and stern lie HalfLength either way along w from the hull centre.
        a->SetBow(toWorld(hull.m_CentreX, hull.m_CentreZ + hull.m_HalfLength));
        a->SetStern(toWorld(hull.m_CentreX, hull.m_CentreZ - hull.m_HalfLength));
        // Left as the last competitor's values, which give the single L used for every pair's
        // nearness.
        m_HullLength = a->GetHullLength();
        m_HullBeam = a->GetBeam();
    }
}

void COrqReferee::SweepObligations()
{
    for (const CMwNodRef<COrqCompetitor>& competitor : m_Competitors)
    {
        competitor->SweepKeepClear();
        competitor->SweepRestrictions();
    }
}

void COrqReferee::UpdateStatuses()
{
    for (u32 i = 0; i < m_Competitors.GetCount(); ++i)
        UpdateStatus(m_Competitors[i].Get());
}

void COrqReferee::UpdateStatus(COrqCompetitor* a)
{
    COrqISAFRuleEngine* engine = m_RulesEngine.Get();
    switch (a->GetStatus())
    {
    case Status_Registered:
    {
        COrqCourseComponent* left = nullptr;
        COrqCourseComponent* right = nullptr;
        // The start line's two ends become the boat's marks before it moves to BeforeStart.
        m_Regatta->GetStartLineEnds(left, right);
        a->SetMark(left);
        a->SetMark(right);
        a->SetStatus(Status_BeforeStart);
        break;
    }
    case Status_BeforeStart:
        if (!HasRecall(a))
            UpdateBeforeStart(a);
        break;
    case Status_SignalGiven:
    {
        if (HasRecall(a))
            break;
        // Side 2 starts racing with the first mark set, side 0 is recalled, and any other side
        // leaves the boat in SignalGiven until the next frame.
        const u32 side = engine->GetStartLineSide(a);
        if (side == 2)
        {
            a->SetStatus(Status_Racing);
            engine->SetFirstMark(a);
        }
        else if (side == 0)
        {
            RecallOverLine(a);
        }
        break;
    }
    case Status_Racing:
        // The mark advances only on the frame a rounding is detected.
        if (engine->DetectMarkRounding(a))
            engine->AdvanceMark(a);
        break;
    case Status_FinalLeg:
        UpdateFinalLeg(a);
        break;
    case Status_Finished:
        // Repeated every frame while the boat stays finished.
        if (COrqBoatSource* source = a->GetBoatSource())
            source->SetSailStateChoquer();
        break;
    default:
        break;
    }
}

void COrqReferee::UpdateBeforeStart(COrqCompetitor* a)
{
    COrqISAFRuleEngine* engine = m_RulesEngine.Get();
    if (engine->m_PavillonI != 0 && m_RaceClock > 0.0f && m_RaceClock < FlagIPeriod)
    {
        if (engine->GetStartLineSide(a) != 1)
        {
            engine->GivePenalty(a, OrqIncident_RecallFlagI, 0, engine->m_Now, a, OrqRule_30_1);
            COrqISAFRuleEngine::ShowMessage(
                a, COrqLanguage::GetString(COrqISAFRuleEngine::SlotRecallRoundEnd), 1);
        }
        return;
    }
    // At clock ≤ 0 a boat not on side 1 is recalled, and every boat moves to SignalGiven either
    // way.
    if (m_RaceClock > 0.0f)
        return;
    if (engine->GetStartLineSide(a) != 1)
        RecallOverLine(a);
    a->SetStatus(Status_SignalGiven);
}

void COrqReferee::RecallOverLine(COrqCompetitor* a)
{
    COrqISAFRuleEngine* engine = m_RulesEngine.Get();
    if (engine->m_PavillonI != 0)
    {
        engine->GivePenalty(a, OrqIncident_RecallFlagI, 0, engine->m_Now, a, OrqRule_30_1);
        COrqISAFRuleEngine::ShowMessage(a, COrqLanguage::GetString(COrqISAFRuleEngine::SlotRecallRoundEnd),
                                        1);
    }
    else
    {
        engine->GivePenalty(a, OrqIncident_Recall, 0, engine->m_Now, a, OrqRule_29_1);
        COrqISAFRuleEngine::ShowMessage(a, COrqLanguage::GetString(COrqISAFRuleEngine::SlotRecall), 1);
    }
}

void COrqReferee::UpdateFinalLeg(COrqCompetitor* a)
{
    // A boat with any incident cannot finish, and its finish state is left as it is.
    if (a->HasIncidents())
        return;
    COrqISAFRuleEngine* engine = m_RulesEngine.Get();
    // Side 0 arms the flag and side 1 clears it. A boat seen on side 0 finishes at side 2 only
    // after it has been seen on side 1.
    const u32 side = engine->GetFinishLineSide(a);
    if (side == 0)
        a->m_FinishState.m_Active = 1;
    else if (side == 1)
        a->m_FinishState.m_Active = 0;
    else if (side == 2 && a->m_FinishState.m_Active == 0)
        engine->FinishBoat(a, m_RaceClock);
}

CHmsCamera* COrqReferee::ViewCamera(const COrqCompetitor* a)
{
    const COrqPlayer* player = a->GetPlayer();
    const CGameControlPlayer* control = player != nullptr ? player->GetControl() : nullptr;
    const CSceneCamera* camera = control != nullptr ? control->GetCamera() : nullptr;
    return camera != nullptr ? camera->GetHmsCamera() : nullptr;
}

void COrqReferee::UpdateDisplays()
{
    static const f32 s_Red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const f32 s_None[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const CMwNodRef<COrqCompetitor>& viewer : m_Competitors)
    {
        // Only players whose control has a camera get displays; the marks are set per camera.
        CHmsCamera* camera = ViewCamera(viewer.Get());
        if (camera == nullptr)
            continue;
        for (const CMwNodRef<COrqCompetitor>& other : m_Competitors)
        {
            if (other.Get() == viewer.Get())
            {
                UpdateOwnDisplay(viewer.Get(), camera);
                continue;
            }
            COrqBoatSource* source = other->GetBoatSource();
            if (source == nullptr)
                continue;
            // The other boat's sail shows red in this viewer's camera while the viewer holds a
            // pair record for it; otherwise it is reset with the plain colour.
            const bool keepClear = viewer->FindPairRecord(other.Get()) != nullptr;
            source->SetSailColourMark(0, keepClear, keepClear ? s_Red : s_None, camera);
        }
    }
}

void COrqReferee::UpdateOwnDisplay(const COrqCompetitor* viewer, CHmsCamera* camera)
{
    COrqRegatta* regatta = m_Regatta.Get();
    // Every indicator is cleared first, so each status turns on only its own.
    regatta->SetStartLineDisplay(false, 0, camera);
    regatta->SetFinishLineDisplay(false, camera);
    regatta->SetMarkIndicator(nullptr, false, camera);
    regatta->SetFinishIndicator(false, camera);
    const u32 status = viewer->GetStatus();
    if (m_RulesEngine->IsRacing(viewer))
    {
        switch (status)
        {
        case Status_BeforeStart:
            regatta->SetStartLineDisplay(true, m_MatchRace != 0 ? 0u : 1u, camera);
            break;
        case Status_SignalGiven:
            regatta->SetStartLineDisplay(true, 2, camera);
            break;
        case Status_Racing:
            regatta->SetMarkIndicator(viewer->GetCurrentMark(), true, camera);
            break;
        case Status_FinalLeg:
            regatta->SetFinishLineDisplay(true, camera);
            regatta->SetFinishIndicator(true, camera);
            break;
        default:
            break;
        }
        return;
    }
    // A boat the engine does not count as racing sees the start line in mode 0 before the start
    // and the finish line once finished.
    if (status == Status_Registered || status == Status_BeforeStart)
        regatta->SetStartLineDisplay(true, 0, camera);
    else if (status == Status_Finished)
        regatta->SetFinishLineDisplay(true, camera);
}
