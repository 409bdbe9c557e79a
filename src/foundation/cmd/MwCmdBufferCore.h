// CMwCmdBufferCore: the frame scheduler, one per process.
//
// It owns 36 per-frame command buffers (schemes 0-35, one bucket each), run
// in index order once per frame, and 17 timed buffers (schemes 128-144) run on
// a fixed time grid of the game clock: each timed scheme belongs to a period
// class, whose period is split into as many buckets as the buffer was made
// with (the class's count at CreateBuffers), so a buffer runs one bucket
// every period / buckets ms. A frame first catches the
// timed buffers up to the frame's game time, in time order and at most 25
// steps (then the clock is set back to the last step), then runs the
// per-frame buffers. The frame timer and the game clock belong to it.
//
// LogSchemes writes what each scheme holds to the log, in run order (see
// docs/frame.md); the layout watch writes it again each time the layout
// settles, so a running game shows the order it really runs in.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/time/MwFrameTimer.h"
#include "foundation/time/MwGameClock.h"

class CMwCmdBuffer;

// Scheme numbers: the per-frame buffer index, or 128 + the timed buffer index.
enum EMwScheme : u32
{
    EMwScheme_SystemSynch = 1,
    EMwScheme_DeviceInput = 2,
    EMwScheme_Controls = 21,
    EMwScheme_Update = 22,
    EMwScheme_VisualUpdate = 26,
    EMwScheme_ZoneBlend = 29,
    EMwScheme_ObjectLinks = 30,
    EMwScheme_SceneObjects = 31,
    EMwScheme_PointObjects = 32,
    EMwScheme_PreRender = 34,
    EMwScheme_Render = 35,

    EMwScheme_FirstTimed = 128,
    EMwScheme_GameModeStep = 129,
    EMwScheme_NetworkStep = 130,
    EMwScheme_ComputerInput = 132,
    EMwScheme_SimulationStep = 133,
    EMwScheme_ContactTriggers = 134,
    EMwScheme_SlowLogic = 135,
    EMwScheme_ForceFields = 138,
    EMwScheme_SceneContacts = 139,
    EMwScheme_ZoneDynamics = 140,
    EMwScheme_SimulationEnd = 142,
    EMwScheme_RecordAndSend = 143,
};

// One period class: its period and the buckets it is split into.
struct SMwSchedulePeriod
{
    u32 m_Period; // ms
    u32 m_Buckets;
};

inline constexpr u32 MwPerFrameBufferCount = 36;
inline constexpr u32 MwTimedBufferCount = 17;
inline constexpr u32 MwPeriodClassCount = 6;
// Timed steps one frame makes at most.
inline constexpr u32 MwMaxCatchUpSteps = 25;
// Frames the number of commands of every scheme must hold still before the
// layout watch logs the schemes again.
inline constexpr u32 MwLayoutSettleFrames = 60;

// The scheduler's own table and the one the game installs while it runs.
inline constexpr SMwSchedulePeriod g_MwDefaultPeriods[MwPeriodClassCount] = {{10, 1},  {100, 1},   {30, 1},
                                                                             {100, 2}, {1000, 10}, {50, 1}};
inline constexpr SMwSchedulePeriod g_MwGamePeriods[MwPeriodClassCount] = {{50, 1},  {50, 1},    {50, 1},
                                                                          {100, 2}, {1000, 10}, {50, 1}};

// Period class of each timed scheme, 128 to 144.
inline constexpr u32 g_MwTimedSchemeClasses[MwTimedBufferCount] = {0, 0, 0, 1, 0, 0, 0, 3, 4,
                                                                   0, 0, 5, 0, 5, 0, 2, 0};

