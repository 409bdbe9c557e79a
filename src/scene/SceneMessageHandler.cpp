/*
 * Holds two counted scripts, one for clicks and one for contacts, plus a counted node, and runs a
 * script on itself when OnClick or OnContact is called. During a run, Mobil, Now and, for
 * contacts, the contact members are filled in so the script can read them; Mobil and ContactCorpus
 * are cleared afterwards. Every script setter, including those used by member writes and by
 * archive reading, goes through StoreScript, which stamps this class's id and sets the matching
 * flag.
 */
#include "scene/SceneMessageHandler.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "light/GxLightAccess.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePickEvent.h"
#include "script/MwCmdBlockMain.h"
#include "script/MwCmdScript.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneMessageHandler, CMwNod)

struct CSceneMessageHandler::SMwMembers
{
    using C = CSceneMessageHandler;
    // ReadSet lets member writes reach VirtualSet, where scripts and Nod are checked and stored;
    // the other members are plain field access.
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfoClass OnClickScript =
        MwMemberClass(Member_OnClickScript, "OnClickScript", MW_FIELD(C, m_OnClickScript), "OnClickScript",
                      ReadSet, MwToolFlags_Default, &CMwCmdScript::s_MwClassInfo);
    static inline CMwMemberInfoClass OnContactScript =
        MwMemberClass(Member_OnContactScript, "OnContactScript", MW_FIELD(C, m_OnContactScript),
                      "OnContactScript", ReadSet, MwToolFlags_Default, &CMwCmdScript::s_MwClassInfo);
    static inline CMwMemberInfoClass Mobil =
        MwMemberClass(Member_Mobil, "Mobil", MW_FIELD(C, m_Mobil), "Mobil", MwAccess_Read,
                      MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoClass Nod = MwMemberClass(
        Member_Nod, "Nod", MW_FIELD(C, m_Nod), "Nod", ReadSet, MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo Now =
        MwMemberValue(EMwType_Natural, Member_Now, "Now", MW_FIELD(C, m_Now), "Now", ReadWrite);
    static inline CMwMemberInfoClass ContactCorpus =
        MwMemberClass(Member_ContactCorpus, "ContactCorpus", MW_FIELD(C, m_ContactCorpus), "ContactCorpus",
                      MwAccess_Read, MwToolFlags_Default, &CHmsCorpus::s_MwClassInfo);
    static inline CMwMemberInfoVec3 ContactNormal = MwMemberVec3(
        Member_ContactNormal, "ContactNormal", MW_FIELD(C, m_ContactNormal), "ContactNormal", ReadWrite);
    static inline CMwMemberInfoVec3 ContactPosition =
        MwMemberVec3(Member_ContactPosition, "ContactPosition", MW_FIELD(C, m_ContactPosition),
                     "ContactPosition", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {
        &OnClickScript, &OnContactScript, &Mobil,         &Nod,
        &Now,           &ContactCorpus,   &ContactNormal, &ContactPosition};
};
MW_REGISTER_MEMBERS(CSceneMessageHandler, CSceneMessageHandler::SMwMembers::Table)

CSceneMessageHandler::CSceneMessageHandler() = default;

CSceneMessageHandler::~CSceneMessageHandler()
{
    // Drops the three counted references. m_Mobil and m_ContactCorpus are assigned without
    // MwStoreRef and are left alone.
    MwStoreRef(m_OnClickScript, nullptr);
    MwStoreRef(m_OnContactScript, nullptr);
    MwStoreRef(m_Nod, nullptr);
}

u32 CSceneMessageHandler::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId && chunkId != ClassId + 1)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // Chunk ClassId carries the click script and chunk ClassId + 1 the contact script, each as one
    // reference of class CMwCmdScript.
    const bool click = chunkId == ClassId;
    CMwNod* nod = click ? m_OnClickScript : m_OnContactScript;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CMwCmdScript::ClassId);
    if (!ar.IsWriting())
    {
        // Reading goes through the setters so the script gets its class id and its flag.
        if (click)
            SetOnClickScript(static_cast<CMwCmdScript*>(nod));
        else
            SetOnContactScript(static_cast<CMwCmdScript*>(nod));
    }
    return 0;
}

