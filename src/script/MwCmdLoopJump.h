// CMwCmdLoopJump: what Break and Continue share (not a registered class):
// the loop they name, a While or a For, held by a dependency link (never
// counted) and cleared when the loop goes. A jump whose loop is gone does
// nothing.
#pragma once

#include "script/MwCmdInst.h"

class CMwCmdLoop;

class CMwCmdLoopJump : public CMwCmdInst
{
public:
    CMwCmdLoopJump() = default;
    ~CMwCmdLoopJump() override;

    // Moves the link from the old loop to the new one (null: none).
    void SetLoop(CMwCmdLoop* loop);
    CMwCmdLoop* GetLoop() const { return m_Loop; }

    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

protected:
    // The loop as a node reference; one read that is not a While or a For
    // fails the read.
    void ArchiveLoop(CClassicArchive& ar, u32 chunkId);

    CMwCmdLoop* m_Loop = nullptr; // linked
};
