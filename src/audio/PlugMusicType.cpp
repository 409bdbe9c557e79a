/*
 * Describes the abstract music resource to the reflection layer and routes member-path writes. A
 * volume write stores the value and notifies through SetVolume. Set, add and sub on NativeMusic
 * are forwarded into the playing object when the path goes on past it. Members it doesn't handle,
 * and chunk ids other than its own, go to CPlugAudio.
 */
#include "audio/PlugMusicType.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

MW_REGISTER_ABSTRACT(CPlugMusicType, CPlugAudio)

struct CPlugMusicType::SMwMembers
{
    using C = CPlugMusicType;
    static inline CMwMemberInfoClass NativeMusic =
        MwMemberClass(Member_NativeMusic, "NativeMusic", MW_FIELD(C, m_NativeMusic), "Native Music",
                      MwAccess_Read | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    // The -9600..0 bounds belong to the member description; SetVolume itself stores any value it
    // is given.
    static inline CMwMemberInfoIntegerRange Volume = MwMemberIntegerRange(
        Member_Volume, "Volume", MW_FIELD(C, m_Volume), "Volume",
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default, -9600, 0);

    static inline CMwMemberInfo* const Table[] = {&NativeMusic, &Volume};
};
MW_REGISTER_MEMBERS(CPlugMusicType, CPlugMusicType::SMwMembers::Table)

void CPlugMusicType::SetVolume(s32 hundredths)
{
    m_Volume = hundredths;
    NotifyListeners(Change_Volume, nullptr);
}

namespace
{
// Gives 0 for a null path or a path with no current member; no case matches 0, so such calls reach
// CPlugAudio.
u32 MusicTypeMemberId(CMwMemberPath* path)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    return member ? member->m_MemberId : 0;
}
} // namespace

u32 CPlugMusicType::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MusicTypeMemberId(path))
    {
    case Member_Volume:
        path->Pop(nullptr);
        // The volume has no sub-members, so a path element left after it, or a null value, is
        // refused.
        if (path->HasCurrent() || !value)
            return MwParam_NullOrRange;
        SetVolume(*static_cast<const s32*>(value));
        return MwParam_Ok;
    case Member_NativeMusic:
        // The playing object sets itself; a longer path goes on into it.
        path->Pop(nullptr);
        // NativeMusic itself can't be replaced through the path; the path must go on into an
        // object that exists.
        if (!path->HasCurrent() || !m_NativeMusic)
            return MwParam_NotFound;
        return m_NativeMusic->ParamSet(path, value);
    default:
        return CPlugAudio::VirtualSet(path, value);
    }
}

u32 CPlugMusicType::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MusicTypeMemberId(path) != Member_NativeMusic)
        return CPlugAudio::VirtualAdd(path, value);
    path->Pop(nullptr);
    if (!path->HasCurrent() || !m_NativeMusic)
        return MwParam_NotFound;
    return m_NativeMusic->ParamAdd(path, value);
}

u32 CPlugMusicType::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MusicTypeMemberId(path) != Member_NativeMusic)
        return CPlugAudio::VirtualSub(path, value);
    path->Pop(nullptr);
    if (!path->HasCurrent() || !m_NativeMusic)
        return MwParam_NotFound;
    return m_NativeMusic->ParamSub(path, value);
}

u32 CPlugMusicType::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugAudio::ArchiveChunk(ar, chunkId);
    ar.ArchiveInt32(&m_Volume);
    return 0;
}