class CMwCmdBufferCore : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmdBufferCore, 0x01020000)
public:
    // Run switch 0, timed switch 0, no fixed frame time, timer reset, clock
    // bound to it at speed 1.0, tick counter 1, default period table, no
    // buffers yet.
    CMwCmdBufferCore();
    // Deletes every per-frame buffer, then every timed one; clears the global
    // pointer when it refers to this scheduler.
    ~CMwCmdBufferCore() override;

    // Makes and destroys the process's scheduler (the global pointer).
    static CMwCmdBufferCore* CreateInstance();
    static void DeleteInstance();
    static CMwCmdBufferCore* GetInstance();

    // Creates the 36 per-frame and 17 timed buffers (with the bucket counts
    // of the current table), then StopTime. Nothing when they exist.
    void CreateBuffers();
    // The buffer of a scheme; null for a scheme that does not exist or before
    // CreateBuffers.
    CMwCmdBuffer* GetSchemeBuffer(u32 scheme) const;

    // One frame (nothing at all while the run switch is 0).
    void Run();
    void SetRunSwitch(bool on) { m_RunSwitch = on ? 1 : 0; }
    bool GetRunSwitch() const { return m_RunSwitch != 0; }
    bool IsTimeRunning() const { return m_TimedSwitch != 0; }

    // Reset: clock, step time and frame time 1, schedule from 0; otherwise
    // schedule from the frame's game time. Then the timed buffers run, at
    // speed 1.0.
    void StartTime(bool reset);
    // Speed 0, timed buffers stopped.
    void StopTime();
    // Clock set to t, timed buffers scheduled from t.
    void SetTime(u32 t);
    // While the timed buffers run a negative speed becomes 0.
    void SetTimeSpeed(f32 speed);
    // Every frame counts ms when the flag is set; real time otherwise.
    void SetFixedFrameTime(bool fixed, u32 ms);

    // Copies the six entries of table, or the default table when null. The
    // timed buffers keep the bucket counts they were created with.
    void SetPeriods(const SMwSchedulePeriod* table);
    void SetPeriod(u32 periodClass, u32 period, u32 buckets);
    // Entry of a timed scheme's class (class 0 for a scheme that is not timed).
    const SMwSchedulePeriod& GetSchemePeriod(u32 scheme) const;
    u32 GetSchemePeriodMs(u32 scheme) const { return GetSchemePeriod(scheme).m_Period; }
    u32 GetPeriodByClass(u32 periodClass) const;

    // Writes what the schemes hold to the log (and to the log file, when one
    // is open), one line a scheme and one a command, in run order: the timed
    // schemes (128-144, caught up before the per-frame buffers), then the
    // per-frame ones (0-35); within a scheme bucket by bucket, each bucket in
    // its own order. Empty schemes are left
    // out. A command is shown by its type, a fast call also by its node's:
    //     Schemes: 3 commands in 2 schemes, timed buffers running
    //     Scheme 133, timed every 50 ms in 1 bucket: 1 command
    //       133.0.0 CMwCmdFastCall on CSceneToyBoat
    //     Scheme 22, per frame: 2 commands
    //       22.0.0 CMwCmdFastCall on CSalvorin
    //       22.0.1 CTestCmd (removal pending)
    // (scheme.bucket.index). Nothing but the first line before CreateBuffers.
    void LogSchemes() const;
    // With the watch on, the end of each frame compares the number of
    // commands of every scheme with the last frame's, and once a new layout
    // has held for MwLayoutSettleFrames frames it is logged (LogSchemes). The
    // first layout after switching on is logged the same way.
    void SetLayoutWatch(bool on);
    bool GetLayoutWatch() const { return m_LayoutWatch != 0; }

    u32 GetTick() const { return m_Tick; }
    CMwFrameTimer& GetTimer() { return m_Timer; }
    CMwGameClock& GetClock() { return m_Clock; }

private:
    // Schedule of one timed buffer.
    struct SSchedule
    {
        u32 m_NextPeriodStart;
        u32 m_DueTime;
        u32 m_Bucket;
    };

    void ScheduleFrom(u32 t);
    void CatchUp();
    void DeleteBuffers();
    void LogScheme(u32 scheme) const;
    void WatchLayout();

    CExactArray<CMwCmdBuffer*> m_FrameBuffers; // schemes 0 to 35
    CExactArray<CMwCmdBuffer*> m_TimedBuffers; // schemes 128 to 144
    u32 m_RunSwitch;
    u32 m_TimedSwitch;
    u32 m_FixedFrameTime; // ms; 0: real time
    CMwFrameTimer m_Timer;
    CMwGameClock m_Clock;
    u32 m_Tick;
    SMwSchedulePeriod m_Periods[MwPeriodClassCount];
    SSchedule m_Schedule[MwTimedBufferCount];
    // Layout watch: the switch, the counts of the last frame (per-frame
    // schemes, then timed), the frames they have held, and whether that
    // layout is still to be logged.
    u32 m_LayoutWatch;
    u32 m_WatchedCounts[MwPerFrameBufferCount + MwTimedBufferCount];
    u32 m_SettledFrames;
    u32 m_LayoutLogDue;
};

// Period class of a timed scheme (128-144); 0 for any other number.
u32 GetSchemePeriodClass(u32 scheme);
// out = the scheduler's tick counter (0 without a scheduler).
void StoreSchedulerTick(u32* out);
