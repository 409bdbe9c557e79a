/*
 * Keeps one condition script on a trigger as a dependency and ties its installation to the
 * trigger's switch: SwitchOn installs it, while SwitchOff and the destructor uninstall it. A
 * script can arrive directly through SetConditionScript, through the ConditionScript member by way
 * of VirtualSet, or from this class's archive chunk. Each of these paths puts a new script in the
 * slow-logic scheme and moves the dependency with GameMoveDependency. When other holders release
 * the script, or it is destroyed, the dependency callbacks clear the pointer so the trigger no
 * longer reaches it.
 */
#include "game/GameTriggerScript.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "game/GameNodLists.h"
#include "script/MwCmdScript.h"

MW_REGISTER_CLASS(CGameTriggerScript, CGameTrigger)

struct CGameTriggerScript::SMwMembers
{
    using C = CGameTriggerScript;
    static inline CMwMemberInfoClass ConditionScript =
        MwMemberClass(Member_ConditionScript, "ConditionScript", MW_FIELD(C, m_ConditionScript),
                      "Condition Script", MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet,
                      MwToolFlags_Default, &CMwCmdScript::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&ConditionScript};
};
MW_REGISTER_MEMBERS(CGameTriggerScript, CGameTriggerScript::SMwMembers::Table)

CGameTriggerScript::CGameTriggerScript() = default;

CGameTriggerScript::~CGameTriggerScript()
{
    // The script is uninstalled before the dependency is dropped, while m_ConditionScript still
    // points at it.
    if (m_ConditionScript)
        m_ConditionScript->Uninstall();
    GameMoveDependency<CMwCmdScript>(this, m_ConditionScript, nullptr);
}

void CGameTriggerScript::OnDependencyReleased(CMwNod* nod)
{
    // Only the trigger's own script is handled here; any other node goes on to the base trigger.
    if (nod != nullptr && nod == static_cast<CMwNod*>(m_ConditionScript))
    {
        m_ConditionScript = nullptr;
        // The pointer is cleared first, then this trigger stops being a dependant of the node and
        // the node may be collected.
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CGameTrigger::OnDependencyReleased(nod);
}

void CGameTriggerScript::OnDependencyDestroyed(CMwNod* nod)
{
    // On destruction the pointer is only cleared: nothing may be called on the node, and the base
    // trigger still hears of it.
    if (nod != nullptr && nod == static_cast<CMwNod*>(m_ConditionScript))
        m_ConditionScript = nullptr;
    CGameTrigger::OnDependencyDestroyed(nod);
}

void CGameTriggerScript::SetConditionScript(CMwCmdScript* script)
{
    if (script && !script->GetThisNod())
    {
        LogLine.Clear();
        LogLine << "Cannot set trigger condition script : No nod."
                << "\r\n";
        LogFlush();
        return;
    }
    // A null script skips the scheme and simply drops the current dependency in the move below.
    if (script)
        script->SetScheme(EMwScheme_SlowLogic);
    GameMoveDependency(this, m_ConditionScript, script);
}

void CGameTriggerScript::SwitchOn()
{
    CGameTrigger::SwitchOn();
    if (m_ConditionScript)
        m_ConditionScript->Install();
}

void CGameTriggerScript::SwitchOff()
{
    CGameTrigger::SwitchOff();
    if (m_ConditionScript)
        m_ConditionScript->Uninstall();
}

u32 CGameTriggerScript::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_ConditionScript)
        return CGameTrigger::VirtualSet(path, value);
    // The value is taken as a node pointer and held for the whole call, so it stays alive through
    // SetConditionScript.
    const CMwNodRef<CMwNod> held(static_cast<CMwNod*>(const_cast<void*>(value)));
    path->Pop(nullptr);
    // After the pop, a remaining path addresses a member of the current script, for example
    // ConditionScript followed by one of its members; with no script the result is
    // MwParam_NullOrRange.
    if (path->HasCurrent())
        return m_ConditionScript ? m_ConditionScript->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = held.Get();
    // A null node is accepted and clears the script, while a node of another class is refused and
    // the script is left unchanged.
    if (nod && !nod->IsKindOf(CMwCmdScript::ClassId))
        return MwParam_NotFound;
    SetConditionScript(static_cast<CMwCmdScript*>(nod));
    return MwParam_Ok;
}

u32 CGameTriggerScript::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CGameTrigger::ArchiveChunk(ar, chunkId);
    // Held as a dependency, not counted.
    CMwCmdScript* script = GameArchiveNod<CMwCmdScript>(ar, m_ConditionScript, true, true);
    // Only a read that yields a different script swaps anything; writing, or reading back the same
    // script, leaves the trigger as it is.
    if (!ar.IsWriting() && script != m_ConditionScript)
    {
        if (m_ConditionScript)
            m_ConditionScript->Uninstall();
        if (script)
            script->SetScheme(EMwScheme_SlowLogic);
        GameMoveDependency(this, m_ConditionScript, script);
    }
    return 0;
}
