// CFuncPlug: the base of the functions that animate resources (a shader, a
// light, a visual, a tree) as a function of a phase in [0, 1]. It holds the
// loop length and the start offset that a player's clock takes from the
// function.
//
// Members: Period ("Period(s)") and Phase ("Phase(in[0,1])"), set through
// SetPeriod / SetPhase and their rules. Chunks: 0x0500B000 (period) and
// 0x0500B001 (period and an identifier, dropped) are read only; 0x0500B002
// (period, phase) is read and written. Chunks keep the values as read,
// without the set rules: readers of the period must not trust its range.
#pragma once

#include "anim/Func.h"
#include "anim/FuncKeysCursor.h"
#include "foundation/base/MwTypes.h"
#include "foundation/param/MwMemberInfo.h"

// The caller's state slot of the apply operations (FuncApplyState, a record
// of the function's own kind made on first use: a flicker state, a key-search
// cache) is the one the keyed lookups use, declared in anim/FuncKeysCursor.h.

class CFuncPlug : public CFunc
{
    MW_DECLARE_CLASS(CFuncPlug, 0x0500B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFunc, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberPeriod = ClassId;
    static constexpr u32 MemberPhase = ClassId + 1;
    static constexpr u32 ChunkPeriod = ClassId;
    static constexpr u32 ChunkPeriodName = ClassId + 1;
    static constexpr u32 ChunkPeriodPhase = ClassId + 2;

    CFuncPlug();
    ~CFuncPlug() override;

    // Period and Phase go through their setters; other members to CFunc.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Length of one loop, in seconds (1.0 at creation).
    f32 GetPeriod() const { return m_Period; }
    // Stores a period above 0; any other value (0, negative, NaN) stores 0.
    void SetPeriod(f32 seconds);
    // Offset of the loop's start as a fraction of the period (0.0 at creation).
    f32 GetPhase() const { return m_Phase; }
    // Stores the phase clamped to [0, 1] (NaN stores 0).
    void SetPhase(f32 phase);

protected:
    // The period as a chunk read it, without the set rule.
    void SetPeriodAsRead(f32 seconds) { m_Period = seconds; }

private:
    f32 m_Period = 1.0f;
    f32 m_Phase = 0.0f;
};
