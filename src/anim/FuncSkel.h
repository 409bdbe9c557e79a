// CFuncSkel: a skeleton, the ordered list of the bone identifiers whose
// index is the bone index of every pose made for it (CFuncSkelValues,
// CFuncKeysSkel). A function-module class that is not a CFunc.
//
// Chunks: the current one holds the bone count and the ids; the two older
// ones also held per-bone data and a list of names, read and dropped.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmQuat.h"

class CFuncSkel : public CMwNod
{
    MW_DECLARE_CLASS(CFuncSkel, 0x05005000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberBonesCount = ClassId;
    static constexpr u32 ChunkOldest = ClassId;
    static constexpr u32 ChunkOld = ClassId + 1;
    static constexpr u32 ChunkBones = ClassId + 2;

    CFuncSkel() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // BonesCount answers the bone count.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // BonesCount takes only the count it has: the ids make the count.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    u32 GetBoneCount() const { return m_BoneIds.GetCount(); }
    MwId GetBoneId(u32 bone) const { return bone < m_BoneIds.GetCount() ? m_BoneIds[bone] : MwId(); }
    CExactArray<MwId>& GetBoneIds() { return m_BoneIds; }
    const CExactArray<MwId>& GetBoneIds() const { return m_BoneIds; }
    // The index of the first bone with the id; -1 when there is none.
    s32 FindBone(MwId id) const;

    // out[i] = the blend of first[i] and second[i] at f (rotation by slerp,
    // translation linear) for each bone the three arrays all hold; out may
    // be one of the inputs. The number of bones blended.
    u32 BlendValues(const CExactArray<TransQuat>& first, const CExactArray<TransQuat>& second,
                    CExactArray<TransQuat>& out, f32 f) const;
    // The same on raw arrays of count values each.
    u32 BlendValues(const TransQuat* first, const TransQuat* second, TransQuat* out, u32 count, f32 f) const;

private:
    // The bones of the two older chunks: id, then per-bone words dropped.
    void ReadOldBones(CClassicArchive& ar);

    CExactArray<MwId> m_BoneIds;
};
