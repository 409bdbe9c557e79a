// CMotionCmdBase: the periodic clock of a motion player. It turns a
// millisecond time (read through its time source) into a position inside a
// period of P ms, offset by a phase given as a fraction of the period.
// Least form: the period, the phase and their setters, the wave applied to
// the normalised time and the flags; the clock is not run by the scheduler
// yet, so its normalised value is only what SetPhase leaves there.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmd.h"

class CMotionPlayer;

class CMotionCmdBase : public CMwCmd
{
    MW_DECLARE_CLASS(CMotionCmdBase, 0x08029000)
public:
    enum EWave : u32
    {
        EWave_Sin = 0,
        EWave_Triangle = 1,
        EWave_Square = 2,
        EWave_SawTooth = 3,
        EWave_InverseSawTooth = 4,
    };

    CMotionCmdBase() = default;

    // The wave applied to a normalised time t.
    static f32 Wave(u32 waveType, f32 t);

    // Changes the period keeping the normalised position at the current time
    // continuous; 0 ms counts as 1.
    void SetPeriod(u32 ms);
    // p clamped to [0, 1]. With the absolute phase the phase is simply
    // stored; otherwise a request while installed is ignored, and one while
    // not installed moves the resume position to fraction p of its period.
    void SetPhase(f32 p);

    u32 GetPeriod() const { return m_Period; }
    f32 GetPhase() const { return m_Phase; }
    f32 GetNormedValue() const { return m_NormedValue; }
    u32 GetWaveType() const { return m_WaveType; }
    void SetWaveType(u32 wave) { m_WaveType = wave; }
    bool IsAbsolutePhase() const { return m_IsAbsolutePhase != 0; }
    void SetAbsolutePhase(bool absolute) { m_IsAbsolutePhase = absolute ? 1u : 0u; }
    // The time the clock reads (not owned); none until the player has one.
    void SetTimeSource(const u32* time) { m_TimeSource = time; }
    void SetOwnerPlayer(CMotionPlayer* player) { m_OwnerPlayer = player; }
    CMotionPlayer* GetOwnerPlayer() const { return m_OwnerPlayer; }

private:
    u32 Now() const { return m_TimeSource ? *m_TimeSource : 0u; }

    const u32* m_TimeSource = nullptr;
    u32 m_ResumePosition = 0;
    u32 m_Period = 1000;
    f32 m_Phase = 0.0f;
    u32 m_WaveType = EWave_SawTooth;
    f32 m_NormedValue = 0.0f;
    u32 m_LoopCount = 0;
    u32 m_LoopIndex = 0;
    CMotionPlayer* m_OwnerPlayer = nullptr; // not counted: the player holds the clock
    u32 m_IsOnce = 0;
    u32 m_IsAbsolutePhase = 0;
};
