// CMotionTeamAction: a crew manoeuvre, one info (CMotionTeamActionInfo,
// counted) per crew member that moves. A track in form that runs nothing of
// its own: the crew manager plays it. It hands the three lists of names the
// manager gives it (crew, locations, animations; not held) to each info,
// and to each info added.
//
// Members: AddTeamMate (a new info with the action's lists) and TeamMates
// (removing one releases it). Chunks: 0x08045000 (u32 10, a version ignored
// when read; u32 count; one reference per info: null entries are dropped,
// another class fails the read) and 0x08045001 (Id).
#pragma once

#include "anim/MotionTeamActionInfo.h"
#include "anim/MotionTrack.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CMotionTeamAction : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTeamAction, 0x08045000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberAddTeamMate = ClassId;
    static constexpr u32 MemberTeamMates = ClassId + 1;
    static constexpr u32 ChunkTeamMates = ClassId;
    static constexpr u32 ChunkId = ClassId + 1;
    static constexpr u32 ListVersion = 10;

    CMotionTeamAction();
    // Releases the infos.
    ~CMotionTeamAction() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    bool GetDuration(f32& seconds) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // TeamMates: removes the info at the index.
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // Appends a new info that has the action's lists.
    void AddTeamMate();
    // Releases and removes info i; nothing out of range.
    void RemoveTeamMate(u32 index);
    void SetTeamMateNames(const CMotionTeamNames* names);
    void SetLocationNames(const CMotionTeamNames* names);
    void SetAnimNames(const CMotionTeamNames* names);

    u32 GetTeamMateCount() const { return m_TeamMates.GetCount(); }
    CMotionTeamActionInfo* GetTeamMate(u32 index) const
    {
        return index < m_TeamMates.GetCount() ? m_TeamMates[index] : nullptr;
    }
    const CMotionTeamNames* GetTeamMateNames() const { return m_TeamMateNames; }
    const CMotionTeamNames* GetLocationNames() const { return m_LocationNames; }
    const CMotionTeamNames* GetAnimNames() const { return m_AnimNames; }

private:
    void ReleaseAll();
    void ReadTeamMates(CClassicArchive& ar);

    MwId m_Id;
    CFastBuffer<CMotionTeamActionInfo*> m_TeamMates; // counted (MwStoreRef)
    const CMotionTeamNames* m_TeamMateNames = nullptr;
    const CMotionTeamNames* m_LocationNames = nullptr;
    const CMotionTeamNames* m_AnimNames = nullptr;
};
