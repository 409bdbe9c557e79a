// CMwCmd: base of the commands that the frame scheduler runs.
//
// A command lives in at most one command buffer, the buffer of its scheme
// (CMwCmdBufferCore). Install puts it in; Uninstall marks it for removal and
// the buffer lets go of it at its next run (or at once when the command has
// not run yet in the pass in progress), so a command may uninstall itself
// from its own Run. Re-installing before then cancels the removal.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

class CMwCmdBuffer;

class CMwCmd : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmd, 0x01005000)
public:
    enum : u32
    {
        Flag_Installed = 0x1,
        Flag_RemovalPending = 0x2,
    };

    CMwCmd();
    ~CMwCmd() override;

    // The command's work; nothing in the base.
    virtual void Run();
    // When not installed: added to the buffer, flags = installed (pending cleared).
    // Nothing happens while no scheme has been set.
    virtual void Install();
    // When installed: flags = pending, then a deferred removal from the buffer
    // (which may release the command: nothing of it is touched afterwards).
    virtual void Uninstall();
    // Gives a script node the node it runs for (its this node). Declared here
    // so that foundation code can hand a script its host without seeing the
    // script layer (CMwExample's Script); nothing for other commands.
    virtual void SetThisNod(CMwNod* nod);

    // The buffer becomes the scheduler's per-frame buffer [scheme] below 128,
    // its timed buffer [scheme - 128] from 128 on. A scheme that does not
    // exist (or no scheduler) leaves the command without buffer.
    void SetScheme(u32 scheme);
    // Takes the command out of its buffer at once (clearing the installed
    // bit), sets the new scheme and installs it again when asked to. The
    // command is kept alive for the duration.
    void ChangeScheme(u32 scheme, bool reinstall);

    CMwCmdBuffer* GetBuffer() const { return m_Buffer; }
    u32 GetFlags() const { return m_Flags; }
    bool IsInstalled() const { return (m_Flags & Flag_Installed) != 0; }
    bool IsRemovalPending() const { return (m_Flags & Flag_RemovalPending) != 0; }

protected:
    CMwCmdBuffer* m_Buffer; // not counted
    u32 m_Flags;
};
