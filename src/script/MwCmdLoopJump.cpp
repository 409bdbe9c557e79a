// CMwCmdLoopJump: the link to the loop and its archive form.
#include "script/MwCmdLoopJump.h"

#include "script/MwCmdFor.h"
#include "script/MwCmdLoop.h"
#include "script/MwCmdWhile.h"
#include "script/MwScriptArchive.h"

CMwCmdLoopJump::~CMwCmdLoopJump()
{
    // Clearing the link removes this jump from the loop's dependants.
    SetLoop(nullptr);
}

void CMwCmdLoopJump::SetLoop(CMwCmdLoop* loop)
{
    // Setting the same loop again does nothing, so the dependant link is not removed and added
    // again.
    if (loop == m_Loop)
        return;
    if (m_Loop)
        m_Loop->DependantRemoveIfPresent(this);
    m_Loop = loop;
    if (loop)
        loop->DependantAdd(this);
}

void CMwCmdLoopJump::OnDependencyDestroyed(CMwNod* nod)
{
    // When the loop is destroyed, only the pointer is cleared. Other nodes go to the base handler.
    if (nod == m_Loop)
        m_Loop = nullptr;
    else
        CMwCmdInst::OnDependencyDestroyed(nod);
}

void CMwCmdLoopJump::OnDependencyReleased(CMwNod* nod)
{
    if (nod != m_Loop)
    {
        CMwCmdInst::OnDependencyReleased(nod);
        return;
    }
    // On release, the pointer is cleared and this jump's dependant entry is removed from the
    // released loop.
    m_Loop = nullptr;
    nod->DependantRemoveAndCollect(this);
}

void CMwCmdLoopJump::ArchiveLoop(CClassicArchive& ar, u32 chunkId)
{
    // The link goes through a CMwNod* copy. When the archive replaces nothing, the current loop
    // stays as it is.
    CMwNod* nod = m_Loop;
    bool replaced = false;
    ScriptArchiveLinkNod(ar, nod, replaced, CMwCmdInst::ClassId, false, this, chunkId);
    if (!replaced)
        return;
    // A null read is accepted and leaves the jump without a loop; any other node must be a While
    // or a For.
    if (nod && !nod->IsKindOf(CMwCmdWhile::ClassId) && !nod->IsKindOf(CMwCmdFor::ClassId))
        ScriptReadFail(this, chunkId, "the loop is neither a While nor a For");
    SetLoop(static_cast<CMwCmdLoop*>(nod));
}
