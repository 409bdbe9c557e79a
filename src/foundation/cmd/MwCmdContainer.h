// CMwCmdContainer: an object's set of commands, switched on and off together.
//
// An object adds its commands once (usually in its constructor), each with
// the scheme it runs in, and installs the whole set when it becomes active
// (InstallAll) and uninstalls it when it leaves (UninstallAll). The commands
// are counted references of the container; a fast call does not reference
// the node it calls, since the container is normally a member of that node.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwNod.h"

class CMwCmd;
class CMwCmdParamCopy;
class CMwMemberPath;

class CMwCmdContainer : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmdContainer, 0x01093000)
public:
    CMwCmdContainer();
    // Uninstalls all when active, then releases every command.
    ~CMwCmdContainer() override;

    // active = 1, then every command's Install, in order.
    virtual void InstallAll();
    // Every command's Uninstall, in order, then active = 0.
    virtual void UninstallAll();

    // Sets the command's scheme, appends it and takes a reference; installs
    // it at once when the container is active.
    void AddCmd(CMwCmd* cmd, u32 scheme);
    // A new fast call of method on nod, added with AddCmd.
    CMwCmdFastCall* AddFastCall(CMwNod* nod, CallMethod method, u32 scheme);
    template <class C>
    CMwCmdFastCall* AddFastCall(C* nod, void (C::*method)(), u32 scheme)
    {
        return AddFastCall(static_cast<CMwNod*>(nod), static_cast<CallMethod>(method), scheme);
    }
    // A new member copy with its source and target set, added with AddCmd.
    CMwCmdParamCopy* AddParamCopy(CMwNod* sourceNod, CMwMemberPath* sourcePath, CMwNod* targetNod,
                                  CMwMemberPath* targetPath, u32 scheme);
    // Takes the command out (the last entry moves into its place), uninstalls
    // and releases it; nothing when it is not in the container.
    void RemoveCmd(CMwCmd* cmd);

    bool IsActive() const { return m_Active != 0; }
    u32 GetCmdCount() const { return m_Cmds.GetCount(); }
    CMwCmd* GetCmd(u32 index) const { return m_Cmds[index].Get(); }

private:
    CFastBuffer<CMwNodRef<CMwCmd>> m_Cmds;
    u32 m_Active;
};
