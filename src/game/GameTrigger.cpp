/*
 * Base of the level triggers: it keeps an on/off flag, a script held as a dependency and the
 * triggers prop it belongs to. Activate runs the script on that prop; when ScriptHasParam is set,
 * it first hands this trigger to the script's extern variable "Trigger". The member table exposes
 * these fields and actions to the parameter system. Writes to Script are routed through VirtualSet
 * to SetScript, which moves the dependency. ArchiveChunk reads two chunk versions and writes only
 * the current one.
 */
#include "game/GameTrigger.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "game/GameNodLists.h"
#include "game/GameStageTriggers.h"
#include "script/BlockVariable.h"
#include "script/MwCmdBlockMain.h"
#include "script/MwCmdScriptClasses.h"

MW_REGISTER_ABSTRACT(CGameTrigger, CMwNod)

namespace
{
constexpr u32 Call = MwAccess_Write;
constexpr u32 Read = MwAccess_Read;
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
} // namespace

struct CGameTrigger::SMwMembers
{
    using C = CGameTrigger;
    static inline CMwMemberInfoAction SwitchOn =
        MwMemberAction(Member_SwitchOn, "SwitchOn", MW_ACTION(C, SwitchOn), "SwitchOn", Call);
    static inline CMwMemberInfoAction SwitchOff =
        MwMemberAction(Member_SwitchOff, "SwitchOff", MW_ACTION(C, SwitchOff), "SwitchOff", Call);
    // Read only, so the flag changes only through the SwitchOn and SwitchOff actions or code.
    static inline CMwMemberInfo IsActive =
        MwMemberValue(EMwType_Bool, Member_IsActive, "IsActive", MW_FIELD(C, m_IsActive), "Is Active", Read);
    // With VirtualSet access a write goes to VirtualSet instead of storing the pointer, so
    // SetScript can check the script and move the dependency.
    static inline CMwMemberInfoClass Script =
        MwMemberClass(Member_Script, "Script", MW_FIELD(C, m_Script), "Script",
                      ReadWrite | MwAccess_VirtualSet, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoAction Activate =
        MwMemberAction(Member_Activate, "Activate", MW_ACTION(C, Activate), "Activate", Call);
    static inline CMwMemberInfo ScriptHasParam =
        MwMemberValue(EMwType_Bool, Member_ScriptHasParam, "ScriptHasParam", MW_FIELD(C, m_ScriptHasParam),
                      "Script Has Param", ReadWrite);
    static inline CMwMemberInfo SwitchOnAtBegin =
        MwMemberValue(EMwType_Bool, Member_SwitchOnAtBegin, "SwitchOnAtBegin", MW_FIELD(C, m_SwitchOnAtBegin),
                      "Switch On At Begin", ReadWrite);
    static inline CMwMemberInfoClass StageProp =
        MwMemberClass(Member_StageProp, "StageProp", MW_FIELD(C, m_StageProp), "StageProp", Read,
                      MwToolFlags_Default, &CGameStageTriggers::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&SwitchOn, &SwitchOff,      &IsActive,        &Script,
                                            &Activate, &ScriptHasParam, &SwitchOnAtBegin, &StageProp};
};
MW_REGISTER_MEMBERS(CGameTrigger, CGameTrigger::SMwMembers::Table)

CGameTrigger::CGameTrigger() = default;

CGameTrigger::~CGameTrigger()
{
    GameMoveDependency<CMwCmdBlockMain>(this, m_Script, nullptr);
}

void CGameTrigger::OnDependencyReleased(CMwNod* nod)
{
    // Only the script is handled here. The field is emptied before the script drops this trigger
    // from its dependants, so no pointer to it is left once that call returns.
    if (nod != nullptr && nod == static_cast<CMwNod*>(m_Script))
    {
        m_Script = nullptr;
        nod->DependantRemoveAndCollect(this);
        return;
    }
    CMwNod::OnDependencyReleased(nod);
}

void CGameTrigger::OnDependencyDestroyed(CMwNod* nod)
{
    // The node is already going away, so the field is only cleared and nothing is asked of the
    // node.
    if (nod != nullptr && nod == static_cast<CMwNod*>(m_Script))
        m_Script = nullptr;
}

// ---------------------------------------------------------------------------

void CGameTrigger::ArchiveOldInline(CClassicArchive&) {}

void CGameTrigger::ArchiveInline(CClassicArchive& ar)
{
    u32 word = 0;
    ar.ArchiveNat32(&word);
}

void CGameTrigger::SetMobilVisible(bool) {}

void CGameTrigger::SwitchOn()
{
    m_IsActive = 1;
}

void CGameTrigger::SwitchOff()
{
    m_IsActive = 0;
}

void CGameTrigger::ResolveInlineRefs() {}

void CGameTrigger::Activate()
{
    if (!m_Script)
        return;
    if (m_ScriptHasParam)
    {
        static const CFastString s_Trigger("Trigger");
        // The count is read on each pass. The first extern variable named "Trigger" ends the scan,
        // whether or not it can take the node.
        for (u32 i = 0; i < m_Script->GetExternVariableCount(); ++i)
        {
            CMwNod* variable = m_Script->GetExternVariable(i);
            MwId* id = variable ? variable->GetMwIdPtr() : nullptr;
            if (!id || id->GetName().Compare(s_Trigger) != 0)
                continue;
            // Only a script variable receives this trigger; a same-named variable of another kind
            // is left untouched.
            if (variable->IsKindOf(CMwCmdScriptVar::ClassId))
            {
                CBlockVariable* value = static_cast<CMwCmdScriptVar*>(variable)->GetVariable();
                if (value)
                    value->SetNod(this);
            }
            break;
        }
    }
    // Runs whether or not a parameter was bound, on the prop pointer as it stands, which is null
    // until a prop is given.
    m_Script->RunOnNod(m_StageProp);
}

void CGameTrigger::SetScript(CMwCmdBlockMain* script)
{
    // A null script is accepted and clears the current one. A script without its this node is
    // refused, and the current script stays.
    if (script && !script->GetThisNod())
    {
        LogLine.Clear();
        LogLine << "Cannot set trigger script : No nod."
                << "\r\n";
        LogFlush();
        return;
    }
    GameMoveDependency(this, m_Script, script);
}

void CGameTrigger::SetStageProp(CGameStageTriggers* prop)
{
    m_StageProp = prop;
    // A trigger that already has an identifier keeps it and the prop's counter is not taken; the
    // prop is stored either way.
    if (!prop || !m_Id.IsUnassigned())
        return;
    CFastString name("Trigger");
    CFastString number;
    // For a counter of 12, the name becomes "Trigger12".
    number.SetNatural(prop->GetNameCounter(), true);
    name.Append(number);
    m_Id = MwId::CreateFromName(name.GetText());
    prop->TakeNameNumber();
}

// ---------------------------------------------------------------------------

u32 CGameTrigger::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Script)
        return CMwNod::VirtualSet(path, value);
    // The value is held while the call lasts.
    const CMwNodRef<CMwNod> held(static_cast<CMwNod*>(const_cast<void*>(value)));
    // With the Script step popped, any remaining path addresses a parameter inside the script and
    // the value goes there. Without a script, that answers MwParam_NullOrRange.
    path->Pop(nullptr);
    if (path->HasCurrent())
        return m_Script ? m_Script->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = held.Get();
    // The held pointer must be a main command block or null; null clears the script through
    // SetScript.
    if (nod && !nod->IsKindOf(CMwCmdBlockMain::ClassId))
        return MwParam_NotFound;
    SetScript(static_cast<CMwCmdBlockMain*>(nod));
    return MwParam_Ok;
}

u32 CGameTrigger::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Both chunks share one layout: script reference, identifier, ScriptHasParam. Only
    // Chunk_Current adds SwitchOnAtBegin, and only it is ever written.
    if (chunkId != Chunk_Old && chunkId != Chunk_Current)
        return CMwNod::ArchiveChunk(ar, chunkId);
    if (chunkId == Chunk_Old && ar.IsWriting())
        return 0; // never written
    // Held as a dependency, not counted.
    CMwCmdBlockMain* script = GameArchiveNod<CMwCmdBlockMain>(ar, m_Script, true, true);
    if (!ar.IsWriting())
        GameMoveDependency(this, m_Script, script); // no this-node test here
    m_Id.Archive(ar);
    ar.ArchiveBool(&m_ScriptHasParam);
    if (chunkId == Chunk_Current)
        ar.ArchiveBool(&m_SwitchOnAtBegin);
    return 0;
}
