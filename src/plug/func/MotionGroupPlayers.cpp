/*
 * Implements a group of motion players of which at most one is current, held as m_CurrentIndex (-1
 * for none). PlayIndex switches players: when the default transition duration is above 0, the old
 * one fades out and the new one fades in over it; at 0 they stop and start at once. The group's
 * owner is pushed to players by SetOwner, AddPlayer, slot writes and loading. Synchronise matches
 * the list against a CFuncGroup by id and creates players for new ids. The Players and Play member
 * handlers route play requests through PlayIndex.
 */
#include "plug/func/MotionGroupPlayers.h"

#include "anim/FuncGroup.h"
#include "anim/FuncNodList.h"
#include "anim/MotionPlayer.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"

MW_REGISTER_CLASS(CMotionGroupPlayers, CMotion)

namespace
{
// The list has no direct write; set, add and sub go through the virtual handlers.
constexpr u32 ListByHandler = MwAccess_Read | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub;
// The Play procedure's signature: one input argument, a CMotionPlayer.
const u32 s_PlayArgTypes[] = {CMotionPlayer::ClassId};
const char* const s_PlayArgNames[] = {"Player"};
const u8 s_PlayArgDirections[] = {MwArg_In};
} // namespace

struct CMotionGroupPlayers::SMwMembers
{
    using C = CMotionGroupPlayers;
    static inline CMwMemberInfoContainer Players =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberPlayers, "Players",
                          MW_FIELD(C, m_Players), "Players", ListByHandler, MwToolFlags_Default,
                          MwAccess_Read, "Player", &CMotionPlayer::s_MwClassInfo);
    static inline CMwMemberInfo TransitionDuration = MwMemberValue(
        EMwType_Natural, MemberTransitionDuration, "TransitionDuration",
        MW_FIELD(C, m_DefaultTransitionDuration), "TransitionDuration(ms)", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoProc Play = MwMemberProc(
        MemberPlay, "Play", MW_VIRTUAL_HANDLER_PROC, "Play motion", MwAccess_Write | MwAccess_VirtualSet,
        MwToolFlags_Default, s_PlayArgTypes, s_PlayArgNames, s_PlayArgDirections);
    static inline CMwMemberInfo* const Table[] = {&Players, &TransitionDuration, &Play};
};
MW_REGISTER_MEMBERS(CMotionGroupPlayers, CMotionGroupPlayers::SMwMembers::Table)

CMotionGroupPlayers::~CMotionGroupPlayers()
{
    // Releases the count each slot holds on its player.
    FuncReleaseAll(m_Players);
}

void CMotionGroupPlayers::SetOwner(CMwNod* owner)
{
    CMotion::SetOwner(owner);
    // Empty slots are skipped.
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotionPlayer* player = m_Players[i])
            player->SetOwner(owner);
}

void CMotionGroupPlayers::PlayIndex(s32 index)
{
    const s32 count = static_cast<s32>(m_Players.GetCount());
    // An out-of-range index means none plays; e.g. 5 with three players becomes -1.
    if (index < -1 || index >= count)
        index = -1;
    // Playing the current index again does nothing, so a running player is not restarted.
    if (index == m_CurrentIndex)
        return;
    const u32 fade = m_DefaultTransitionDuration;
    // With a fade the old player pauses and then fades out over the duration; without one it stops
    // at once.
    if (m_CurrentIndex >= 0 && m_CurrentIndex < count)
        if (CMotionPlayer* old = m_Players[static_cast<u32>(m_CurrentIndex)])
        {
            if (fade > 0)
            {
                old->Pause();
                old->StopFadeOut(fade);
            }
            else
                old->Stop();
        }
    // The index is stored before the empty-slot check below, so an empty slot still becomes
    // current while nothing plays.
    m_CurrentIndex = index;
    CMotionPlayer* player = index >= 0 ? m_Players[static_cast<u32>(index)] : nullptr;
    if (!player)
        return;
    if (fade > 0)
        player->PlayFadeIn(fade);
    else
        player->Play();
}

void CMotionGroupPlayers::PlayById(MwId id)
{
    // An id not in the list gives -1, which stops the current player.
    PlayIndex(FindPlayer(id));
}

MwId CMotionGroupPlayers::GetCurrentId() const
{
    const CMotionPlayer* player = m_CurrentIndex >= 0 ? GetPlayer(static_cast<u32>(m_CurrentIndex)) : nullptr;
    // Answers the default id when nothing is current or the current slot is empty.
    return player ? *const_cast<CMotionPlayer*>(player)->GetMwIdPtr() : MwId();
}

s32 CMotionGroupPlayers::FindPlayer(MwId id) const
{
    // The first match wins when ids repeat; empty slots are skipped.
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (m_Players[i] && *m_Players[i]->GetMwIdPtr() == id)
            return static_cast<s32>(i);
    return -1;
}

