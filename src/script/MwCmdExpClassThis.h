// CMwCmdExpClassThis: the this node of the running script, as given down the
// tree before each run (plain pointer, no class test). A value handed back
// to it is dropped.
#pragma once

#include "script/MwCmdExpClass.h"

class CMwCmdExpClassThis : public CMwCmdExpClass
{
    MW_DECLARE_CLASS(CMwCmdExpClassThis, MwScriptClassId::CMwCmdExpClassThis)
public:
    CMwCmdExpClassThis() = default;

    void Run() override { m_Value = m_ThisNod; }
    void SetThisNod(CMwNod* nod) override { m_ThisNod = nod; }
    void SetValue(const void*) override {}

    CMwNod* m_ThisNod = nullptr; // not counted
};
