/*
 * Implements a scene mobil: a scene object built around a counted physics item, made in the
 * constructor, whose solid holds the tree it draws. Its reflected members are described in a
 * static table and reached through VirtualGet, VirtualSet, VirtualAdd and VirtualSub, which either
 * act on the mobil or hand the rest of a member path to the node behind the member; archive chunks
 * restore the script, item, message handler and links through the same setters. Other objects are
 * held through link nodes in m_ObjectLinks and placed in the mobil's sector, and each light tree
 * in the solid can yield a linked CSceneLight. CreateOrRefreshMotionSolid rebuilds m_MotionSolid
 * from the functions found in the tree and installs a visibility watch that freezes the mobil,
 * while the item's wake callback resumes it. Pointer and contact events go to the message
 * handler's scripts.
 */
#include "scene/SceneMobil.h"

#include "anim/FuncLight.h"
#include "anim/Motion.h"
#include "anim/MotionLight.h"
#include "anim/MotionPlayer.h"
#include "anim/Motions.h"
#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "light/GxLight.h"
#include "light/GxLightAccess.h"
#include "plug/func/FuncShaders.h"
#include "plug/func/FuncTree.h"
#include "plug/func/FuncVisual.h"
#include "plug/func/MotionShader.h"
#include "plug/func/MotionTrackTree.h"
#include "plug/func/MotionTrackVisual.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeLight.h"
#include "plug/visual/PlugVisual.h"
#include "scene/Scene.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneLight.h"
#include "scene/SceneMessageHandler.h"
#include "scene/SceneMobilMover.h"
#include "scene/SceneNodList.h"
#include "scene/SceneObjectLink.h"
#include "scene/ScenePickEvent.h"
#include "scene/ScenePoc.h"
#include "scene/ScenePocLink.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"
#include "script/MwCmdScript.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

MW_REGISTER_CLASS(CSceneMobil, CSceneObject)

struct CSceneMobil::SMwMembers
{
    using C = CSceneMobil;
    // Access masks shared by the table; a MW_NO_FIELD member has no storage in the mobil, so its
    // value is reached only through the virtual accessors below.
    static constexpr u32 Get = MwAccess_Read | MwAccess_VirtualGet;
    static constexpr u32 Set = MwAccess_Write | MwAccess_VirtualSet;
    static constexpr u32 AddSub = MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub;
    // Readable as a field, but written through VirtualSet so that SetModel counts the new model.
    static inline CMwMemberInfoClass Model =
        MwMemberClass(MemberModel, "Model", MW_FIELD(C, m_Model), "Model", MwAccess_Read | Set,
                      MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    // Kept in the item, not in the mobil: VirtualGet and VirtualSet go through IsZombie and
    // SetZombie.
    static inline CMwMemberInfo Zombie =
        MwMemberValue(EMwType_Bool, MemberZombie, "Zombie", MW_NO_FIELD, "Zombie", Get | Set);
    static inline CMwMemberInfoClass Item =
        MwMemberClass(MemberItem, "Item", MW_FIELD(C, m_Item), "Item", MwAccess_Read, MwToolFlags_Default,
                      &CHmsItem::s_MwClassInfo);
    // The item's solid; an add or sub whose path goes past it is handed to the solid itself.
    static inline CMwMemberInfoClass Solid =
        MwMemberClass(MemberSolid, "Solid", MW_NO_FIELD, "Solid", Get | Set | AddSub, MwToolFlags_Default,
                      &CPlugSolid::s_MwClassInfo);
    static inline CMwMemberInfoAction Show =
        MwMemberAction(MemberShow, "Show", MW_ACTION(C, Show), "Show", MwAccess_Write);
    static inline CMwMemberInfoAction Hide =
        MwMemberAction(MemberHide, "Hide", MW_ACTION(C, Hide), "Hide", MwAccess_Write);
    // Write only: setting it attaches the object through a new link, and a null value is ignored.
    static inline CMwMemberInfoClass LinkedObject =
        MwMemberClass(MemberLinkedObject, "LinkedObject", MW_NO_FIELD, "LinkedObject", Set | AddSub,
                      MwToolFlags_Default, &CSceneObject::s_MwClassInfo);
    // Readable list of the held links; a sub with an element index removes every link to that
    // link's object.
    static inline CMwMemberInfoContainer Links = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberLinks, "Links", MW_FIELD(C, m_ObjectLinks),
        "Links", MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub, MwToolFlags_Default, MwAccess_Read,
        "Link", &CSceneObjectLink::s_MwClassInfo);
    static inline CMwMemberInfoClass MotionSolid =
        MwMemberClass(MemberMotionSolid, "MotionSolid", MW_FIELD(C, m_MotionSolid), "MotionSolid",
                      MwAccess_Read, MwToolFlags_Default, &CMotion::s_MwClassInfo);
    static inline CMwMemberInfoClass Script =
        MwMemberClass(MemberScript, "Script", MW_FIELD(C, m_Script), "Script", MwAccess_Read | Set,
                      MwToolFlags_Default, &CMwCmdScript::s_MwClassInfo);
    static inline CMwMemberInfoClass MessageHandler =
        MwMemberClass(MemberMessageHandler, "MessageHandler", MW_FIELD(C, m_MessageHandler), "MessageHandler",
                      MwAccess_Read | Set, MwToolFlags_Default, &CSceneMessageHandler::s_MwClassInfo);
    // Both shadow members live in the item and are set by one call that takes both values.
    static inline CMwMemberInfo CastedShadows = MwMemberValue(
        EMwType_Natural, MemberCastedShadows, "CastedShadows", MW_NO_FIELD, "Casted Shadows", Get | Set);
    static inline CMwMemberInfo SelfShadow =
        MwMemberValue(EMwType_Bool, MemberSelfShadow, "SelfShadow", MW_NO_FIELD, "Self Shadow", Get | Set);
    static inline CMwMemberInfoAction CreateOrRefreshMotionSolid = MwMemberAction(
        MemberCreateOrRefreshMotionSolid, "CreateOrRefreshMotionSolid",
        MW_ACTION(C, CreateOrRefreshMotionSolid), "CreateOrRefreshMotionSolid", MwAccess_Write);
    // Fourteen entries, one per member declared above.
    static inline CMwMemberInfo* const Table[] = {&Model,          &Zombie,
                                                  &Item,           &Solid,
                                                  &Show,           &Hide,
                                                  &LinkedObject,   &Links,
                                                  &MotionSolid,    &Script,
                                                  &MessageHandler, &CastedShadows,
                                                  &SelfShadow,     &CreateOrRefreshMotionSolid};
};
MW_REGISTER_MEMBERS(CSceneMobil, CSceneMobil::SMwMembers::Table)

