/*
 * Implements the command base: Install and Uninstall switch the flags between installed and
 * removal pending and ask the scheme's buffer to add or remove the command, while ChangeScheme
 * moves it from one buffer to another.
 */
#include "foundation/cmd/MwCmd.h"

#include "foundation/cmd/MwCmdBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"

MW_REGISTER_CLASS(CMwCmd, CMwNod)

CMwCmd::CMwCmd() : m_Buffer(nullptr), m_Flags(0) {}

CMwCmd::~CMwCmd() = default;

void CMwCmd::Run() {}

void CMwCmd::Install()
{
    if (IsInstalled() || !m_Buffer)
        return;
    m_Buffer->Add(this);
    m_Flags = Flag_Installed;
}

void CMwCmd::Uninstall()
{
    if (!IsInstalled())
        return;
    m_Flags = Flag_RemovalPending;
    if (m_Buffer)
        m_Buffer->Remove(this, false);
}

void CMwCmd::SetScheme(u32 scheme)
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    m_Buffer = core ? core->GetSchemeBuffer(scheme) : nullptr;
}

void CMwCmd::ChangeScheme(u32 scheme, bool reinstall)
{
    // The immediate removal releases the buffer's counted reference; this handle keeps the command
    // alive until SetScheme and Install are done.
    CMwNodRef<CMwCmd> keep(this);
    if (m_Buffer)
    {
        m_Buffer->Remove(this, true);
        m_Flags &= ~Flag_Installed;
    }
    SetScheme(scheme);
    if (reinstall)
        Install();
}

void CMwCmd::SetThisNod(CMwNod*) {}
