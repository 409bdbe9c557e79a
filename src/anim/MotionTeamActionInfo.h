// CMotionTeamActionInfo: what one crew member does in a crew manoeuvre: the
// crew member, the deck location it walks to, the animation it plays there
// and for how long (-1 seconds: until the next manoeuvre). A track in form,
// it runs nothing of its own; the crew manager reads it.
//
// Each choice is kept as a name ("None" by default) and found as an index in
// a list of names the crew manager hands down (crew, locations, animations;
// not held: the manager hands none before its lists go). A list that arrives
// sets the index to the first entry equal to the name, unless the name is
// "None"; a name not in the list leaves the index as it was. The computed
// writes of TeamMateName, Destination and AnimAtDest take only an index below
// the list's size, and set the name from the list; choosing the crew member
// renames the info's Id after it.
//
// TeamMateSpeed is not stored, and the crew walks at its own speed. Chunks:
// 0x08043000 (crew name, destination name), 0x08043001 (Id), 0x08043002
// (animation name, duration); once read, the Id is the crew name.
#pragma once

#include "anim/MotionTrack.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

// A list of names the crew manager hands down to its manoeuvres.
using CMotionTeamNames = CExactArray<CFastString>;

class CMotionTeamActionInfo : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTeamActionInfo, 0x08043000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMotionTrack, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    static constexpr u32 NoIndex = 0xFFFFFFFFu;
    static constexpr u32 MemberTeamMateName = ClassId;
    static constexpr u32 MemberDestination = ClassId + 1;
    static constexpr u32 MemberAnimAtDest = ClassId + 2;
    static constexpr u32 MemberAnimAtDestDuration = ClassId + 3;
    static constexpr u32 MemberTeamMateSpeed = ClassId + 4;
    static constexpr u32 ChunkNames = ClassId;
    static constexpr u32 ChunkId = ClassId + 1;
    static constexpr u32 ChunkAnim = ClassId + 2;

    CMotionTeamActionInfo();
    ~CMotionTeamActionInfo() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    bool GetDuration(f32& seconds) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;
    // The three enum members' writes go through the index setters.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void SetTeamMateNames(const CMotionTeamNames* names);
    void SetLocationNames(const CMotionTeamNames* names);
    void SetAnimNames(const CMotionTeamNames* names);
    void SetTeamMateNameIndex(u32 index);
    void SetDestinationIndex(u32 index);
    void SetAnimAtDestIndex(u32 index);

    const CFastString& GetTeamMateName() const { return m_TeamMateName; }
    const CFastString& GetDestinationName() const { return m_DestinationName; }
    const CFastString& GetAnimName() const { return m_AnimName; }
    void SetTeamMateName(const char* name) { m_TeamMateName = name; }
    void SetDestinationName(const char* name) { m_DestinationName = name; }
    void SetAnimName(const char* name) { m_AnimName = name; }
    u32 GetTeamMateNameIndex() const { return m_TeamMateNameIndex; }
    u32 GetLocationNameIndex() const { return m_LocationNameIndex; }
    u32 GetAnimIndexAtGoal() const { return m_AnimIndexAtGoal; }
    f32 GetAnimAtGoalDuration() const { return m_AnimAtGoalDuration; }
    void SetAnimAtGoalDuration(f32 seconds) { m_AnimAtGoalDuration = seconds; }
    f32 GetTeamMateSpeed() const { return m_TeamMateSpeed; }
    void SetTeamMateSpeed(f32 speed) { m_TeamMateSpeed = speed; }
    const CMotionTeamNames* GetTeamMateNames() const { return m_TeamMateNames; }

private:
    MwId m_Id;
    CFastString m_TeamMateName;
    const CMotionTeamNames* m_TeamMateNames = nullptr;
    u32 m_TeamMateNameIndex = NoIndex;
    CFastString m_DestinationName;
    const CMotionTeamNames* m_LocationNames = nullptr;
    u32 m_LocationNameIndex = NoIndex;
    f32 m_TeamMateSpeed = 1.0f;
    CFastString m_AnimName;
    const CMotionTeamNames* m_AnimNames = nullptr;
    u32 m_AnimIndexAtGoal = NoIndex;
    f32 m_AnimAtGoalDuration = -1.0f;
};