CSceneMobil::CSceneMobil() : m_Item(nullptr)
{
    // The item is counted by m_Item; its owner and callback context are the mobil, so each
    // callback lambda below can cast the context back to CSceneMobil.
    MwStoreRef(m_Item, new CHmsItem);
    m_Item->SetOwner(this);
    m_Item->SetCallbackContext(this);
}

CSceneMobil::~CSceneMobil()
{
    // Each camera drops the mobil from its dependants first, so none can notify the mobil once it
    // is gone.
    for (CSceneCamera* camera : m_Cameras)
        camera->DependantRemove(this);
    m_Cameras.Clear();
    // The script is uninstalled before its reference is dropped.
    if (m_Script)
        m_Script->Uninstall();
    MwStoreRef(m_Script, nullptr);
    MwStoreRef(m_MessageHandler, nullptr);
    delete m_Mover; // clears m_Mover
    // Removing from the end each time means no entries are shifted.
    while (m_ObjectLinks.GetCount() > 0)
        RemoveObjectLinkAt(m_ObjectLinks.GetCount() - 1);
    // The callbacks are cleared before the item is released: if anything else still holds the
    // item, it must not call back into a destroyed mobil through the context.
    m_Item->SetOwner(nullptr);
    m_Item->SetCallbackContext(nullptr);
    m_Item->m_WakeCallback = nullptr;
    m_Item->m_RenderCallback = nullptr;
    m_Item->m_ContactCallback = nullptr;
    MwStoreRef(m_Item, nullptr);
    MwStoreRef(m_MotionSolid, nullptr);
    MwStoreRef(m_Model, nullptr);
    // The watch holds a call on this mobil, so it is uninstalled before being reset.
    if (m_VisibilityWatch)
        m_VisibilityWatch->Uninstall();
    m_VisibilityWatch.Reset();
}

// ---------------------------------------------------------------------------
// Archive

u32 CSceneMobil::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // These three chunks are accepted and read or write nothing.
    case ClassId:
    case ClassId + 1:
    case ClassId + 2:
        return 0;
    case ClassId + 3:
        ArchiveLinkList(ar);
        return 0;
    // A read passes the script through SetScript, so that it gets the mobil as its "this" node and
    // its scheme.
    case ClassId + 4:
    {
        CMwNod* nod = m_Script;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CMwCmdScript::ClassId);
        if (!ar.IsWriting())
            SetScript(static_cast<CMwCmdScript*>(nod));
        return 0;
    }
    // After a read the item already holds the solid, so SetSolid skips its owner check and only
    // rebuilds the motion solid and tree lights.
    case ClassId + 5:
        m_Item->Archive(ar);
        if (!ar.IsWriting())
            SetSolid(m_Item->GetSolid());
        return 0;
    // A read goes through SetMessageHandler, which turns on the contact callback when the handler
    // has a contact script.
    case ClassId + 6:
    {
        CMwNod* nod = m_MessageHandler;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneMessageHandler::ClassId);
        if (!ar.IsWriting())
            SetMessageHandler(static_cast<CSceneMessageHandler*>(nod));
        return 0;
    }
    default:
        return CSceneObject::ArchiveChunk(ar, chunkId);
    }
}

// Light tree links are not archived; the solid's tree yields them again through UpdateTreeLights.
bool CSceneMobil::FollowsTreeLight(const CSceneObjectLink* link)
{
    return link && link->IsKindOf(CScenePocLink::ClassId) &&
           static_cast<const CScenePocLink*>(link)->IsLightTreeLink();
}

void CSceneMobil::ArchiveLinkList(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        std::vector<CSceneObjectLink*> written;
        for (CSceneObjectLink* link : m_ObjectLinks)
            if (!FollowsTreeLight(link))
                written.push_back(link);
        // The count is that of the filtered list, so that a reader finds exactly as many
        // references as the count says.
        u32 count = static_cast<u32>(written.size());
        ar.WriteNat32(&count);
        for (CSceneObjectLink* link : written)
        {
            CMwNod* nod = link;
            ar.ArchiveNodRef(nod);
        }
        return;
    }
    u32 count = 0;
    ar.ReadNat32(&count);
    // Every reference takes at least four bytes in binary and one in text.
    const CClassicBuffer* stream = ar.GetBuffer();
    const u32 least = ar.IsText() ? 1u : 4u;
    // With 10 bytes left in a binary archive, 10 / 4 = 2 links at most, so a count of 3 throws
    // before reserve allocates anything; a missing buffer throws too.
    if (!stream || count > stream->GetRemaining() / least)
    {
        CFastString text;
        text.Format("SceneMobil: %u links, beyond the bytes that remain", count);
        throw CClassicBufferException(0, text);
    }
    // All references are read and held before any is attached, so an exception midway releases
    // what was read with nothing attached.
    std::vector<CMwNodRef<CSceneObjectLink>> links;
    links.reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CSceneObjectLink::ClassId);
        links.emplace_back(static_cast<CSceneObjectLink*>(nod));
    }
    for (CMwNodRef<CSceneObjectLink>& link : links)
    {
        CSceneObject* object = link ? link->GetObject() : nullptr;
        if (!object)
            continue; // a link without object carries nothing
        // The link read is passed by reference and is not null, so AttachObject uses it instead of
        // making a new one.
        CSceneObjectLink* given = link.Get();
        AttachObject(object, given);
    }
}

u32 CSceneMobil::ArchiveLinks(CClassicArchive& ar)
{
    // Writes version 1; a read of a later version stops at once and returns version - 1, e.g. 3
    // gives 2, without reading the id or links.
    u32 version = 1;
    ar.ArchiveNat32(&version);
    if (version > 1)
        return version - 1;
    GetMwIdPtr()->Archive(ar);
    // Version 0 carries only the id.
    if (version == 1)
        ArchiveLinkList(ar);
    return 0;
}

