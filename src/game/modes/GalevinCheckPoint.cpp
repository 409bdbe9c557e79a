/*
 * Registers the checkpoint class with one editable member, the next checkpoint, held as a tracked
 * dependency so the chain is cleared when a linked node goes away. Editor sets, archive reads and
 * the destructor all change the link through SetNextCheckPoint. When fired, the checkpoint runs
 * the generic trigger activation, then the Galevin checkpoint rule.
 */
#include "game/modes/GalevinCheckPoint.h"

#include "foundation/param/MwMemberSteps.h"
#include "game/GameMemberSet.h"
#include "game/GameStage.h"
#include "game/GameStageTriggers.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinChunkRead.h"

#include <utility>

MW_REGISTER_CLASS(CGalevinCheckPoint, CGameTriggerContact)

struct CGalevinCheckPoint::SMwMembers
{
    using C = CGalevinCheckPoint;
    static inline CMwMemberInfoClass NextCheckPoint =
        MwMemberClass(Member_NextCheckPoint, "NextCheckPoint", MW_FIELD(C, m_NextCheckPoint),
                      "Next Check Point", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet,
                      MwToolFlags_Default, &CGalevinCheckPoint::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&NextCheckPoint};
};
MW_REGISTER_MEMBERS(CGalevinCheckPoint, CGalevinCheckPoint::SMwMembers::Table)

CGalevinCheckPoint::CGalevinCheckPoint() = default;

CGalevinCheckPoint::~CGalevinCheckPoint()
{
    // Drops the dependency, so the next checkpoint no longer points back at this node.
    SetNextCheckPoint(nullptr);
}

void CGalevinCheckPoint::OnDependencyReleased(CMwNod* nod)
{
    // The next checkpoint is handled here alone: the link is cleared and this node unregistered
    // from it, and the base class is not called.
    if (nod != nullptr && nod == m_NextCheckPoint)
    {
        m_NextCheckPoint = nullptr;
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CGameTriggerContact::OnDependencyReleased(nod);
}

void CGalevinCheckPoint::OnDependencyDestroyed(CMwNod* nod)
{
    // Cleared before the base runs; unlike a release, the base is told as well.
    if (nod != nullptr && nod == m_NextCheckPoint)
        m_NextCheckPoint = nullptr;
    CGameTriggerContact::OnDependencyDestroyed(nod);
}

void CGalevinCheckPoint::SetNextCheckPoint(CGalevinCheckPoint* checkPoint)
{
    // Setting the same node again does nothing, so it is never added twice as a dependant.
    if (checkPoint == m_NextCheckPoint)
        return;
    if (checkPoint)
        checkPoint->DependantAdd(this);
    // The field is swapped before the old node is let go, so if that collects the old node, this
    // checkpoint no longer names it.
    CGalevinCheckPoint* old = std::exchange(m_NextCheckPoint, checkPoint);
    if (old)
        old->DependantRemoveAndCollect(this);
}

u32 CGalevinCheckPoint::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) == Member_NextCheckPoint)
        return GameSetNodMember<CGalevinCheckPoint>(
            path, value, m_NextCheckPoint, [this](CGalevinCheckPoint* next) { SetNextCheckPoint(next); });
    return CGameTriggerContact::VirtualSet(path, value);
}

u32 CGalevinCheckPoint::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameTriggerContact::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        // Copied to a local because the archive call takes a CMwNod pointer by reference.
        CMwNod* next = m_NextCheckPoint;
        ar.ArchiveUncountedNodRef(next);
        return 0;
    }
    // Uncounted: a chain that closes on itself names a checkpoint still being read.
    SetNextCheckPoint(GalevinReadNodOfClass<CGalevinCheckPoint>(ar, "NextCheckPoint", true));
    return 0;
}

void CGalevinCheckPoint::Activate()
{
    // The script may let go of this checkpoint: it stays for the rule.
    const CMwNodRef<CGalevinCheckPoint> keep(this);
    CGameTrigger::Activate();
    CGameStageTriggers* prop = GetStageProp();
    CGameStage* stage = prop ? prop->GetStage() : nullptr;
    CGameApp* game = stage ? stage->GetGame() : nullptr;
    // The rule runs only when the stage, its game and a Galevin application all exist.
    if (game && game->IsKindOf(CGalevin::ClassId))
        static_cast<CGalevin*>(game)->OnCheckPoint(this);
}
