// CMotionFunc: the track that joins any function to a member of its owner
// through three member paths. Each run (per-frame buffer 18) sets the
// function's input member to the clock's value, reads its output member and
// sets the owner's member to what it read.
//
// A run acts only when the three paths are set, the input member takes a
// real, and the owner's member has the output member's type (a node member:
// of the output's class or one of its parents); otherwise it does nothing and
// logs it, once per track. Replacing the function empties the input and
// output paths, which name members of the old function.
#pragma once

#include "anim/Func.h"
#include "anim/MotionTrack.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

class CMotionFunc : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionFunc, 0x08027000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {0x08027000, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberFunc = ClassId;
    // A reference to the function (read through SetFunc), then the owner,
    // input and output paths.
    static constexpr u32 ChunkFunc = ClassId;
    static constexpr u32 RunScheme = 18;

    CMotionFunc();
    ~CMotionFunc() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Func takes a function or none (another node is refused); a longer path
    // goes on to the function.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Holds the function (counted) in place of the old one and empties the
    // input and output paths.
    void SetFunc(CFunc* func);
    CFunc* GetFunc() const { return m_Func.Get(); }
    // The member of the owner that receives the result.
    CMwMemberPath& GetOwnerPath() { return m_OwnerPath; }
    // The member of the function that receives the clock's value.
    CMwMemberPath& GetInputPath() { return m_InputPath; }
    // The member of the function that gives the result.
    CMwMemberPath& GetOutputPath() { return m_OutputPath; }
    f32 GetClockValue() const { return m_ClockValue; }

    // One run at the player's clock; RunAt the same at a given value.
    void Run();
    void RunAt(f32 value);

private:
    // Whether the paths may be joined; logs the first refusal.
    bool CheckPaths();

    CMwMemberPath m_OwnerPath;
    CMwNodRef<CFunc> m_Func;
    CMwMemberPath m_InputPath;
    CMwMemberPath m_OutputPath;
    f32 m_ClockValue = 0.0f;
    bool m_Logged = false;
};
