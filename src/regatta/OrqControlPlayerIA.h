// COrqControlPlayerIA: the computer helmsman of a racing boat. Every frame its
// Update reads the boat, the referee's competitors and the course, decides
// what to do in the present phase of the race (waiting, circling before the
// start, the start run, the legs, the final leg, after the finish), trims
// the sheets and picks the sail set, keeps clear of the other boats and
// steers by setting the boat's rudder target. Think is empty.
//
// A turn is only ever ordered through RequestTurn: it answers whether the
// turn is free of the other boats (or forced) and, when so, keeps the angle
// in m_TurnAngle relative to the heading of the request; the rudder law then
// carries it out until IsTurnDone.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "game/GameControlPlayerIA.h"
#include "geometry/GmVec2.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "scene/boat/SceneToyBoat.h"

class COrqControlPlayerIA : public CGameControlPlayerIA
{
    MW_DECLARE_CLASS(COrqControlPlayerIA, 0x21013000)
public:
    // Decision phases (m_Phase).
    enum : u32
    {
        Phase_Waiting = 0,
        Phase_PreStart = 1,
        Phase_StartRun = 2,
        Phase_Legs = 3,
        Phase_FinalLeg = 4,
        Phase_Finished = 5,
    };
    // Angles in whole degrees at 0.01745 rad a degree.
    static constexpr f32 Deg3 = 0.05235f;
    static constexpr f32 Deg5 = 0.08725f;
    static constexpr f32 Deg10 = 0.1745f;
    static constexpr f32 Deg15 = 0.26175f;
    static constexpr f32 Deg25 = 0.43625f;
    static constexpr f32 Deg50 = 0.8725f;
    static constexpr f32 Deg175 = 3.05375f;
    static constexpr f32 Pi = 3.14159265358979f;
    // Rudder limit of the steering law.
    static constexpr f32 MaxRudder = Deg50;
    // |error| under which an ordered turn is done.
    static constexpr f32 TurnDoneError = 0.02f;

    COrqControlPlayerIA();
    ~COrqControlPlayerIA() override;

    // The number of helmsmen alive in the process.
    static u32 GetLiveCount();

    void Update() override;
    // Nothing: all the work is in Update.
    void Think() override;

    // ---- Set-up, each once, in this order ----
    // Keeps the boat (counted).
    void SetBoat(CSceneToyBoat* boat);
    // Keeps the referee, the boat's competitor and the rules engine (counted).
    void SetReferee(COrqReferee* referee);
    void SetRegatta(COrqRegatta* regatta);

    CSceneToyBoat* GetBoat() const { return m_Boat.Get(); }
    COrqCompetitor* GetCompetitor() const { return m_Competitor.Get(); }
    COrqReferee* GetReferee() const { return m_Referee.Get(); }
    COrqRegatta* GetRegatta() const { return m_Regatta.Get(); }

    // ---- Perception and phase ----
    // Reads the race into the fields; false when there is nothing to sail
    // for (no current mark, a course of fewer than three components or a
    // starting line without both ends).
    bool Sense();
    void UpdatePhase();
    // Whether a course component lies in the way of the hull swept t s
    // ahead, straight on (angle 0) or turned by angle.
    bool CourseComponentAhead(f32 angle, f32 t) const;
    // An ordered turn keeps its angle to the wind.
    void FollowWindShift();
    bool IsTurnDone() const;
    // The rudder law.
    void Steer();

    // ---- Turn requests ----
    bool RequestTurn(f32 angle, f32 t, bool bothWays);
    bool IsTurnBlocked(f32 angle, f32 t) const;
    bool ForceTurn(f32 angle);
    bool HoldCourse();
    bool Tack();
    bool Gybe();
    bool LuffBy(f32 x);
    bool BearAway(f32 x);
    bool Luff(f32 x);
    bool BearAwayFromBest(f32 x);
    bool SteerLikeOther(const COrqCompetitor* other);
    bool LuffToMatch(const COrqCompetitor* other);
    bool TurnAwayFromBoat(const COrqCompetitor* other, f32 x);

    // ---- Navigation ----
    // Where a boat leaving its bow on the firstLegPort tack turns onto the
    // other tack to fetch p (the best headings of the present leg kind).
    bool LaylineCrossing(const GmVec2& p, bool firstLegPort, GmVec2& crossing) const;
    bool SailTo(const GmVec2& p, bool sameTack, f32 t);
    // The bow within x hull lengths of the current mark.
    bool IsNearMark(f32 x) const;
    // Whether the regatta has a starting line with both ends.
    bool GetStartLineEnds(GmVec2& left, GmVec2& right) const;
    // The windward corner of the bow (port corner on port tack).
    GmVec2 GetWindwardBowCorner() const;
    f32 BowDistanceToStartLine() const;
    f32 PointToStartLineDistance(const GmVec2& p) const;
    // Seconds to spare sailing for the line through p; -1 when that course
    // does not cross the starting line.
    f32 StartSlack(const GmVec2& p) const;
    // Sets m_AimPoint; false when the boat must tack to fetch it.
    bool ComputeStartAimPoint();

