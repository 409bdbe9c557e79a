/*
 * Implements CFuncKeysSkel: one array of bone transforms per key, blended through the held
 * skeleton, with archiving of the skeleton reference and of the pose table. The skeleton chunk has
 * to be read before the poses chunk, because each pose read is sized by the bone count of the
 * skeleton held at that moment. Without a skeleton, only a pose count of zero is written, and a
 * nonzero count fails to read.
 */
#include "anim/FuncKeysSkel.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CFuncKeysSkel, CFuncKeys)

void CFuncKeysSkel::SetSkel(CFuncSkel* skel)
{
    m_Skel = skel;
}

void CFuncKeysSkel::RemoveAllKeys()
{
    CFuncKeys::RemoveAllKeys();
    // The base clears the times; the poses are cleared here so that no pose outlives its key.
    m_Poses.Clear();
}

bool CFuncKeysSkel::GetValues(f32 t, CFuncSkelValues& out, u32 index) const
{
    // out must have room for every bone, since the skeleton blends into its values.
    if (GetKeyCount() == 0 || !m_Skel || out.GetCount() < m_Skel->GetBoneCount())
        return false;
    // The search starts at the caller's index; lower is a local, so the index found is not handed
    // back.
    u32 lower = index;
    u32 upper = 0;
    f32 f = 0.0f;
    if (!GetFactor(t, lower, upper, f))
        return false;
    const CExactArray<TransQuat>* first = GetPose(lower);
    const CExactArray<TransQuat>* second = GetPose(upper);
    // There can be fewer poses than keys, so a key index may have no pose.
    if (!first || !second)
        return false;
    m_Skel->BlendValues(*first, *second, out.GetValues(), f);
    return true;
}

u32 CFuncKeysSkel::AddKey(f32 t, const CExactArray<TransQuat>& pose)
{
    const u32 index = InsertKeyTime(t);
    // A key without a pose before it (times read without poses) gets an
    // empty one, so that the pose lands at its key's index.
    if (m_Poses.GetCount() < index)
        m_Poses.SetCount(index);
    // The pose is placed at the index the time received.
    FuncArrayInsert(m_Poses, index, pose);
    return index;
}

void CFuncKeysSkel::Transform(const GmIso4& m)
{
    for (u32 k = 0; k < m_Poses.GetCount(); ++k)
        for (u32 i = 0; i < m_Poses[k].GetCount(); ++i)
        {
            GmVec3 p;
            // The point is transformed into a temporary and then stored, so the source and the
            // destination are never the same object.
            p.SetTransformed(m_Poses[k][i].m_Trans, m);
            m_Poses[k][i].m_Trans = p;
        }
}

u32 CFuncKeysSkel::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ChunkSkel)
    {
        // The reference passes through a raw pointer that the archive fills on read; the class id
        // limits it to skeletons.
        CMwNod* nod = m_Skel.Get();
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncSkel::ClassId);
        if (!ar.IsWriting())
            SetSkel(static_cast<CFuncSkel*>(nod));
        return 0;
    }
    if (chunkId != ChunkPoses)
        return CFuncKeys::ArchiveChunk(ar, chunkId);

    // Every pose is written and read with exactly this many transforms.
    const u32 bones = m_Skel ? m_Skel->GetBoneCount() : 0;
    if (ar.IsWriting())
    {
        // Without a skeleton no pose size is known to a reader: none written.
        u32 count = m_Skel ? m_Poses.GetCount() : 0;
        ar.WriteNat32(&count);
        for (u32 k = 0; k < count; ++k)
            for (u32 i = 0; i < bones; ++i)
            {
                TransQuat value;
                // A shorter pose is padded with identity rotations and zero translations, so that
                // the reader always gets full poses.
                if (i < m_Poses[k].GetCount())
                    value = m_Poses[k][i];
                else
                {
                    value.m_Quat.SetIdentity();
                    value.m_Trans = GmVec3{0.0f, 0.0f, 0.0f};
                }
                ar.WriteData(&value, sizeof(TransQuat));
            }
        return 0;
    }

    u32 count = 0;
    ar.ReadNat32(&count);
    if (count != 0 && !m_Skel)
        FuncThrowRead("Skeleton keys", "poses without a skeleton:", count);
    // Computed in 64 bits so that count times bones times the transform size cannot wrap around
    // before it is compared with the bytes left.
    const u64 bytes = static_cast<u64>(count) * sizeof(TransQuat) * bones;
    const u64 remaining = FuncRemainingBytes(ar);
    // Poses of no bone take no byte: their count is bounded by the keys'.
    if (bytes > remaining || (bones == 0 && count > GetKeyCount() && count > remaining))
        FuncThrowRead("Skeleton keys", "pose count beyond the stream:", count);
    // Built in a local and assigned to m_Poses only once every pose has been read.
    CExactArray<CExactArray<TransQuat>> poses;
    poses.SetCount(count);
    for (u32 k = 0; k < count; ++k)
    {
        poses[k].SetCount(bones);
        // With no bones each pose is empty and nothing is read.
        if (bones != 0)
            ar.ReadData(poses[k].GetData(), bones * static_cast<u32>(sizeof(TransQuat)));
    }
    m_Poses = poses;
    return 0;
}
