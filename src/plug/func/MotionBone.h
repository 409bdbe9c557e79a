// CMotionBone: turns one node of a solid's tree (a bone, found by its id)
// towards a target, within yaw (alpha) and pitch (beta) limits, from a rest
// location and a rest frame (the inverse of the node's global rotation at
// rest). The node is held by a dependency link and forgotten when it goes
// away; aiming then does nothing.
//
// The limits are radians in the fields and the chunk, degrees at the
// members.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"

class CPlugSolid;
class CPlugTree;

class CMotionBone : public CMwNod
{
    MW_DECLARE_CLASS(CMotionBone, 0x08049000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberId = ClassId;
    static constexpr u32 MemberMinAlpha = ClassId + 1;
    static constexpr u32 MemberMaxAlpha = ClassId + 2;
    static constexpr u32 MemberMinBeta = ClassId + 3;
    static constexpr u32 MemberMaxBeta = ClassId + 4;
    static constexpr u32 MemberActive = ClassId + 5;
    // The identifier; the identifier, the rest frame and location, the
    // limits and Active.
    static constexpr u32 ChunkId = ClassId;
    static constexpr u32 ChunkRest = ClassId + 1;

    CMotionBone();
    ~CMotionBone() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Id as text; the limits in degrees.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The node of the solid with the bone's id (none too), kept and answered.
    CPlugTree* Bind(CPlugSolid* solid);
    // The node of the tree (a character's model tree) with the bone's id,
    // found as in a solid; none for an unassigned id.
    CPlugTree* Bind(CPlugTree* tree);
    // Turns the node towards the target (a location in the world).
    void Aim(const GmIso4& target);
    // The rest location and frame from the node of the solid with the id.
    void CaptureRest(CPlugSolid* solid);

    CPlugTree* GetNode() const { return m_Node; }
    MwId GetId() const { return m_Id; }
    void SetId(MwId id) { m_Id = id; }
    bool IsActive() const { return m_IsActive != 0; }
    void SetActive(bool active) { m_IsActive = active ? 1u : 0u; }

    GmIso4 m_RestLocation;
    GmIso4 m_RestFrame;
    f32 m_MaxAlpha;
    f32 m_MinAlpha;
    f32 m_MaxBeta;
    f32 m_MinBeta;

private:
    void SetNode(CPlugTree* node);

    MwId m_Id;
    u32 m_IsActive = 1;
    CPlugTree* m_Node = nullptr; // dependency link
    CFastString m_IdText;        // the text Id answers
};