void CSceneMobil::ArchiveInstance(CSceneMobil*& mobil, CClassicArchive& ar)
{
    // On a read the model starts null so that the reference read decides the path; a written mobil
    // with no model writes a null model and then itself as a plain reference.
    CMwNod* model = ar.IsWriting() && mobil ? mobil->GetModel() : nullptr;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, model, ClassId);
    if (model)
    {
        // An instance is written as a reference to its model followed by its own id and links.
        if (ar.IsWriting())
        {
            mobil->ArchiveLinks(ar);
            return;
        }
        // The new instance is held while its links are read: a read that
        // fails there releases it.
        CMwNodRef<CSceneMobil> held(static_cast<CSceneMobil*>(model)->Instantiate());
        if (held)
            held->ArchiveLinks(ar);
        else
            CMwNodRef<CSceneMobil>(new CSceneMobil)->ArchiveLinks(ar); // read past them
        mobil = SceneHandOver(held);
        return;
    }
    CMwNod* nod = mobil;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, ClassId);
    mobil = static_cast<CSceneMobil*>(nod);
}

// ---------------------------------------------------------------------------
// Members

u32 CSceneMobil::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberZombie:
        // Bools are answered as u32 values, like the natural CastedShadows.
        return MwAnswerValue<u32>(path, out, IsZombie());
    case MemberSolid:
        return MwAnswerNod(path, out, m_Item->GetSolid());
    case MemberCastedShadows:
        return MwAnswerValue<u32>(path, out, m_Item->GetCountShadowTexCasted());
    case MemberSelfShadow:
        return MwAnswerValue<u32>(path, out, m_Item->GetCanSelfShadow());
    default:
        return CSceneObject::VirtualGet(path, out);
    }
}

