/*
 * Abstract base of keyed functions: it holds the key times m_Xs in rising order, and an
 * identifier. FindKeyPair finds the two keys around a time t, clamping at both ends, and GetFactor
 * turns that pair into a 0..1 position between them. InsertKeyTime keeps the times in order and
 * replaces a key within KeyEps of the new time. The per-key duration, name and node hooks answer
 * nothing here.
 */
#include "anim/FuncKeys.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"

#include <cmath>

MW_REGISTER_ABSTRACT(CFuncKeys, CFunc)

struct CFuncKeys::SMwMembers
{
    using C = CFuncKeys;
    static inline CMwMemberInfoContainer Xs = MwMemberContainer(
        MwContainerCode(EMwType_Real, EMwForm_ExactArray), MemberXs, "Xs", MW_FIELD(C, m_Xs), "Xs",
        MwAccess_Read | MwAccess_VirtualSet, MwToolFlags_Default, MwAccess_Rights, "X");
    static inline CMwMemberInfoAction Reset =
        MwMemberAction(MemberReset, "Reset", MW_ACTION(C, RemoveAllKeys), "Reset", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Xs, &Reset};
};
MW_REGISTER_MEMBERS(CFuncKeys, CFuncKeys::SMwMembers::Table)

u32 CFuncKeys::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != MemberXs)
        return CFunc::VirtualSet(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // A path with no index names the whole array, which is not assigned; the answer is still Ok.
    if (path->PopIndex(&index) != MwParam_Ok)
        return MwParam_Ok; // the whole array is not assigned
    if (!value || index >= m_Xs.GetCount())
        return MwParam_NullOrRange;
    m_Xs[index] = *static_cast<const f32*>(value);
    return MwParam_Ok;
}

u32 CFuncKeys::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The old name and old range chunks are read into locals and thrown away.
    case ChunkOldName:
    {
        CFastString discarded;
        ar.ArchiveString(&discarded);
        return 0;
    }
    case ChunkTimes:
        FuncArchiveRawArray(ar, m_Xs, "Key times");
        return 0;
    case ChunkOldRange:
    {
        f32 discarded[2] = {};
        ar.ArchiveReal(discarded, 2);
        return 0;
    }
    case ChunkId:
        m_Id.Archive(ar);
        return 0;
    default:
        return CFunc::ArchiveChunk(ar, chunkId);
    }
}

bool CFuncKeys::HasKeyDurations() const
{
    return false;
}

f32 CFuncKeys::GetKeyDuration(u32) const
{
    return 0.0f;
}

void CFuncKeys::SetKeyDuration(u32, f32) {}

bool CFuncKeys::GetKeyName(u32, CFastString&) const
{
    return false;
}

void CFuncKeys::RemoveAllKeys()
{
    m_Xs.Clear();
}

void CFuncKeys::RemoveKey(u32 key)
{
    FuncArrayRemove(m_Xs, key);
}

CMwNod* CFuncKeys::GetKeyNod(u32) const
{
    return nullptr;
}

void CFuncKeys::FindKey(f32 t, u32& index) const
{
    u32 upper = 0;
    FindKeyPair(t, index, upper);
}

void CFuncKeys::FindKeyPair(f32 t, u32& lower, u32& upper) const
{
    const u32 n = m_Xs.GetCount();
    if (n == 0)
    {
        lower = upper = NoKey;
        return;
    }
    const f32* x = m_Xs.GetData();
    // A single key, or a t before the first key by more than KeyEps, gives key 0 for both ends.
    if (n == 1 || x[0] - KeyEps > t)
    {
        lower = upper = 0;
        return;
    }
    // A t after the last key gives the last key for both ends.
    if (x[n - 1] + KeyEps < t)
    {
        lower = upper = n - 1;
        return;
    }
    // The search starts at the caller's lower as a hint and walks forward, wrapping past the end.
    // Passing back the previous result finds the next pair in few steps when t moves forward.
    const u32 start = lower < n ? lower : 0;
    u32 b = start;
    for (u32 tried = 0; tried < n; ++tried)
    {
        const u32 c = b + 1 == n ? 0 : b + 1;
        if (x[b] - KeyEps <= t && t <= x[c] + KeyEps)
        {
            lower = b;
            upper = c;
            return;
        }
        b = c;
    }
    lower = start;
    upper = start + 1 == n ? 0 : start + 1;
}

bool CFuncKeys::GetFactor(f32 t, u32& lower, u32& upper, f32& factor) const
{
    FindKeyPair(t, lower, upper);
    if (lower == NoKey)
        return false;
    if (lower == upper)
    {
        factor = 0.0f;
        return true;
    }
    const f32 d = m_Xs[upper] - m_Xs[lower];
    // Example: keys at 1.0 and 3.0 with t 1.5 give (1.5 - 1.0) / 2.0 = 0.25. Two keys within
    // KeyEps of each other give 0 rather than dividing by nearly zero.
    factor = std::fabs(d) < KeyEps ? 0.0f : (t - m_Xs[lower]) / d;
    return true;
}

u32 CFuncKeys::InsertKeyTime(f32 t)
{
    const u32 n = m_Xs.GetCount();
    u32 index = 0;
    if (n == 0 || t < m_Xs[0])
        index = 0;
    else if (t > m_Xs[n - 1])
        index = n;
    else
    {
        // The first interval holding t; with one key (t equal to it) key 0.
        u32 i = 0;
        while (i + 1 < n && !(m_Xs[i] <= t && t <= m_Xs[i + 1]))
            ++i;
        // Example: with keys 0, 1 and 2, a t of 1.0 stops at i = 0; it is not near key 0 but is
        // near key 1, so key 1 is removed and t takes its place at index 1.
        if (t - m_Xs[i] < KeyEps)
        {
            RemoveKey(i);
            index = i;
        }
        else if (i + 1 < n && m_Xs[i + 1] - t < KeyEps)
        {
            RemoveKey(i + 1);
            index = i + 1;
        }
        else
            index = i + 1;
    }
    FuncArrayInsert(m_Xs, index, t);
    return index;
}
