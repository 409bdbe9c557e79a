// CMotionTrackMobilMove: plays translation-and-rotation keys (counted) on
// the owner mobil relative to where it already is. Each run (per-frame
// buffer 19) evaluates the keys at the clock's value V; the move since the
// last run, (last V)^-1 M, goes to every placement of the mobil's item. M is
// V, carried on by the whole loops the clock wrapped since the last run
// (M = (Kl K0^-1)^n V with the first and last keys), so a looping move goes
// on from where the loop ended instead of jumping back. A run whose move
// is too small to tell from none (under 1e-5 each way; the clock standing)
// places nothing, so that a body under physics is not held where it was
// drawn.
//
// Install takes the value at the clock as the last one: the first run after
// a play moves nothing. Without an owner, keys or a mobil owner with an
// item (through the scene access), a run does nothing.
#pragma once

#include "anim/FuncKeysTransQuat.h"
#include "anim/MotionTrack.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"

class CMotionTrackMobilMove : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackMobilMove, 0x08039000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberKeysTransQuat = ClassId;
    // A reference to the keys, read through SetKeysTransQuat.
    static constexpr u32 ChunkKeys = ClassId;
    static constexpr u32 RunScheme = 19;

    CMotionTrackMobilMove();

    void InstallAll() override;
    // Last key time minus first key time, with keys.
    bool GetDuration(f32& seconds) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // KeysTransQuat takes keys or none (another node is refused); a longer
    // path goes on to the keys.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void SetKeysTransQuat(CFuncKeysTransQuat* keys) { m_KeysTransQuat = keys; }
    CFuncKeysTransQuat* GetKeysTransQuat() const { return m_KeysTransQuat.Get(); }
    const GmIso4& GetLastKeyed() const { return m_LastKeyed; }

    void Run();

private:
    // The keys' location at the clock's value.
    bool KeyedAt(f32 t, GmIso4& out);

    CMwNodRef<CFuncKeysTransQuat> m_KeysTransQuat;
    GmIso4 m_LastKeyed;
    u32 m_Cursor = 0;
};