s32 CMotionGroupPlayers::AddPlayer(CMotionPlayer* player)
{
    if (!player)
        return -1;
    // Without an owner, the player's own owner is left as it is.
    if (GetOwner())
        player->SetOwner(GetOwner());
    FuncAppendCounted(m_Players, player);
    return static_cast<s32>(m_Players.GetCount() - 1);
}

void CMotionGroupPlayers::Synchronise(const CFuncGroup& group)
{
    // Marks the group as kept and clears each player's mark; players matched by id below get the
    // mark back, so afterwards a player with mark 0 has no element in the group.
    m_KeptMark = 1;
    for (CMotionPlayer* player : m_Players)
        if (player)
            player->SetKeptMark(0);
    for (u32 i = 0; i < group.GetElemCount(); ++i)
    {
        const CFuncGroupElem* elem = group.GetElem(i);
        if (!elem)
            continue;
        const s32 found = FindPlayer(elem->GetId());
        if (found >= 0)
        {
            m_Players[static_cast<u32>(found)]->SetKeptMark(1);
            continue;
        }
        // The new player gets the element's id and the kept mark before it is appended.
        CMwNodRef<CMotionPlayer> player = new CMotionPlayer;
        player->SetKeptMark(1);
        *player->GetMwIdPtr() = elem->GetId();
        AddPlayer(player.Get());
    }
}

// ---------------------------------------------------------------------------
// Archive

u32 CMotionGroupPlayers::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkPlayersOld && chunkId != ChunkPlayers)
        return CMotion::ArchiveChunk(ar, chunkId);
    u32 word = 10;
    ar.ArchiveNat32(&word);
    // Field order: the word, the counted list, the id, then, in the newer chunk only, the default
    // transition duration.
    FuncArchiveCountedList(ar, m_Players, "Group players");
    m_Id.Archive(ar);
    if (chunkId == ChunkPlayers)
        ar.ArchiveNat32(&m_DefaultTransitionDuration);
    // After a read no player is current, and the owner is pushed to the loaded players.
    if (!ar.IsWriting())
    {
        // A new list: none of it plays yet.
        m_CurrentIndex = -1;
        if (GetOwner())
            SetOwner(GetOwner());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Members

u32 CMotionGroupPlayers::SetPlayersMember(CMwMemberPath* path, const void* value)
{
    // Pops the Players step, then the slot index.
    path->Pop(nullptr);
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok)
        return MwParam_NotFound;
    // Only existing slots can be written; the list grows through VirtualAdd.
    if (index >= m_Players.GetCount())
        return MwParam_NullOrRange;
    // The path ends at the slot, so the value replaces its player: a nod that is not a player is
    // refused, and null empties the slot.
    if (!path->HasCurrent())
    {
        // The slot counts its player: the new one is counted, the old one
        // released.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CMotionPlayer::ClassId))
            return MwParam_NotFound;
        auto* player = static_cast<CMotionPlayer*>(nod);
        if (player && GetOwner())
            player->SetOwner(GetOwner());
        MwStoreRef(m_Players[index], player);
        return MwParam_Ok;
    }
    const u32 action = MwCurrentMemberId(path);
    // Play on a slot goes through PlayIndex, so the player current before it fades out or stops.
    if (action == CMotionPlayer::MemberPlay)
    {
        path->Pop(nullptr);
        PlayIndex(static_cast<s32>(index));
        return MwParam_Ok;
    }
    // Pausing or stopping the current slot clears the current index, so a later PlayIndex of that
    // slot starts it again instead of returning early.
    if ((action == CMotionPlayer::MemberPause || action == CMotionPlayer::MemberStop) &&
        m_CurrentIndex == static_cast<s32>(index))
        m_CurrentIndex = -1;
    CMwNod* held = m_Players[index];
    // Any other action goes to the slot's player itself.
    return ForwardParamSet(&held, path, value);
}

u32 CMotionGroupPlayers::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberPlayers:
        return SetPlayersMember(path, value);
    case MemberPlay:
    {
        path->Pop(nullptr);
        s32 cache = -1;
        // The argument is a nod pointer; a null argument or one that is not a player is ignored
        // and still answers Ok.
        auto* arg = static_cast<CMwNod**>(path->GetProcArg(0, MwPathKind_ArgNod, cache));
        if (arg && *arg && (*arg)->IsKindOf(CMotionPlayer::ClassId))
            PlayById(*(*arg)->GetMwIdPtr());
        return MwParam_Ok;
    }
    default:
        return CMotion::VirtualSet(path, value);
    }
}

u32 CMotionGroupPlayers::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberPlayers)
        return FuncIntoCountedList(m_Players, path,
                                   [&](CMwNod& player) { return player.ParamAdd(path, value); });
    return CMotion::VirtualAdd(path, value);
}

u32 CMotionGroupPlayers::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == MemberPlayers)
        return FuncIntoCountedList(m_Players, path,
                                   [&](CMwNod& player) { return player.ParamSub(path, value); });
    return CMotion::VirtualSub(path, value);
}
