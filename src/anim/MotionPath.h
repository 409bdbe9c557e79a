// CMotionPath: carries the owner along a scene path at the clock's value (one
// length unit per second with the period CMotionPlayer::CreateForObject
// gives), optionally looking at a target object's box centre. Runs in
// per-frame buffer 24; the path and the target are reached through the
// scene access and held by dependency links, cleared when they go away
// (destroyed or released).
//
// References: while resolved the links are valid and the ids are not
// consulted; while not resolved (after a read, before a write) the ids name
// the path and the target in the owner's scene, looked up on the next run
// or read of the links. A path (when ids are required) or a target without
// an id is refused with a log line.
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CMotionPath : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionPath, 0x08030000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberPath = ClassId;
    static constexpr u32 MemberIsOrientation = ClassId + 1;
    static constexpr u32 MemberTarget = ClassId + 2;
    // The path's id, the target's id, IsOrientation.
    static constexpr u32 ChunkPath = ClassId;
    static constexpr u32 RunScheme = 24;

    CMotionPath();
    ~CMotionPath() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Path and Target resolve first; a longer path goes on to the node.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Refused (logged) when ids are required and the path has none.
    void SetPath(CMwNod* path);
    // Refused (logged) for a target without id.
    void SetTarget(CMwNod* target);
    void SetRequirePathId(bool require) { m_PathIdRequired = require ? 1u : 0u; }
    // Both resolve first.
    CMwNod* GetPath();
    CMwNod* GetTarget();
    bool IsFollowPathOrientation() const { return m_IsFollowPathOrientation != 0; }
    void SetFollowPathOrientation(bool follow) { m_IsFollowPathOrientation = follow ? 1u : 0u; }
    bool IsResolved() const { return m_Resolved != 0; }
    MwId GetPathId() const { return m_PathId; }
    MwId GetTargetId() const { return m_TargetId; }

    // Looks the ids up in the owner's scene (when not resolved).
    void Resolve();
    // The ids from the links; the links cleared.
    void Unresolve();

    void Run();

protected:
    CMwNod** FindLinkTo(const CMwNod* nod) override;

private:
    u32 m_IsFollowPathOrientation = 1;
    u32 m_PathIdRequired = 1;
    u32 m_Resolved = 1;
    CMwNod* m_Path = nullptr; // dependency link
    MwId m_PathId;
    // The target is the track's m_Target link.
    MwId m_TargetId;
    u32 m_Cursor = 0;
};