    // ---- State ----
    bool m_Turning = false;
    f32 m_TurnStartHeading = 0.0f;
    f32 m_TurnAngle = 0.0f;
    CMwNodRef<CSceneToyBoat> m_Boat;
    CMwNodRef<COrqRegatta> m_Regatta;
    CMwNodRef<COrqCompetitor> m_Competitor;
    CMwNodRef<COrqReferee> m_Referee;
    CMwNodRef<COrqISAFRuleEngine> m_RulesEngine;
    GmVec2 m_Position{0.0f, 0.0f};
    GmVec2 m_Forward{0.0f, 0.0f};
    f32 m_Heading = 0.0f;
    GmVec2 m_Stern{0.0f, 0.0f};
    GmVec2 m_Bow{0.0f, 0.0f};
    f32 m_HullLength = 0.0f;
    f32 m_Beam = 0.0f;
    f32 m_Speed = 0.0f;
    f32 m_TargetSpeed = 0.0f;
    f32 m_BestUpwind[2] = {0.0f, 0.0f};   // current tack, other tack
    f32 m_BestDownwind[2] = {0.0f, 0.0f}; // current tack, other tack
    GmVec2 m_Downwind{0.0f, 0.0f};
    GmVec2 m_Upwind{0.0f, 0.0f};
    f32 m_WindTo = 0.0f;
    f32 m_PreviousWindTo = 0.0f;
    f32 m_WindStrength = 0.0f;
    GmVec2 m_MarkPosition{0.0f, 0.0f};
    GmVec2 m_Mark3Position{0.0f, 0.0f};
    bool m_MarkChanged = false;
    bool m_MarkIsLeft = false;
    GmVec2 m_PreviousMarkPosition{0.0f, 0.0f};
    bool m_PortTack = false;
    bool m_AtMark3 = false;
    bool m_AtMark2 = false;
    bool m_UpwindLeg = false;
    s32 m_MarkSide = -1;
    s32 m_PreviousMarkSide = -1;
    bool m_DownwindSailSet = false;
    bool m_ForcedTurn = false;
    bool m_HasRecall = false;
    bool m_HasRoundEndRecall = false;
    bool m_HasPenalty = false;
    bool m_HasOtherPenalty = false;
    bool m_PenaltyTurn = false;
    bool m_IsMultihull = false;
    bool m_PreStartSailDone = false;
    GmVec2 m_AimPoint{0.0f, 0.0f};
    CFastBuffer<COrqCompetitor*> m_Others; // nearest first, not counted
    bool m_ManoeuvreRequested = false;
    u32 m_Phase = Phase_Waiting;
    u32 m_PreviousPhase = Phase_Waiting;
    u32 m_Number = 0;
    bool m_AimOnCurrentTack = false;
    f32 m_FrameTime = 0.0f;
    f32 m_Now = 0.0f;

    // Decisions, sails and avoidance (OrqControlPlayerIADecide.cpp)
    // The decision of the present phase.
    void Decide();
    // Sheets and sail set; always false.
    bool ChooseSails();
    // True when it ordered a turn to keep clear of another boat.
    bool AvoidBoats();

    bool IsWithinReach(const COrqCompetitor* other, f32 x) const;
    bool ConvergesWith(const COrqCompetitor* other, f32 t, u32& who) const;
    bool ConvergesWith(const COrqCompetitor* other, f32 t) const;
    bool IsInWindShadowOf(const COrqCompetitor* other) const;
    bool IsBlanketing(const COrqCompetitor* other) const;
    u32 CountBoatsAhead() const;
    bool CrossesMarkLine(const GmVec2& p, u32 which) const;
    bool IsBetweenLaylines() const;
    bool GetFinishLineEnds(GmVec2& first, GmVec2& second) const;
    bool FinishLineCrossing(GmVec2& crossing) const;

    bool CheckPenalty();
    void RoundEndReturn();
    void RecallReturn();
    void DrawPreStartOffset();
    void PreStartStep();
    void StartRun();
    void LegsStep();
    void FinalLegStep();
    void AfterFinishStep();
    bool SteerPenaltyTurn();

    bool AvoidBeforeStart(const COrqCompetitor* other, bool keepClear);
    bool AvoidAtStart(const COrqCompetitor* other, bool keepClear);
    bool AvoidWhileRacing(const COrqCompetitor* other, bool keepClear);
    bool AvoidNearMark(const COrqCompetitor* other, bool keepClear);
    bool AvoidAfterFinish(const COrqCompetitor* other, bool keepClear);

    bool m_PenaltyTurnNegative = false;
    GmVec2 m_PreStartOffset{0.0f, 0.0f};
    bool m_PreStartLeft = true;
};
