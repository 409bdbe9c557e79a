// CGalevinPilotState: what the second racing mode keeps per player of a
// race: the pilot chosen, laps and the checkpoint expected next, the points
// and gold pans being counted with their HUD toys, the speed boost, and the
// words the trick step measures a jump and a wheelie with. 39 words; the
// node words are pointer-sized. The record lives in the application's
// buffer only: it is never stored in a file nor sent to a peer.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CGalevinCheckPoint;
class CSceneToy;

struct CGalevinPilotState
{
    static constexpr u32 WordCount = 39;
    // The value of a time word that holds no time (boost start, wheelie start).
    static constexpr u32 NoTime = 0xFFFFFFFFu;
    // The value of a direction word before the first quarter of a rotation.
    static constexpr s32 NoDirection = -1;

    enum EWheelieKind : u32
    {
        Wheelie_Tail = 0,
        Wheelie_Nose = 1,
        Wheelie_Left = 2,
        Wheelie_Right = 3,
    };

    // Every word as a race reset leaves it, the node words null.
    void Reset(u32 pilot, CGalevinCheckPoint* nextCheckPoint);

    u32 m_Pilot = 0;                                // 0: chosen pilot 0..5
    u32 m_Laps = 0;                                 // 1
    CGalevinCheckPoint* m_NextCheckPoint = nullptr; // 2: the race's, not counted
    u32 m_LevelPoints = 0;                          // 3
    u32 m_PendingPoints = 0;                        // 4
    u32 m_LastPointTime = 0;                        // 5: ms
    CSceneToy* m_HeartIcon = nullptr;               // 6: a dependency of the application
    CSceneToy* m_PointsText = nullptr;              // 7: a dependency of the application
    u32 m_Level = 0;                                // 8
    u32 m_GoldPans = 0;                             // 9
    u32 m_PendingGoldPans = 0;                      // 10
    u32 m_LastGoldPanTime = 0;                      // 11: ms
    CSceneToy* m_GoldPanIcon = nullptr;             // 12: a dependency of the application
    CSceneToy* m_GoldPansText = nullptr;            // 13: a dependency of the application
    u32 m_BoostStart = NoTime;                      // 14: ms
    u32 m_Airborne = 0;                             // 15
    GmVec3 m_TakeOffForward = {0.f, 0.f, 0.f};      // 16-18
    GmVec3 m_ReferenceForward = {0.f, 0.f, 0.f};    // 19-21
    GmVec3 m_ReferenceUp = {0.f, 0.f, 0.f};         // 22-24
    GmVec3 m_ReferenceSide = {0.f, 0.f, 0.f};       // 25-27
    u32 m_SpinQuarters = 0;                         // 28
    u32 m_FlipQuarters = 0;                         // 29
    u32 m_Spins = 0;                                // 30
    s32 m_SpinDirection = NoDirection;              // 31: 1, 0 or -1
    u32 m_SpinDirectionChanged = 0;                 // 32
    u32 m_Flips = 0;                                // 33
    s32 m_FlipDirection = NoDirection;              // 34: 1, 0 or -1
    u32 m_FlipDirectionChanged = 0;                 // 35
    u32 m_Recovering = 0;                           // 36
    u32 m_WheelieStart = NoTime;                    // 37: ms
    u32 m_WheelieKind = Wheelie_Tail;               // 38
};
