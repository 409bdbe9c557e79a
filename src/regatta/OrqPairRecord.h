// COrqPairRecord: a record about one competitor and one other competitor,
// kept by the competitor's per-pair lists (relations, wind angles, mark
// room, situations...), its embedded state blocks (course change, mark
// zone, penalty turn, finish) and the finishing results. Each use reads
// some of its fields; the setters store groups of fields and nothing else.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CClassicArchive;
class COrqCompetitor;
class COrqPlayerInfo;

class COrqPairRecord : public CMwNod
{
public:
    COrqPairRecord();
    ~COrqPairRecord() override;

    // Writes and reads Tag (u32), then Time (real): a finishing result as it
    // travels between machines.
    u32 Archive(CClassicArchive& ar) override;

    void Set(f32 time, f32 secondTime, COrqCompetitor* other, u32 active)
    {
        m_Time = time;
        m_SecondTime = secondTime;
        m_Other = other;
        m_Active = active;
    }
    void SetDuration(f32 duration) { m_Duration = duration; }
    void SetCodeRule(u32 code, u32 rule)
    {
        m_Code = code;
        m_Rule = rule;
    }
    void SetCodes(u32 code, u32 previousCode, u32 oppositeTacks)
    {
        m_Code = code;
        m_PreviousCode = previousCode;
        m_OppositeTacks = oppositeTacks;
    }
    void SetZoneState(u32 oppositeTacks, u32 outsideBoat, u32 tackedInZone)
    {
        m_OppositeTacks = oppositeTacks;
        m_OutsideBoat = outsideBoat;
        m_TackedInZone = tackedInZone;
    }
    void SetAngleGybe(f32 angle, f32 gybeTime)
    {
        m_Angle = angle;
        m_GybeTime = gybeTime;
    }
    void SetClosingSpeed(f32 speed) { m_ClosingSpeed = speed; }
    void SetTurn(f32 angle, u32 count, u32 kind)
    {
        m_Angle = angle;
        m_Count = count;
        m_Kind = kind;
    }
    void SetTurnRate(f32 rate) { m_TurnRate = rate; }

    f32 m_Time = 0.0f;
    f32 m_SecondTime = 0.0f;
    COrqCompetitor* m_Other = nullptr;      // not counted
    COrqPlayerInfo* m_PlayerInfo = nullptr; // not counted
    u32 m_Active = 0;
    u32 m_Flag = 0;
    f32 m_Duration = 0.0f;
    s32 m_Tag = -1;
    u32 m_Code = 0;
    u32 m_PreviousCode = 0;
    u32 m_Rule = 0;
    u32 m_OppositeTacks = 0;
    u32 m_OutsideBoat = 0;
    u32 m_TackedInZone = 0;
    f32 m_Angle = 0.0f;
    f32 m_GybeTime = 0.0f;
    f32 m_TurnRate = 0.0f;
    f32 m_ClosingSpeed = 0.0f;
    u32 m_Count = 0;
    u32 m_Kind = 0;
    u32 m_Done = 0;
    u32 m_TurnAux = 0;
    CFastString m_Name;
};
