/*
 * Implements the player list: it registers the Players member, forwards each motion operation to
 * the listed entries, adds, names, finds and removes players, and writes or reads them as one
 * chunk. Entries hold counted references: each is stored through MwStoreRef and given back through
 * CMwNodRef::Adopt, so RemoveAt and ReleaseAll drop a reference whenever they take an entry out of
 * m_Players. Reading builds the whole new list before the old one is released.
 */
#include "anim/Motions.h"

#include "anim/FuncKeysArchive.h"
#include "anim/MotionPlayer.h"
#include "anim/MotionTrack.h"
#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotions, CMotion)

struct CMotions::SMwMembers
{
    using C = CMotions;
    // Players is an exact array of CMotion references, readable and open to adding and removing,
    // and its virtual adds and removes reach VirtualAdd and VirtualSub below.
    static inline CMwMemberInfoContainer Players = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_ExactArray), MemberPlayers, "Players", MW_FIELD(C, m_Players),
        "Players", MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Player", &CMotion::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Players};
};
MW_REGISTER_MEMBERS(CMotions, CMotions::SMwMembers::Table)

namespace
{
// The cast is made only after IsKindOf confirms the class; a null motion or any other motion gives
// null.
CMotionPlayer* AsPlayer(CMotion* motion)
{
    return motion && motion->IsKindOf(CMotionPlayer::ClassId) ? static_cast<CMotionPlayer*>(motion) : nullptr;
}
} // namespace

CMotions::~CMotions()
{
    // Drops the list's reference to each player.
    ReleaseAll();
}

// ---------------------------------------------------------------------------
// Forwarding (an entry that a player's operation empties or removes is
// skipped: the count and the entry are read again at every step)

void CMotions::Play()
{
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotion* motion = m_Players[i])
            motion->Play();
}

void CMotions::Pause()
{
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotion* motion = m_Players[i])
            motion->Pause();
}

void CMotions::Stop()
{
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotion* motion = m_Players[i])
            motion->Stop();
}

bool CMotions::IsPlaying() const
{
    for (const CMotion* motion : m_Players)
        if (motion && motion->IsPlaying())
            return true;
    return false;
}

bool CMotions::IsPaused() const
{
    // Null entries are passed over, so a list whose entries are all null counts as paused, and as
    // stopped below.
    for (const CMotion* motion : m_Players)
        if (motion && !motion->IsPaused())
            return false;
    return true;
}

bool CMotions::IsStopped() const
{
    for (const CMotion* motion : m_Players)
        if (motion && !motion->IsStopped())
            return false;
    return true;
}

void CMotions::SetOwner(CMwNod* owner)
{
    // The list's own owner is set first, so GetOwner already answers the new owner when AddMotion
    // later hands it to a player.
    CMotion::SetOwner(owner);
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotion* motion = m_Players[i])
            motion->SetOwner(owner);
}

void CMotions::CollectSkels(CFastBuffer<CMwNod*>& skels)
{
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotion* motion = m_Players[i])
            motion->CollectSkels(skels);
}

bool CMotions::MovesOwner() const
{
    for (const CMotion* motion : m_Players)
        if (motion && motion->MovesOwner())
            return true;
    return false;
}

void CMotions::Reinstall()
{
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotion* motion = m_Players[i])
            motion->Reinstall();
}

bool CMotions::HasPitchinTrack() const
{
    // Only entries that are CMotionPlayer are asked; any other motion never makes this true.
    for (CMotion* motion : m_Players)
        if (const CMotionPlayer* player = AsPlayer(motion); player && player->HasPitchinTrack())
            return true;
    return false;
}

void CMotions::ForwardToPlayers(void* first, void* second)
{
    // The two arguments go unchanged to each player; entries that are not players are skipped.
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (CMotionPlayer* player = AsPlayer(m_Players[i]))
            player->ForwardToTracks(first, second);
}

// ---------------------------------------------------------------------------
// The list

s32 CMotions::AddMotion(CMwNod* motion)
{
    // The local reference keeps a wrapper made here alive until the list stores its own reference,
    // and it is dropped on return.
    CMwNodRef<CMotionPlayer> player;
    if (motion && motion->IsKindOf(CMotionPlayer::ClassId))
    {
        player = static_cast<CMotionPlayer*>(motion);
        // A player gets the owner even when it turns out to be listed already, because the
        // duplicate check comes later.
        player->SetOwner(GetOwner());
    }
    else if (motion && motion->IsKindOf(CMotionTrack::ClassId))
        player = CMotionPlayer::CreateForObject(GetOwner(), motion);
    // Null, a node that is neither a player nor a track, or a failed wrap gives -1.
    if (!player)
        return -1;
    const u32 count = m_Players.GetCount();
    // Entries are compared by pointer; a listed player answers its first index and is neither
    // renamed nor referenced again.
    for (u32 i = 0; i < count; ++i)
        if (m_Players[i] == player.Get())
            return static_cast<s32>(i);
    // Naming comes before the append, so the player is never compared with itself. If it were
    // listed, its own Id would match it on every pass.
    NamePlayer(*player);
    m_Players.SetCount(count + 1);
    // The new slot is cleared before MwStoreRef stores the counted reference into it.
    m_Players[count] = nullptr;
    MwStoreRef(m_Players[count], static_cast<CMotion*>(player.Get()));
    return static_cast<s32>(count);
}

