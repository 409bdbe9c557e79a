// CMwCmdIdentAccess: binding by name and the type test of each access.
#include "script/MwCmdIdentAccess.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "script/BlockVariable.h"
#include "script/MwCmdBlock.h"

void CMwCmdIdentAccess::Archive(CClassicArchive& ar)
{
    ar.ArchiveString(&m_Name);
}

void CMwCmdIdentAccess::Bind(CMwCmdBlock* block)
{
    m_Variable = block ? block->LookupVariable(m_Name) : nullptr;
    m_Logged = false;
}

CBlockVariable* CMwCmdIdentAccess::Get(u32 typeMask)
{
    // The type is tested at each access: a host may still type an untyped
    // variable after binding.
    if (m_Variable && m_Variable->GetType() < 32 && (typeMask & (1u << m_Variable->GetType())))
        return m_Variable;
    if (!m_Logged)
    {
        m_Logged = true;
        LogLine.Clear();
        LogLine.AppendFormat("Script variable %s: %s\r\n", m_Name.GetText(),
                             m_Variable ? "not of the identifier's type" : "not found");
        LogFlush();
    }
    return nullptr;
}