u32 CSceneMessageHandler::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_Nod)
    {
        u32 result = MwParam_Ok;
        // A path reaching past Nod is forwarded to the held node; otherwise the value is the new
        // node itself.
        if (MwForwardPastNod(path, m_Nod, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        SetNod(static_cast<CMwNod*>(const_cast<void*>(value)));
        return MwParam_Ok;
    }
    if (id != Member_OnClickScript && id != Member_OnContactScript)
        return CMwNod::VirtualSet(path, value);
    const bool click = id == Member_OnClickScript;
    CMwCmdScript* current = click ? m_OnClickScript : m_OnContactScript;
    const auto set = [&](CMwCmdScript* script)
    {
        if (click)
            SetOnClickScript(script);
        else
            SetOnContactScript(script);
    };
    u32 result = MwParam_Ok;
    if (MwForwardPastNod(path, current, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
    {
        // A deeper path changed the script held (nothing without one): it is
        // given to its setter again.
        if (current)
            set(current);
        return result;
    }
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A null value clears the script. A node of another class is refused with MwParam_NotFound,
    // and the current script is kept.
    if (nod && !nod->IsKindOf(CMwCmdScript::ClassId))
        return MwParam_NotFound;
    set(static_cast<CMwCmdScript*>(nod));
    return MwParam_Ok;
}

void CSceneMessageHandler::StoreScript(CMwCmdScript*& slot, u32& flag, CMwCmdScript* script)
{
    // Only a CMwCmdBlockMain is given this class's id. Other scripts are still stored and flagged,
    // but RunScript skips them.
    if (script && script->IsKindOf(CMwCmdBlockMain::ClassId))
        static_cast<CMwCmdBlockMain*>(script)->SetThisClassId(ClassId);
    MwStoreRef(slot, script);
    flag = script ? 1u : 0u;
}

void CSceneMessageHandler::SetOnClickScript(CMwCmdScript* script)
{
    StoreScript(m_OnClickScript, m_HasClickScript, script);
}

void CSceneMessageHandler::SetOnContactScript(CMwCmdScript* script)
{
    StoreScript(m_OnContactScript, m_HasContactScript, script);
}

void CSceneMessageHandler::SetNod(CMwNod* nod)
{
    MwStoreRef(m_Nod, nod);
}

void CSceneMessageHandler::RunScript(CMwCmdScript* script)
{
    if (script && script->IsKindOf(CMwCmdBlockMain::ClassId))
        static_cast<CMwCmdBlockMain*>(script)->RunOnNod(this);
}

void CSceneMessageHandler::OnClick(CSceneMobil* mobil, const CScenePickEvent* event)
{
    // m_Mobil is set only for the script's run and cleared after it, so it reads null between
    // events.
    m_Mobil = mobil;
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        m_Now = *core->GetClock().GetTime();
    // A script runs only when the event has ClickFlag set; Now is still updated without one.
    if (event && (event->m_ClickFlags & CScenePickEvent::ClickFlag) && m_OnClickScript)
        RunScript(m_OnClickScript);
    m_Mobil = nullptr;
}

void CSceneMessageHandler::OnContact(CSceneMobil* mobil, const CHmsContact* contact)
{
    m_Mobil = mobil;
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        m_Now = *core->GetClock().GetStepTime();
    if (m_OnContactScript && contact)
    {
        // ContactCorpus is cleared after the run, but the normal and position keep the last
        // contact's values.
        m_ContactCorpus = contact->m_OtherCorpus;
        m_ContactNormal = contact->m_Normal;
        m_ContactPosition = contact->m_Point;
        RunScript(m_OnContactScript);
        m_ContactCorpus = nullptr;
    }
    m_Mobil = nullptr;
}