void CMotions::NamePlayer(CMotionPlayer& player) const
{
    // Example: the list holds "Run" and "Run_ 1" and the new player is "Run". The first pass
    // matches "Run", so n is 1 and the Id becomes "Run_ 1". The same pass then matches "Run_ 1",
    // so n is 2 and the Id becomes "Run_ 2". The second pass matches nothing and ends.
    MwId* id = player.GetMwIdPtr();
    if (id->IsUnassigned())
        *id = MwId::CreateFromName("NewMotion");
    const CFastString base = id->GetName();
    s32 n = 0;
    // Each listed player matches one name at most, so the passes end.
    for (bool matched = true; matched;)
    {
        matched = false;
        for (CMotion* motion : m_Players)
        {
            const MwId* listed = motion ? motion->GetMwIdPtr() : nullptr;
            if (!listed || *listed != *id)
                continue;
            ++n;
            CFastString name;
            // Each new name is built from the first name, not from the last one, and n only grows.
            // "%2d" pads n to two places, so 1 gives " 1" and 12 gives "12".
            name.Format("%s_%2d", base.GetText(), n);
            *id = MwId::CreateFromName(name.GetText());
            matched = true;
        }
    }
}

void CMotions::RemoveMotion(CMwNod* motion)
{
    if (!motion)
        return;
    // Only the first entry with this pointer is removed.
    for (u32 i = 0; i < m_Players.GetCount(); ++i)
        if (m_Players[i] == motion)
        {
            RemoveAt(i);
            return;
        }
}

CMotionPlayer* CMotions::FindMotion(const MwId& id) const
{
    // The first entry with the Id decides the answer: if that entry is not a player, the answer is
    // null even when a later player has the same Id.
    for (CMotion* motion : m_Players)
    {
        const MwId* own = motion ? motion->GetMwIdPtr() : nullptr;
        if (own && *own == id)
            return AsPlayer(motion);
    }
    return nullptr;
}

void CMotions::RemoveAt(u32 index)
{
    // Adopt takes over the list's reference without adding one. The local releases it when the
    // function returns, after the entry has left the array.
    const CMwNodRef<CMotion> motion = CMwNodRef<CMotion>::Adopt(m_Players[index]);
    m_Players.RemoveRange(index, 1);
}

void CMotions::ReleaseAll()
{
    // The array is emptied before any player goes.
    CExactArray<CMotion*> players;
    const u32 count = m_Players.GetCount();
    players.SetCount(count);
    for (u32 i = 0; i < count; ++i)
        players[i] = m_Players[i];
    m_Players.Clear();
    for (CMotion* motion : players)
        CMwNodRef<CMotion>::Adopt(motion).Reset();
}

// ---------------------------------------------------------------------------
// Archive

u32 CMotions::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Every other chunk goes to the motion's handling.
    if (chunkId != ChunkPlayers)
        return CMotion::ArchiveChunk(ar, chunkId);
    if (!ar.IsWriting())
    {
        ReadPlayers(ar);
        return 0;
    }
    // The count and one reference per entry are written, null entries included; the reading side
    // drops null entries.
    u32 count = m_Players.GetCount();
    ar.ArchiveNat32(&count);
    for (CMotion* motion : m_Players)
    {
        CMwNod* nod = motion;
        ar.ArchiveNodRef(nod);
    }
    return 0;
}

void CMotions::ReadPlayers(CClassicArchive& ar)
{
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Motion players");
    // The references are taken once all are read: a failed read holds
    // nothing of what it read (the archive lets go of its nodes).
    CExactArray<CMotion*> read;
    read.SetCount(count);
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        // A reference that is null or not of class CMotionPlayer comes back null and is not kept.
        // For example, three references with a null one in the middle give a list of two players,
        // in order.
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CMotionPlayer::ClassId);
        if (nod)
            read[kept++] = static_cast<CMotionPlayer*>(nod);
    }
    // The old players are released only after every reference has been read.
    ReleaseAll();
    m_Players.SetCount(kept);
    for (u32 i = 0; i < kept; ++i)
    {
        m_Players[i] = nullptr;
        // Each kept player gets the list's counted reference here.
        MwStoreRef(m_Players[i], read[i]);
    }
}

// ---------------------------------------------------------------------------
// Members

u32 CMotions::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Only the Players member is handled here; any other member goes to the motion's handling.
    if (!member || member->m_MemberId != MemberPlayers)
        return CMotion::VirtualAdd(path, value);
    // The Players step is popped first; whatever follows it decides between passing on to a player
    // and changing the list.
    path->Pop(nullptr);
    if (path->HasCurrent())
    {
        u32 index = 0;
        // A longer path needs an index to an existing non-null entry, and the rest of the path
        // goes to that player's ParamAdd.
        if (path->PopIndex(&index) != MwParam_Ok || index >= m_Players.GetCount() || !m_Players[index])
            return MwParam_NullOrRange;
        return m_Players[index]->ParamAdd(path, value);
    }
    // The value is the node pointer itself.
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (!nod)
    {
        // A null value appends an empty entry, which forwarding skips.
        const u32 count = m_Players.GetCount();
        m_Players.SetCount(count + 1);
        m_Players[count] = nullptr;
        return MwParam_Ok;
    }
    // The index that AddMotion answers is folded into Ok, so adding a player that is already
    // listed also answers Ok.
    return AddMotion(nod) < 0 ? u32{MwParam_NullOrRange} : u32{MwParam_Ok};
}

u32 CMotions::VirtualSub(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != MemberPlayers)
        return CMotion::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // The index comes from MwPopElementIndex; if that fails, or the index is past the count, the
    // answer is NullOrRange.
    if (!MwPopElementIndex(path, value, index))
        return MwParam_NullOrRange;
    if (index >= m_Players.GetCount())
        return MwParam_NullOrRange;
    if (path->HasCurrent())
        return m_Players[index] ? m_Players[index]->ParamSub(path, value) : u32{MwParam_NullOrRange};
    // An empty entry is removed like any other, and the entries after it move down one place.
    RemoveAt(index);
    return MwParam_Ok;
}
