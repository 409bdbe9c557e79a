// CMotionCmdBase: the periodic clock of a motion player, a scheduler command.
// Each run turns the millisecond time behind its time source into a
// normalised position inside a period of P ms, offset by a phase given as a
// fraction of the period, and writes the wave of that position, which the
// player's tracks read in later buffers of the same frame.
//
// Positions are u32 ms (time plus P x phase) in unsigned 32-bit arithmetic;
// P x phase is formed in floating point on the exact integer P and truncated
// toward zero through a signed 64-bit integer (not a number and infinities
// give 0), so a phase read from a file never converts out of range.
//
// The clock resumes where it stopped: Uninstall keeps the position reached
// (the resume position), Install recomputes the phase so that the clock goes
// on from there; with the absolute phase it stays locked to T + P x phase.
// A clock without a time source (its player has no owner yet) reads no time:
// Install and Run change nothing, SetPeriod takes the time as 0.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmd.h"
#include "foundation/param/MwMemberInfo.h"

class CMotionPlayer;

class CMotionCmdBase : public CMwCmd
{
    MW_DECLARE_CLASS(CMotionCmdBase, 0x08029000)
    MW_DECLARE_MEMBERS();
    // The older chunks come from the class's former id.
    MW_CHUNK_LIST(CMwCmd, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {0x0802A000, MwChunk_Read}, {0x0802A001, MwChunk_Read}, {0x0802A002, MwChunk_Read},
                  {0x0802A003, MwChunk_Read})

public:
    // The id files of older versions give the class.
    static constexpr u32 OlderClassId = 0x0802A000;

    static constexpr u32 MemberPeriod = ClassId;
    static constexpr u32 MemberPhase = ClassId + 1;
    static constexpr u32 MemberValue = ClassId + 2;
    static constexpr u32 MemberWaveType = ClassId + 3;
    static constexpr u32 MemberIsOnce = ClassId + 4;
    static constexpr u32 MemberNormedValue = ClassId + 5;
    static constexpr u32 MemberIsAbsolutePhase = ClassId + 6;
    static constexpr u32 MemberLoopCount = ClassId + 7;

    static constexpr u32 DefaultPeriod = 1000;

    enum EWave : u32
    {
        EWave_Sin = 0,
        EWave_Triangle = 1,
        EWave_Square = 2,
        EWave_SawTooth = 3,
        EWave_InverseSawTooth = 4,
    };

    CMotionCmdBase() = default;

    // The wave applied to a normalised time t; t itself for an unknown wave.
    static f32 Wave(u32 waveType, f32 t);
    // trunc(P x f) as a u32 position: through a signed 64-bit integer,
    // wrapped to 32 bits; not a number and infinities give 0.
    static u32 PeriodPart(u32 period, f32 f);

    // One tick: the loop index, m_LoopCount and the value. A once-clock at a
    // loop end asks its player to stop before it writes Wave(1.0).
    void Run() override;
    // Starts or resumes the clock (a period of 0 becomes 1000 ms).
    void Install() override;
    // Keeps the position reached as the resume position.
    void Uninstall() override;

    // Changes the period keeping the normalised position at the current time
    // continuous; 0 ms counts as 1.
    void SetPeriod(u32 ms);
    // p clamped to [0, 1]. With the absolute phase the phase is simply
    // stored; otherwise a request while installed is ignored, and one while
    // not installed moves the resume position to fraction p of its period
    // (clamped: 1 is the period's end) and writes Wave(p).
    void SetPhase(f32 p);

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Period, Phase (set) and Value; others go to CMwCmd.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    u32 GetPeriod() const { return m_Period; }
    f32 GetPhase() const { return m_Phase; }
    f32 GetNormedValue() const { return m_NormedValue; }
    // Period x normed value, in seconds.
    f32 GetValue() const;
    u32 GetWaveType() const { return m_WaveType; }
    void SetWaveType(u32 wave) { m_WaveType = wave; }
    bool IsOnce() const { return m_IsOnce != 0; }
    void SetOnce(bool once) { m_IsOnce = once ? 1u : 0u; }
    bool IsAbsolutePhase() const { return m_IsAbsolutePhase != 0; }
    void SetAbsolutePhase(bool absolute) { m_IsAbsolutePhase = absolute ? 1u : 0u; }
    u32 GetLoopCount() const { return m_LoopCount; }
    void SetLoopCount(u32 count) { m_LoopCount = count; }
    u32 GetLoopIndex() const { return m_LoopIndex; }
    u32 GetResumePosition() const { return m_ResumePosition; }
    // The time the clock reads (not owned); none until the player has one.
    void SetTimeSource(const u32* time) { m_TimeSource = time; }
    const u32* GetTimeSource() const { return m_TimeSource; }
    void SetOwnerPlayer(CMotionPlayer* player) { m_OwnerPlayer = player; }
    CMotionPlayer* GetOwnerPlayer() const { return m_OwnerPlayer; }

private:
    // A period of 0 (read from a file) becomes the default before any use.
    void SettlePeriod();
    // The clock's position at time t: trunc(P x phase) + t.
    u32 PositionAt(u32 t) const { return PeriodPart(m_Period, m_Phase) + t; }

    const u32* m_TimeSource = nullptr;
    u32 m_ResumePosition = 0;
    u32 m_Period = DefaultPeriod;
    f32 m_Phase = 0.0f;
    u32 m_WaveType = EWave_SawTooth;
    f32 m_NormedValue = 0.0f;
    u32 m_LoopCount = 0;
    u32 m_LoopIndex = 0;
    CMotionPlayer* m_OwnerPlayer = nullptr; // not counted: the player holds the clock
    u32 m_IsOnce = 0;
    u32 m_IsAbsolutePhase = 0;
};
