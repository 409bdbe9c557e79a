/*
 * Keeps an object's commands as counted references in a buffer. The active flag, set by InstallAll
 * and cleared by UninstallAll, also decides whether AddCmd installs a new command at once, so
 * commands added later join a set that is already running.
 */
#include "foundation/cmd/MwCmdContainer.h"

#include "foundation/cmd/MwCmd.h"
#include "foundation/cmd/MwCmdParamCopy.h"

#include <utility>

MW_REGISTER_CLASS(CMwCmdContainer, CMwNod)

CMwCmdContainer::CMwCmdContainer() : m_Active(0)
{
    // Room for one command before the first add.
    m_Cmds.Reserve(1);
}

CMwCmdContainer::~CMwCmdContainer()
{
    // An active set is uninstalled before the references are dropped, so no command is released
    // while it is still installed.
    if (m_Active)
        UninstallAll();
    for (CMwNodRef<CMwCmd>& cmd : m_Cmds)
        cmd.Reset(); // in order, first command first
    m_Cmds.Clear();
}

void CMwCmdContainer::InstallAll()
{
    m_Active = 1;
    // The count is read on each pass, so a command appended during the loop is reached too.
    for (u32 i = 0; i < m_Cmds.GetCount(); ++i)
        m_Cmds[i]->Install();
}

void CMwCmdContainer::UninstallAll()
{
    for (u32 i = 0; i < m_Cmds.GetCount(); ++i)
        m_Cmds[i]->Uninstall();
    m_Active = 0;
}

void CMwCmdContainer::AddCmd(CMwCmd* cmd, u32 scheme)
{
    if (!cmd)
        return;
    // The scheme is set before the command is appended or installed, so Install already sees the
    // scheme it belongs to.
    cmd->SetScheme(scheme);
    m_Cmds.Add(cmd);
    if (m_Active)
        cmd->Install();
}

CMwCmdFastCall* CMwCmdContainer::AddFastCall(CMwNod* nod, CallMethod method, u32 scheme)
{
    CMwCmdFastCall* cmd = new CMwCmdFastCall(nod, method);
    AddCmd(cmd, scheme);
    return cmd;
}

CMwCmdParamCopy* CMwCmdContainer::AddParamCopy(CMwNod* sourceNod, CMwMemberPath* sourcePath,
                                               CMwNod* targetNod, CMwMemberPath* targetPath, u32 scheme)
{
    CMwCmdParamCopy* cmd = new CMwCmdParamCopy;
    cmd->SetSource(sourceNod, sourcePath);
    cmd->SetTarget(targetNod, targetPath);
    AddCmd(cmd, scheme);
    return cmd;
}

void CMwCmdContainer::RemoveCmd(CMwCmd* cmd)
{
    const u32 count = m_Cmds.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_Cmds[i].Get() != cmd)
            continue;
        // Released once out of the container and uninstalled.
        CMwNodRef<CMwCmd> removed = std::move(m_Cmds[i]);
        // The order is not kept: taking A out of [A, B, C] leaves [C, B].
        m_Cmds[i] = std::move(m_Cmds[count - 1]);
        m_Cmds.RemoveLast();
        // Called whether or not the container is active.
        cmd->Uninstall();
        return;
    }
}
