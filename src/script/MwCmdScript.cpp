// CMwCmdScript: registration, the Run action and the parent links.
#include "script/MwCmdScript.h"

#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdBlock.h"
#include "script/MwScriptArchive.h"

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

void CMwCmdScript::OnLoaded()
{
    // A chunk may be left out of a file: the failure names the chunks' end.
    if (const char* missing = GetMissingPart())
        ScriptReadFail(this, MwChunk_End, missing);
}

void CMwCmdScript::DropScriptChildren() {}

CMwCmdScript* CMwCmdScript::GetMainBlock()
{
    CMwCmdScript* script = this;
    while (script->m_ParentBlock)
        script = script->m_ParentBlock;
    return script;
}