u32 CSceneMobil::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    switch (id)
    {
    case MemberZombie:
    case MemberCastedShadows:
    case MemberSelfShadow:
    {
        u32 v = 0;
        // One u32 is read for all three value members; a missing or out-of-range value answers
        // MwParam_NullOrRange.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        if (id == MemberZombie)
            SetZombie(v != 0);
        else if (id == MemberCastedShadows)
            m_Item->SetCountShadowTexCasted(v, m_Item->GetCanSelfShadow());
        else
            m_Item->SetCountShadowTexCasted(m_Item->GetCountShadowTexCasted(), v != 0);
        return MwParam_Ok;
    }
    case MemberModel:
    case MemberSolid:
    case MemberLinkedObject:
    case MemberScript:
    case MemberMessageHandler:
        break;
    default:
        return CSceneObject::VirtualSet(path, value);
    }
    // The node behind the member, for a path that goes past it; LinkedObject has none, so its path
    // is never handed on.
    CMwNod* held = id == MemberModel            ? m_Model
                   : id == MemberSolid          ? static_cast<CMwNod*>(m_Item->GetSolid())
                   : id == MemberScript         ? m_Script
                   : id == MemberMessageHandler ? static_cast<CMwNod*>(m_MessageHandler)
                                                : nullptr;
    u32 result = MwParam_Ok;
    // When the path continues past the member, the set goes to the held node's ParamSet and its
    // result is returned; otherwise the value itself is read as the node to store.
    if (MwForwardPastNod(path, held, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    const u32 needed = id == MemberModel          ? ClassId
                       : id == MemberSolid        ? CPlugSolid::ClassId
                       : id == MemberScript       ? CMwCmdScript::ClassId
                       : id == MemberLinkedObject ? CSceneObject::ClassId
                                                  : CSceneMessageHandler::ClassId;
    // A null value passes the check; a node of the wrong class answers MwParam_NotFound and
    // changes nothing.
    if (nod && !nod->IsKindOf(needed))
        return MwParam_NotFound;
    switch (id)
    {
    case MemberModel:
        SetModel(static_cast<CSceneMobil*>(nod));
        break;
    case MemberSolid:
        // SetSolid refuses a null solid unless the item has none, so this member cannot clear the
        // solid.
        SetSolid(static_cast<CPlugSolid*>(nod));
        break;
    case MemberLinkedObject:
        if (nod)
            AttachObject(static_cast<CSceneObject*>(nod));
        break;
    case MemberScript:
        SetScript(static_cast<CMwCmdScript*>(nod));
        break;
    default:
        SetMessageHandler(static_cast<CSceneMessageHandler*>(nod));
        break;
    }
    return MwParam_Ok;
}

u32 CSceneMobil::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // Only Solid and LinkedObject are handled here; any other member goes to the base class.
    if (id != MemberSolid && id != MemberLinkedObject)
        return CSceneObject::VirtualAdd(path, value);
    u32 result = MwParam_Ok;
    if (id == MemberSolid && MwForwardPastNod(path, m_Item->GetSolid(), result,
                                              [&](CMwNod& nod) { return nod.ParamAdd(path, value); }))
        return result;
    // LinkedObject is only popped from the path and nothing is attached; attaching goes through
    // VirtualSet.
    if (id == MemberLinkedObject)
        path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CSceneMobil::VirtualSub(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    // The member is popped, then the element index; an index at or past the link count answers
    // MwParam_NullOrRange.
    if (id == MemberLinks)
    {
        path->Pop(nullptr);
        u32 index = 0;
        if (!MwPopElementIndex(path, value, index) || index >= m_ObjectLinks.GetCount())
            return MwParam_NullOrRange;
        // A path that goes on past the element is handed to that link node.
        if (path->HasCurrent())
            return m_ObjectLinks[index]->ParamSub(path, value);
        // Removes every link to the element's object, not only this one: with links 0 and 2 to the
        // same object, a sub at index 0 removes both; a link without object removes nothing.
        if (CSceneObject* object = m_ObjectLinks[index]->GetObject())
            RemoveObjectLink(object);
        return MwParam_Ok;
    }
    if (id != MemberSolid && id != MemberLinkedObject)
        return CSceneObject::VirtualSub(path, value);
    u32 result = MwParam_Ok;
    if (id == MemberSolid && MwForwardPastNod(path, m_Item->GetSolid(), result,
                                              [&](CMwNod& nod) { return nod.ParamSub(path, value); }))
        return result;
    if (id == MemberLinkedObject)
        path->Pop(nullptr);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Scene object operations

CSceneSector* CSceneMobil::GetSector() const
{
    // The zone comes from the main corpus, or from the item's first corpus zone when there is no
    // main corpus; only a zone owned by a sector gives a result.
    CHmsCorpus* main = m_Item->GetMainCorpus();
    CHmsZone* zone = main ? main->GetZone() : m_Item->GetCorpusZone(0);
    CMwNod* owner = zone ? zone->GetOwner() : nullptr;
    return owner && owner->IsKindOf(CSceneSector::ClassId) ? static_cast<CSceneSector*>(owner) : nullptr;
}

const GmIso4* CSceneMobil::GetLocation(CSceneSector* sector)
{
    // With a sector the location is relative to its zone; without one it is the first corpus's own
    // location, or null when there is no corpus.
    if (sector)
        return m_Item->GetLocationInZone(sector->GetZone());
    const CHmsCorpus* corpus = m_Item->GetCorpus(0);
    return corpus ? &corpus->GetLocation() : nullptr;
}

void CSceneMobil::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    const CHmsZone* zone = sector ? sector->GetZone() : m_Item->GetCorpusZone(0);
    // Nothing is set when there is neither a sector zone nor a first corpus zone.
    if (zone)
        m_Item->SetLocationInZone(location, zone);
}

void CSceneMobil::GetBBox(GmBox& out)
{
    // Without a tree, out is left as the caller gave it.
    if (CPlugTree* tree = GetTree())
        out = tree->GetBBox();
}

void CSceneMobil::Detach()
{
    if (GetScene())
        GetScene()->DetachMobil(this);
}

// ---------------------------------------------------------------------------
// Mobil operations

CSceneMobil* CSceneMobil::Instantiate()
{
    CMwNod* copy = this;
    // DuplicateNod takes the copy in place of the pointer given; a failed call, a null result or
    // the mobil itself all give null.
    if (!DuplicateNod(copy, false) || !copy || copy == this)
        return nullptr;
    if (!copy->IsKindOf(ClassId))
    {
        delete copy;
        return nullptr;
    }
    CSceneMobil* mobil = static_cast<CSceneMobil*>(copy);
    // The copy counts the original as its model, which ArchiveInstance later writes in place of
    // the copy.
    mobil->SetModel(this);
    return mobil;
}

void CSceneMobil::CollectSkels(CFastBuffer<CMwNod*>& skels)
{
    if (CMotion* motion = GetMotion())
        motion->CollectSkels(skels);
}

const u32& CSceneMobil::GetTime()
{
    static const u32 s_NoClock = 0;
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // A reference, so a caller keeps reading the live clock time; with no command buffer core it
    // reads a constant zero.
    return core ? *core->GetClock().GetTime() : s_NoClock;
}

void CSceneMobil::SetSolid(CPlugSolid* solid)
{
    if (solid != m_Item->GetSolid())
    {
        // A different solid is taken only when it has no item yet; a null or owned solid leaves
        // everything untouched, including the motion solid.
        if (!solid || solid->GetItem())
            return; // used by another item
        m_Item->SetSolid(solid);
    }
    CreateOrRefreshMotionSolid();
}

void CSceneMobil::Destroy()
{
    // The scene may hold the last reference: keep the mobil through the
    // detach, then delete it once.
    CMwNodRef<CSceneMobil> keep(this);
    if (GetScene())
        Detach();
    delete keep.Detach();
}

void CSceneMobil::OnMouseEnter(CScenePickEvent*) {}

void CSceneMobil::OnMouseOver(CScenePickEvent* current, CScenePickEvent*)
{
    if (!m_MessageHandler || !m_MessageHandler->HasClickScript())
        return;
    // The script may take the handler from the mobil.
    CMwNodRef<CSceneMessageHandler> handler(m_MessageHandler);
    handler->OnClick(this, current);
}

void CSceneMobil::OnMouseLeave(CScenePickEvent*) {}

void CSceneMobil::OnSelect(CScenePickEvent*)
{
    // Selection and pressing are separate bits of m_PointerState, each set and cleared by its own
    // pair of events.
    m_PointerState |= PointerSelected;
}

void CSceneMobil::OnUnselect(CScenePickEvent*)
{
    m_PointerState &= ~PointerSelected;
}

void CSceneMobil::OnPress(CScenePickEvent*)
{
    m_PointerState |= PointerPressed;
}

void CSceneMobil::OnDrag(CScenePickEvent* event)
{
    if (!event)
        return;
    // Rotation wins when an event carries both masks; a null corpus rotates the item's first
    // corpus.
    if (event->m_ButtonMask & CScenePickEvent::DragRotateMask)
    {
        RotateCorpus(event->m_Corpus, event->m_Angles[0], event->m_Angles[1], event->m_Angles[2], nullptr);
        return;
    }
    if (!(event->m_ButtonMask & CScenePickEvent::DragTranslateMask))
        return;
    // A 3d scene moves by the event's 3d move; any other scene by the cursor delta in its plane,
    // with z kept at 0. A null corpus moves nothing.
    if (GetScene() && GetScene()->IsKindOf(CScene3d::ClassId))
        TranslateCorpus(event->m_Corpus, event->m_Move3d.x, event->m_Move3d.y, event->m_Move3d.z);
    else
        TranslateCorpus(event->m_Corpus, event->m_CursorDelta.x, event->m_CursorDelta.y, 0.f);
}

void CSceneMobil::OnRelease(CScenePickEvent*)
{
    m_PointerState &= ~PointerPressed;
}

void CSceneMobil::OnRightDown() {}
void CSceneMobil::OnMiddleDown() {}

void CSceneMobil::WriteState(CClassicBuffer& stream, bool)
{
    // The flag given is ignored; the item always writes with false.
    m_Item->WriteDynaState(stream, false);
}

void CSceneMobil::ReadState(CClassicBuffer& stream, u32 slot, u32 time)
{
    m_Item->ReadDynaState(stream, slot, time);
}

void CSceneMobil::ReadStateNow(CClassicBuffer&) {}

void CSceneMobil::OnZombieChanged() {}

void CSceneMobil::OnContact(CHmsContact* contact)
{
    // Reached through the item's contact callback, which EnableContactCallback sets.
    if (!m_MessageHandler || !m_MessageHandler->HasContactScript())
        return;
    CMwNodRef<CSceneMessageHandler> handler(m_MessageHandler);
    handler->OnContact(this, contact);
}

void CSceneMobil::SetZombie(bool zombie)
{
    m_Item->SetIsZombie(zombie);
    // The hook does nothing in this class.
    OnZombieChanged();
}

bool CSceneMobil::IsZombie() const
{
    return m_Item->GetIsZombie();
}

void CSceneMobil::SetModel(CSceneMobil* model)
{
    MwStoreRef(m_Model, model);
}

// ---------------------------------------------------------------------------
// Solid and tree

// An empty solid: a plain root tree without a visual, so that the trees a
// mobil adds are all it draws (the item's own CreateSolid gives a
// placeholder box, which would show as a 2-unit cube at the mobil's place).
void CSceneMobil::CreateSolid()
{
    // The solid is held by a local reference until the item has been given it.
    const CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->SetTree(new CPlugTree);
    m_Item->SetSolid(solid.Get());
}

CPlugSolid* CSceneMobil::GetOrCreateSolid()
{
    // Creates the empty solid on demand, so SetTree and AddTree always have a solid to work on.
    if (!m_Item->GetSolid())
        CreateSolid();
    return m_Item->GetSolid();
}

CPlugTree* CSceneMobil::GetTree() const
{
    CPlugSolid* solid = m_Item->GetSolid();
    return solid ? solid->GetTree() : nullptr;
}

void CSceneMobil::SetTree(CPlugTree* tree)
{
    GetOrCreateSolid()->SetTree(tree);
}

void CSceneMobil::AddTree(CPlugTree* tree)
{
    GetOrCreateSolid()->AddTree(tree);
}

CPlugTree* CSceneMobil::AddVisual(CPlugVisual* visual)
{
    if (visual)
        AddVisualTree(visual);
    // Returns the root tree, not the tree made for the visual; a null visual only returns the
    // root.
    return GetTree();
}

CPlugTree* CSceneMobil::AddVisualTree(CPlugVisual* visual)
{
    // Trees are owned by their parent or solid, not counted.
    auto* tree = new CPlugTree;
    tree->SetVisual(visual, nullptr, false);
    AddTree(tree);
    return tree;
}

void CSceneMobil::SetTreeVisible(bool visible)
{
    // Kept so that IsVisible can answer while the mobil has no tree.
    m_IsVisible = visible;
    if (CPlugTree* tree = GetTree())
        tree->SetFlag(CPlugTree::Flag_IsVisible, visible);
}

bool CSceneMobil::IsVisible() const
{
    const CPlugTree* tree = GetTree();
    return tree ? tree->IsVisible() : m_IsVisible;
}

void CSceneMobil::SetText(CPlugFont* font, const GmVec2& size, const char* text)
{
    if (!font || !text)
        return;
    static constexpr f32 White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    auto* tree = new CPlugTree; // the solid owns it once set
    // The visual is filled in opaque white from the whole string; the tree then replaces the
    // solid's root and its box is recomputed once it is in place.
    font->FillTextVisual(tree, static_cast<u32>(std::strlen(text)), text, size, White, false);
    SetTree(tree);
    tree->UpdateBBox(true);
}

// ---------------------------------------------------------------------------
// Placement

void CSceneMobil::GetPositionInSector(GmVec3& out, CSceneSector* sector)
{
    if (const GmIso4* location = GetLocation(sector))
        out = location->m_Trans;
}

void CSceneMobil::SetPosition(const GmVec3& position)
{
    // Only the first corpus moves; with none, nothing happens.
    if (CHmsCorpus* corpus = m_Item->GetCorpus(0))
        corpus->SetPosition(position);
}

void CSceneMobil::RotateCorpus(CHmsCorpus* corpus, f32 ax, f32 ay, f32 az, const GmVec3* pivot)
{
    if (!corpus)
        corpus = m_Item->GetCorpus(0);
    if (!corpus)
        return;
    // The rotation applies X, then Y, then Z to an identity, and is then applied after the
    // corpus's current rotation.
    GmMat3 r;
    r.SetIdentity();
    r.RotateX(ax);
    r.RotateY(ay);
    r.RotateZ(az);
    GmIso4 location = corpus->GetLocation();
    location.m_Rot.PostMultiply(r);
    // With a pivot, the corpus's offset from the pivot is turned by the inverse of the rotation
    // and added back to the pivot, so the corpus also swings around it.
    if (pivot)
    {
        GmVec3 turned;
        turned.SetInverseRotated(location.m_Trans - *pivot, r);
        location.m_Trans = *pivot + turned;
    }
    // Orthonormalizing keeps repeated drags from letting rounding skew the rotation.
    location.m_Rot.Orthonormalize();
    corpus->SetLocation(location, 3);
}

void CSceneMobil::TranslateCorpus(CHmsCorpus* corpus, f32 dx, f32 dy, f32 dz)
{
    if (!corpus)
        return;
    GmIso4 location = corpus->GetLocation();
    location.m_Trans += GmVec3{dx, dy, dz};
    corpus->SetLocation(location, 3);
}

// ---------------------------------------------------------------------------
// Links

u32 CSceneMobil::AttachObject(CSceneObject* object)
{
    CSceneObjectLink* link = nullptr;
    return AttachObject(object, link);
}

u32 CSceneMobil::AttachObject(CSceneObject* object, CSceneObjectLink*& link)
{
    // Attaching the mobil to itself answers AttachSelf and creates no link.
    if (object == this)
        return AttachSelf;
    // When no link is given, the object's class picks a CScenePocLink or a plain link; a null
    // object still gets a plain link.
    if (!link && object && object->IsKindOf(CScenePoc::ClassId))
        link = new CScenePocLink;
    else if (!link)
        link = new CSceneObjectLink;
    // The local reference covers Attach, then is handed to the list, which keeps the count.
    CMwNodRef<CSceneObjectLink> held(link);
    link->Attach(this, object);
    m_ObjectLinks.Add(held.Detach());
    // The first link made on a mobil without a mover creates one, which SetMobil binds to the
    // mobil.
    if (!m_Mover)
        (new CSceneMobilMover)->SetMobil(this);
    PlaceInSector(GetSector(), object);
    return 0;
}

void CSceneMobil::PlaceInSector(CSceneSector* sector, CSceneObject* object)
{
    // Only an object not yet in any scene is placed, at the sector's origin with no rotation;
    // mobils go in through AddMobil.
    if (!sector || !object || object->GetScene())
        return;
    GmIso4 identity;
    identity.SetIdentity();
    if (object->IsKindOf(ClassId))
        sector->AddMobil(static_cast<CSceneMobil*>(object), identity);
    else
        sector->AddObject(object, identity);
}

void CSceneMobil::RemoveObjectLinkAt(u32 index)
{
    // The reference taken from the list is released only when the function returns, after the
    // later entries have been shifted down: with three links, removing index 0 moves 1 to 0 and 2
    // to 1, then drops the last slot.
    CMwNodRef<CSceneObjectLink> link = CMwNodRef<CSceneObjectLink>::Adopt(m_ObjectLinks[index]);
    const u32 count = m_ObjectLinks.GetCount();
    for (u32 i = index + 1; i < count; ++i)
        m_ObjectLinks[i - 1] = m_ObjectLinks[i];
    m_ObjectLinks.RemoveLast();
}

void CSceneMobil::RemoveObjectLink(CSceneObject* object)
{
    if (!object)
        return;
    // The object is held across the removal, since the last link may hold its last reference.
    CMwNodRef<CSceneObject> hold;
    if (object->GetRefCount() != 0)
        hold = object;
    // The index stays put after a removal, since the next link has slid into that slot.
    for (u32 i = 0; i < m_ObjectLinks.GetCount();)
    {
        if (m_ObjectLinks[i]->GetObject() == object)
            RemoveObjectLinkAt(i);
        else
            ++i;
    }
    // An object at count 0 is being destroyed or was never held.
    if (hold && object->GetScene() && object->GetHoldingLinkCount() == 0)
        object->Detach();
}

void CSceneMobil::RemoveLink(CSceneObjectLink* link)
{
    // Removes only the first entry that matches.
    for (u32 i = 0; i < m_ObjectLinks.GetCount(); ++i)
        if (m_ObjectLinks[i] == link)
        {
            RemoveObjectLinkAt(i);
            return;
        }
}

// ---------------------------------------------------------------------------
// Script and handler

void CSceneMobil::SetScript(CMwCmdScript* script)
{
    // Setting the same script again changes nothing.
    if (script == m_Script)
        return;
    MwStoreRef(m_Script, script);
    if (!script)
        return;
    // A main block learns the mobil's class, so that its "this" is typed as the mobil.
    if (script->IsKindOf(CMwCmdBlockMain::ClassId))
        static_cast<CMwCmdBlockMain*>(script)->SetThisClassId(GetClassId());
    script->SetThisNod(this);
    script->SetScheme(EMwScheme_SlowLogic);
}

void CSceneMobil::SetMessageHandler(CSceneMessageHandler* handler)
{
    MwStoreRef(m_MessageHandler, handler);
    // The contact callback is turned on only for a handler with a contact script; otherwise the
    // callback already set is left as it is.
    if (handler && handler->HasContactScript())
        EnableContactCallback(true);
}

void CSceneMobil::EnableContactCallback(bool enable)
{
    // The lambda captures nothing, so it converts to the item's plain callback; the context it
    // gets is the mobil set in the constructor.
    const CHmsItem::ContactCallback call = [](void* context, CHmsContact* contact)
    { static_cast<CSceneMobil*>(context)->OnContact(contact); };
    m_Item->m_ContactCallback = enable ? call : nullptr;
}

// ---------------------------------------------------------------------------
// Sound

void CSceneMobil::PlaySound(CPlugSound* sound)
{
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    if (!port || !sound)
        return;
    sound->SetType3d(0);
    port->PlaySound(sound, nullptr);
}

void CSceneMobil::PlaySoundAt(CPlugSound* sound, const GmVec3* offset)
{
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    if (!port || !sound)
        return;
    if (!sound->SetType3d(1))
        sound->SetType3d(2);
    // Without a location the sound starts at the origin, plus the offset when one is given; it
    // plays in the main corpus's zone, or in none.
    const GmIso4* location = GetLocation(nullptr);
    GmVec3 position = location ? location->m_Trans : GmVec3{0.0f, 0.0f, 0.0f};
    if (offset)
        position += *offset;
    sound->SetPosition(position, true);
    CHmsCorpus* main = m_Item->GetMainCorpus();
    port->PlaySound(sound, main ? main->GetZone() : nullptr);
}

// ---------------------------------------------------------------------------
// Scene entry and leaving

void CSceneMobil::OnAddedToScene()
{
    // Links are copied into counted references first, so a link dropped while placing stays alive
    // for the rest of the loop.
    CSceneSector* sector = GetSector();
    // Placing an object may change the links (a link losing its object).
    std::vector<CMwNodRef<CSceneObjectLink>> links(m_ObjectLinks.begin(), m_ObjectLinks.end());
    for (CMwNodRef<CSceneObjectLink>& link : links)
        PlaceInSector(sector, link->GetObject());
    // Creates a light object for each light tree in a visible part of the tree.
    if (m_Item->GetSolid())
        UpdateTreeLights(GetTree(), true);
    if (m_VisibilityWatch)
        m_VisibilityWatch->Install();
    if (m_MotionSolid)
        m_MotionSolid->Play();
}

void CSceneMobil::OnRemovedFromScene()
{
    // The base class runs first, then the watch and the motion solid stop, mirroring what
    // OnAddedToScene started.
    CSceneObject::OnRemovedFromScene();
    if (m_VisibilityWatch)
        m_VisibilityWatch->Uninstall();
    if (m_MotionSolid)
        m_MotionSolid->Stop();
}

void CSceneMobil::AddMotion(CMwNod* motion, bool combine)
{
    CSceneObject::AddMotion(motion, combine);
    // A motion that wants camera render turns on the item's render callback, which passes through
    // OnCameraRender.
    if (GetMotion() && GetMotion()->WantsCameraRender())
        EnableCameraCallback();
}

// ---------------------------------------------------------------------------
// Animation and visibility

void CSceneMobil::Resume()
{
    // The reverse of Freeze; the item's wake callback, set by EnableVisibilityWatch, calls it.
    if (m_VisibilityWatch)
        m_VisibilityWatch->Install();
    m_Item->m_IsFrozen = 0;
    if (m_MotionSolid)
        m_MotionSolid->Play();
}

void CSceneMobil::Freeze()
{
    m_Item->m_IsFrozen = 1;
    if (m_MotionSolid)
        m_MotionSolid->Stop();
    if (m_VisibilityWatch)
        m_VisibilityWatch->Uninstall();
}

void CSceneMobil::OnCameraRender(CHmsCamera* camera, bool* visible)
{
    if (!visible)
        return;
    *visible = HasCamera(camera);
    if (CMotion* motion = GetMotion())
        motion->OnCameraRender(camera, visible);
}

bool CSceneMobil::IsMovedByMotion()
{
    return (GetMotion() && GetMotion()->MovesOwner()) || (m_MotionSolid && m_MotionSolid->MovesOwner());
}

void CSceneMobil::SettleStaticFlags()
{
    CHmsItem* item = GetItem();
    // A mobil moved by either motion is never static for vision; otherwise the item works out
    // vision itself and collision is marked static.
    if (IsMovedByMotion())
        item->SetIsVisionStatic(false);
    else
    {
        item->UpdateIsVisionStatic();
        item->SetIsCollisionStatic(true);
    }
}

void CSceneMobil::CreateOrRefreshMotionSolid()
{
    // The playing state survives the rebuild; with no motion solid before, the new one plays,
    // unless the item is frozen.
    bool playing = true;
    if (m_MotionSolid)
    {
        playing = m_MotionSolid->IsPlaying();
        MwStoreRef(m_MotionSolid, nullptr);
    }
    if (m_Item->GetSolid())
        BuildMotionSolid();
    if (m_MotionSolid)
    {
        if (playing && !m_Item->m_IsFrozen)
            m_MotionSolid->Play();
        // The visibility watch is set up only when the rebuild made a motion.
        EnableVisibilityWatch();
    }
    if (m_Item->GetSolid())
        UpdateTreeLights(GetTree(), true);
}

namespace
{
// A function's period in whole milliseconds. The period comes from files:
// a negative value or one that is not a number counts as 0 and values past
// the u32 range as its largest, so the conversion stays defined.
u32 PeriodMs(const CFuncPlug& func)
{
    // The product is formed in float and then widened: a period of 0.25 gives 250; not a number
    // fails the test below and gives 0; 5e6 seconds gives 5e9, past the top, and so 4294967295.
    const double ms = static_cast<double>(func.GetPeriod() * 1000.0f);
    if (!(ms > 0.0))
        return 0;
    if (ms >= 4294967295.0)
        return 4294967295u;
    return static_cast<u32>(ms);
}

// The functions met in the tree with the targets each drives, in the order
// first met.
template <class Func>
struct SFuncGroups
{
    std::vector<std::pair<Func*, std::vector<CMwNod*>>> m_Groups;

    // Groups are found by a linear search; the same target added twice appears twice in its group.
    void Add(Func* func, CMwNod* target)
    {
        for (auto& group : m_Groups)
            if (group.first == func)
            {
                group.second.push_back(target);
                return;
            }
        // A function met on shaders A and B gives one group of two targets, and so one player with
        // two tracks.
        m_Groups.push_back({func, {target}});
    }
};

struct STreeFunctions
{
    SFuncGroups<CFuncShader> m_Shaders;
    SFuncGroups<CFuncLight> m_Lights;
    // Tree and visual functions are not grouped: one function on two nodes gives two entries, and
    // so two players.
    std::vector<std::pair<CPlugTree*, CFuncTree*>> m_Trees;
    std::vector<std::pair<CPlugVisual*, CFuncVisual*>> m_Visuals;

    // The node, then its children depth first.
    void Collect(CPlugTree* node)
    {
        if (CFuncTree* func = node->GetFuncTree())
            m_Trees.push_back({node, func});
        CPlugVisual* visual = node->GetVisual();
        if (CFuncVisual* func = visual ? visual->GetFuncVisual() : nullptr)
            m_Visuals.push_back({visual, func});
        CPlugShader* shader = node->GetShader();
        if (CFuncShader* func = shader ? shader->GetFuncShader() : nullptr)
        {
            if (func->IsKindOf(CFuncShaders::ClassId))
            {
                // Each entry of a shader list is grouped on its own, with the same shader as its
                // target.
                const CFuncShaders& list = static_cast<const CFuncShaders&>(*func);
                for (u32 i = 0; i < list.GetFuncShaderCount(); ++i)
                    if (CFuncShader* element = list.GetFuncShader(i)) // a list may hold empty entries
                        m_Shaders.Add(element, shader);
            }
            else
                m_Shaders.Add(func, shader);
        }
        if (node->IsKindOf(CPlugTreeLight::ClassId))
        {
            const CPlugTreeLight& light = static_cast<const CPlugTreeLight&>(*node);
            if (CFuncLight* func = light.GetFuncLight())
                m_Lights.Add(func, light.GetLight());
        }
        for (u32 i = 0; i < node->GetChildCount(); ++i)
            if (CPlugTree* child = node->GetChild(i))
                Collect(child);
    }
};
} // namespace

void CSceneMobil::BuildMotionSolid()
{
    // Without a solid or root tree no motion is built, and m_MotionSolid stays null.
    CPlugTree* root = m_Item->GetSolid() ? GetTree() : nullptr;
    if (!root)
        return;
    STreeFunctions found;
    found.Collect(root);
    // Each player gets its tracks and a clock with the function's period in milliseconds and an
    // absolute phase, then is joined to m_MotionSolid; the local reference holds it until it is
    // joined.
    const auto make = [this](const CFuncPlug& func, auto addTracks)
    {
        CMwNodRef<CMotionPlayer> player(new CMotionPlayer);
        player->SetOwner(this);
        addTracks(*player);
        CMotionCmdBase* clock = player->GetBaseCmd();
        clock->SetPeriod(PeriodMs(func));
        clock->SetAbsolutePhase(true);
        clock->SetPhase(func.GetPhase());
        JoinMotionSolid(player.Get());
    };
    // Players are made for shader groups first, then light groups, tree functions and visual
    // functions.
    for (auto& group : found.m_Shaders.m_Groups)
        make(*group.first,
             [&group](CMotionPlayer& player)
             {
                 for (CMwNod* shader : group.second)
                 {
                     auto* track = new CMotionShader;
                     track->SetShader(shader);
                     track->SetFuncShader(group.first);
                     player.AddTrack(track);
                 }
             });
    for (auto& group : found.m_Lights.m_Groups)
        make(*group.first,
             [&group](CMotionPlayer& player)
             {
                 for (CMwNod* light : group.second)
                 {
                     auto* track = new CMotionLight;
                     track->SetLight(light);
                     track->SetFuncLight(group.first);
                     player.AddTrack(track);
                 }
             });
    for (auto& entry : found.m_Trees)
        make(*entry.second,
             [&entry](CMotionPlayer& player)
             {
                 auto* track = new CMotionTrackTree;
                 track->SetTree(entry.first);
                 track->SetFuncTree(entry.second);
                 player.AddTrack(track);
             });
    for (auto& entry : found.m_Visuals)
        make(*entry.second,
             [&entry](CMotionPlayer& player)
             {
                 auto* track = new CMotionTrackVisual;
                 track->SetVisual(entry.first);
                 track->SetFuncVisual(entry.second);
                 player.AddTrack(track);
             });
}

void CSceneMobil::JoinMotionSolid(CMotion* player)
{
    // The first player becomes the motion solid itself; a second wraps both in a CMotions list,
    // and any later one is added to that list.
    if (!m_MotionSolid)
    {
        MwStoreRef(m_MotionSolid, player);
        return;
    }
    if (m_MotionSolid->IsKindOf(CMotions::ClassId))
    {
        static_cast<CMotions*>(m_MotionSolid)->AddMotion(player);
        return;
    }
    CMwNodRef<CMotions> list(new CMotions);
    list->SetOwner(this);
    list->AddMotion(m_MotionSolid);
    list->AddMotion(player);
    MwStoreRef(m_MotionSolid, static_cast<CMotion*>(list.Get()));
}

void CSceneMobil::EnableVisibilityWatch()
{
    // The wake callback is set again on each call, but the watch is created and installed only
    // once.
    m_Item->m_WakeCallback = [](void* context) { static_cast<CSceneMobil*>(context)->Resume(); };
    if (m_VisibilityWatch)
        return;
    m_VisibilityWatch = new CMwCmdFastCall(this, &CSceneMobil::CheckVisibility);
    m_VisibilityWatch->SetScheme(EMwScheme_SystemSynch);
    m_VisibilityWatch->Install();
}

void CSceneMobil::CheckVisibility()
{
    // Each call sets the item's unseen flag; a call that finds it still set, as nothing cleared it
    // since the last call, freezes the mobil.
    if (m_Item->m_IsUnseen)
    {
        m_Item->m_IsUnseen = 0;
        Freeze();
        m_Item->m_IsFrozen = 1;
        return;
    }
    m_Item->m_IsUnseen = 1;
}

void CSceneMobil::UpdateTreeLights(CPlugTree* node, bool create)
{
    if (!node)
        return;
    if (!node->IsKindOf(CPlugTreeLight::ClassId))
    {
        // A hidden subtree passes create as false to its children, so their lights are removed
        // instead of made.
        const bool childCreate = create && node->IsVisible();
        for (u32 i = 0; i < node->GetChildCount(); ++i)
            UpdateTreeLights(node->GetChild(i), childCreate);
        return;
    }
    GxLight* description = static_cast<CPlugTreeLight*>(node)->GetLight();
    if (!description)
        return;
    // Finds the light already linked for this light tree, if there is one.
    CSceneObject* light = nullptr;
    for (CSceneObjectLink* link : m_ObjectLinks)
        if (FollowsTreeLight(link) && link->GetStoredTree() == node)
        {
            light = link->GetObject();
            break;
        }
    if (light)
    {
        // An existing light stays when create is true, so repeated calls never make a second light
        // for the same tree.
        if (!create)
            RemoveObjectLink(light);
        return;
    }
    if (!create)
        return;
    // Held by its link (and by the scene once placed), like any linked object.
    auto* sceneLight = new CSceneLight;
    sceneLight->SetGxLight(description);
    CSceneObjectLink* link = nullptr;
    // AttachObject makes the link and returns it through the reference, so the tree can be stored
    // on it and the light switched on.
    AttachObject(sceneLight, link);
    link->SetTree(node);
    link->SwitchOn();
}

// ---------------------------------------------------------------------------
// Cameras

void CSceneMobil::AddCamera(CSceneCamera* camera)
{
    // A null camera or one already listed is ignored; the camera keeps the mobil as a dependant,
    // so it reports its destruction or release.
    if (!camera || SceneListIndexOf(m_Cameras, camera) >= 0)
        return;
    m_Cameras.Add(camera);
    camera->DependantAdd(this);
}

bool CSceneMobil::ForgetCamera(const CMwNod* nod)
{
    const s32 index = SceneListIndexOf(m_Cameras, nod);
    if (index < 0)
        return false;
    // Later cameras shift down one slot to keep the list's order.
    for (u32 i = static_cast<u32>(index) + 1; i < m_Cameras.GetCount(); ++i)
        m_Cameras[i - 1] = m_Cameras[i];
    m_Cameras.RemoveLast();
    return true;
}

void CSceneMobil::OnDependencyDestroyed(CMwNod* nod)
{
    // Nodes that are not listed cameras go to the base class.
    if (!ForgetCamera(nod))
        CSceneObject::OnDependencyDestroyed(nod);
}

void CSceneMobil::OnDependencyReleased(CMwNod* nod)
{
    if (!ForgetCamera(nod))
    {
        CSceneObject::OnDependencyReleased(nod);
        return;
    }
    nod->DependantRemoveAndCollect(this); // deletes the camera when nothing else holds it
}

bool CSceneMobil::HasCamera(const CHmsCamera* camera) const
{
    for (const CSceneCamera* listed : m_Cameras)
        if (camera && listed->GetHmsPoc() == camera)
            return true;
    return false;
}

void CSceneMobil::EnableCameraCallback()
{
    // Captures nothing, so it converts to the item's plain callback; the context is the mobil.
    m_Item->m_RenderCallback = [](void* context, CHmsCamera* camera, bool* visible)
    { static_cast<CSceneMobil*>(context)->OnCameraRender(camera, visible); };
}

void CSceneMobil::DisableCameraCallback()
{
    m_Item->m_RenderCallback = nullptr;
}
