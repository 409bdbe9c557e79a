// CMwCmdScript: registration, the Run action and the parent links.
#include "script/MwCmdScript.h"

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdBlock.h"

MW_REGISTER_ABSTRACT(CMwCmdScript, CMwCmd)

struct CMwCmdScriptMembers
{
    static inline CMwMemberInfoAction Run =
        MwMemberAction(CMwCmdScript::ClassId, "Run", MW_ACTION(CMwCmdScript, Run), "Run", MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Run};
};
MW_REGISTER_MEMBERS(CMwCmdScript, CMwCmdScriptMembers::Table)

void CMwCmdScript::SetParentBlock(CMwCmdBlock* block)
{
    m_ParentBlock = block;
}

void CMwCmdScript::SetThisNod(CMwNod*) {}

CMwNod* CMwCmdScript::GetThisNod() const
{
    return nullptr;
}

void CMwCmdScript::GetScriptChildren(CFastBuffer<CMwCmdScript*>&) const {}

void CMwCmdScript::DropScriptChildren() {}

CMwCmdScript* CMwCmdScript::GetMainBlock()
{
    CMwCmdScript* script = this;
    while (script->m_ParentBlock)
        script = script->m_ParentBlock;
    return script;
}
