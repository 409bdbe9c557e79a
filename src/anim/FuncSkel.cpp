/*
 * Holds a skeleton's ordered bone ids and blends per-bone poses. The newest chunk reads and writes
 * the bone count and the ids. The two older chunks are only read: they hold a dropped name list
 * and then bones whose extra words ReadOldBones skips. The BonesCount member has no field; the
 * virtual handlers answer it from the id array, and a set cannot change it. Blending clamps to the
 * shortest input and to the bone count, and copies each pair of inputs before writing, so out may
 * alias either input.
 */
#include "anim/FuncSkel.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_CLASS(CFuncSkel, CMwNod)

struct CFuncSkel::SMwMembers
{
    // There is no field behind BonesCount: VirtualGet and VirtualSet answer it from the id array.
    static inline CMwMemberInfo BonesCount =
        MwMemberValue(EMwType_Natural, MemberBonesCount, "BonesCount", MW_NO_FIELD, "BonesCount",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&BonesCount};
};
MW_REGISTER_MEMBERS(CFuncSkel, CFuncSkel::SMwMembers::Table)

namespace
{
// The least bytes of one element in the archive's form: a word in binary,
// a character in text.
u32 LeastBytes(const CClassicArchive& ar, u32 binaryBytes)
{
    // This is the per-element lower bound given to FuncCheckCount, so a count that the remaining
    // bytes could not hold fails before any array is sized.
    return ar.IsText() ? 1u : binaryBytes;
}
} // namespace

s32 CFuncSkel::FindBone(MwId id) const
{
    // This is a linear scan, so when ids repeat the lowest index wins.
    for (u32 i = 0; i < m_BoneIds.GetCount(); ++i)
        if (m_BoneIds[i] == id)
            return static_cast<s32>(i);
    return -1;
}

u32 CFuncSkel::BlendValues(const TransQuat* first, const TransQuat* second, TransQuat* out, u32 count,
                           f32 f) const
{
    // If any pointer is null, nothing is blended and 0 is answered.
    if (!first || !second || !out)
        return 0;
    // The count is capped at the bone count: asking for 5 values on a 3-bone skeleton blends 3.
    const u32 n = count < GetBoneCount() ? count : GetBoneCount();
    for (u32 i = 0; i < n; ++i)
    {
        // Copies first: out may be one of the inputs.
        const TransQuat a = first[i];
        const TransQuat b = second[i];
        // f is not clamped: 0 gives first, 1 gives second, and values outside [0, 1] extrapolate
        // the translation.
        out[i].m_Quat.Slerp(a.m_Quat, b.m_Quat, f);
        out[i].m_Trans = a.m_Trans * (1.0f - f) + b.m_Trans * f;
    }
    return n;
}

u32 CFuncSkel::BlendValues(const CExactArray<TransQuat>& first, const CExactArray<TransQuat>& second,
                           CExactArray<TransQuat>& out, f32 f) const
{
    // The smallest of the three counts is taken, and the raw overload caps it again at the bone
    // count. Arrays of 4, 6 and 5 on 3 bones blend 3.
    u32 n = first.GetCount();
    if (second.GetCount() < n)
        n = second.GetCount();
    if (out.GetCount() < n)
        n = out.GetCount();
    // Empty arrays answer 0 without touching their data.
    if (n == 0)
        return 0;
    return BlendValues(first.GetData(), second.GetData(), out.GetData(), n, f);
}

void CFuncSkel::ReadOldBones(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ReadNat32(&count);
    // Each bone: an id and a word count at least.
    FuncCheckCount(ar, count, LeastBytes(ar, 8), "Skeleton bones");
    CExactArray<MwId> ids;
    ids.SetCount(count);
    for (u32 i = 0; i < count; ++i)
    {
        ids[i].Archive(ar);
        u32 words = 0;
        ar.ReadNat32(&words);
        // Each per-bone word is checked at 4 bytes in either form.
        FuncCheckCount(ar, words, 4, "Skeleton bone data");
        // The words are drained through a 16-word buffer: 40 words are read as 16, 16 and 8.
        u32 skipped[16];
        while (words != 0)
        {
            const u32 part = words < 16 ? words : 16;
            ar.ReadData(skipped, part * 4);
            words -= part;
        }
    }
    // The ids are built in a local array and replace the skeleton's only once every bone has been
    // read.
    m_BoneIds = ids;
}

u32 CFuncSkel::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Both older chunks begin with a name list: a string in the oldest and an MwId in the older,
    // each followed by a word, all dropped. Then come the bones.
    case ChunkOldest:
    case ChunkOld:
    {
        u32 count = 0;
        ar.ReadNat32(&count);
        FuncCheckCount(ar, count, LeastBytes(ar, 8), "Skeleton names");
        for (u32 i = 0; i < count; ++i)
        {
            if (chunkId == ChunkOldest)
            {
                CFastString name;
                ar.ReadString(&name);
            }
            else
            {
                MwId id;
                id.Archive(ar);
            }
            u32 word = 0;
            ar.ReadNat32(&word);
        }
        ReadOldBones(ar);
        return 0;
    }
    case ChunkBones:
    {
        // On write this is the bone count; on read it takes the count from the archive.
        u32 count = m_BoneIds.GetCount();
        ar.ArchiveNat32(&count);
        if (ar.IsWriting())
        {
            for (u32 i = 0; i < count; ++i)
                m_BoneIds[i].Archive(ar);
            return 0;
        }
        FuncCheckCount(ar, count, LeastBytes(ar, 4), "Skeleton bones");
        CExactArray<MwId> ids;
        ids.SetCount(count);
        for (u32 i = 0; i < count; ++i)
            ids[i].Archive(ar);
        // The read ids replace the old ones only after the whole list is read.
        m_BoneIds = ids;
        return 0;
    }
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

u32 CFuncSkel::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != MemberBonesCount)
        return CMwNod::VirtualGet(path, out);
    return MwAnswerValue<u32>(path, out, GetBoneCount());
}

u32 CFuncSkel::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberBonesCount)
        return CMwNod::VirtualSet(path, value);
    u32 count = 0;
    // Only the current count is accepted, and it changes nothing; any other count, or a value that
    // cannot be taken, answers NullOrRange.
    if (!MwTakeValue(path, value, count) || count != GetBoneCount())
        return MwParam_NullOrRange;
    return MwParam_Ok;
}
