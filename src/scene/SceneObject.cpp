/*
 * The base class for scene objects. It holds the object's identifier, its motion, the scene it is
 * in and the links through which mobils hold it. Reflection exposes Scene as a plain field, while
 * SetLocation and Motion are handled in VirtualGet and VirtualSet; assigning Motion runs
 * AddMotion, and assigning SetLocation runs MoveToObject toward the given object. Holding links
 * enter through AddHoldingLink and leave through EraseHoldingLink, RemoveHoldingLink, RemoveLink
 * or DetachAll; losing the last one takes the object out of its scene. The placement methods are
 * empty here and answer no location.
 */
#include "scene/SceneObject.h"

#include "anim/MotionPlayer.h"
#include "anim/Motions.h"
#include "foundation/base/ClassicArchive.h"
#include "light/GxLightAccess.h"
#include "scene/Scene.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMobil.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneObject, CMwNod)

struct CSceneObject::SMwMembers
{
    using C = CSceneObject;
    // The virtual-access bits, which send every get, set, add and sub on the member through the
    // Virtual* methods below.
    static constexpr u32 Routed =
        MwAccess_VirtualGet | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub;
    static inline CMwMemberInfoClass Scene =
        MwMemberClass(MemberScene, "Scene", MW_FIELD(C, m_Scene), "Scene", MwAccess_Read, MwToolFlags_Default,
                      &CScene::s_MwClassInfo);
    static inline CMwMemberInfoClass SetLocation =
        MwMemberClass(MemberSetLocation, "SetLocation", MW_NO_FIELD, "SetLocation",
                      MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | Routed,
                      MwToolFlags_Default, &CSceneObject::s_MwClassInfo);
    static inline CMwMemberInfoClass Motion =
        MwMemberClass(MemberMotion, "Motion", MW_NO_FIELD, "Motion",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet,
                      MwToolFlags_Default, &CMotion::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Scene, &SetLocation, &Motion};
};
MW_REGISTER_MEMBERS(CSceneObject, CSceneObject::SMwMembers::Table)

CSceneObject::CSceneObject() = default;

CSceneObject::~CSceneObject()
{
    // The motion is released before the links are taken apart.
    m_Motion.Reset();
    // Every mobil drops its links to this object; the list is let go first so
    // that nothing the links do on the way reaches it again.
    CFastBuffer<CSceneObjectLink*> links;
    for (CSceneObjectLink* link : m_HoldingLinks)
        links.Add(link);
    m_HoldingLinks.Clear();
    m_ActiveLink = nullptr;
    for (CSceneObjectLink* link : links)
    {
        // Each link is kept alive while its mobil drops it and while it forgets this object.
        CMwNodRef<CSceneObjectLink> keep(link);
        CSceneObject* mobil = link->GetMobil();
        // Only mobils keep a list of object links to remove from.
        if (mobil && mobil->IsKindOf(CSceneMobil::ClassId))
            static_cast<CSceneMobil*>(mobil)->RemoveObjectLink(this);
        link->ForgetObject(this);
    }
}

u32 CSceneObject::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        return 0;
    case ClassId + 1:
        m_Id.Archive(ar);
        return 0;
    // A boolean is read and thrown away; writing always stores false.
    case ClassId + 2:
    {
        u32 dropped = 0;
        ar.ArchiveBool(&dropped);
        return 0;
    }
    case ClassId + 3:
    {
        CMwNod* nod = m_Motion.Get();
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CMotion::ClassId);
        // On reading, a null reference keeps whatever motion is already held.
        if (!ar.IsWriting() && nod)
            m_Motion = static_cast<CMotion*>(nod);
        return 0;
    }
    // Always writes 0; the value read is ignored.
    case ClassId + 4:
    {
        u32 zero = 0;
        ar.ArchiveNat32(&zero);
        return 0;
    }
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

u32 CSceneObject::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberSetLocation:
        // SetLocation is set-only, so a get answers no node.
        return MwAnswerNod(path, out, nullptr);
    case MemberMotion:
        return MwAnswerNod(path, out, m_Motion.Get());
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CSceneObject::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != MemberSetLocation && id != MemberMotion)
        return CMwNod::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // If the path goes on past this member, MwForwardPastNod hands the set to the held node and
    // its result is answered. SetLocation has no held node to hand it to.
    CMwNod* held = id == MemberMotion ? m_Motion.Get() : nullptr;
    if (MwForwardPastNod(path, held, result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    if (id == MemberMotion)
    {
        // Setting a null motion clears it: AddMotion with combine false stores the empty
        // reference.
        AddMotion(nod, false);
        return MwParam_Ok;
    }
    // A null target is accepted here, and MoveToObject then returns at once because there is no
    // sector.
    if (nod && !nod->IsKindOf(ClassId))
        return MwParam_NotFound;
    MoveToObject(static_cast<CSceneObject*>(nod));
    return MwParam_Ok;
}

u32 CSceneObject::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberSetLocation)
        return CMwNod::VirtualAdd(path, value);
    // Add and sub on SetLocation only consume the path element and change nothing.
    path->Pop(nullptr);
    return MwParam_Ok;
}

u32 CSceneObject::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberSetLocation)
        return CMwNod::VirtualSub(path, value);
    path->Pop(nullptr);
    return MwParam_Ok;
}

void CSceneObject::OnLoaded()
{
    CMwNod::OnLoaded();
    // After loading, the motion gets this object as its owner and is reinstalled.
    if (m_Motion)
    {
        m_Motion->SetOwner(this);
        m_Motion->Reinstall();
    }
}

const GmIso4* CSceneObject::GetLocation(CSceneSector*)
{
    return nullptr;
}

const GmIso4* CSceneObject::SetPositionAndTarget(const GmVec3&, const GmVec3&)
{
    // The default answers GetLocation(nullptr), which is null at this level.
    return GetLocation(nullptr);
}

void CSceneObject::SetLocation(const GmIso4&, CSceneSector*) {}

void CSceneObject::SetVelocity(const GmVec3&) {}

void CSceneObject::GetBBox(GmBox&) {}

void CSceneObject::OnAddedToScene() {}

void CSceneObject::OnRemovedFromScene()
{
    m_Scene = nullptr;
}

void CSceneObject::Detach()
{
    // Objects are detached only from a 3D scene; in any other scene this does nothing.
    if (m_Scene && m_Scene->IsKindOf(CScene3d::ClassId))
        m_Scene->DetachObject(this);
}

void CSceneObject::SetSector(CSceneSector*) {}

void CSceneObject::ClearSector(CSceneSector*) {}

void CSceneObject::AddMotion(CMwNod* motion, bool combine)
{
    CMwNodRef<CMotion> added;
    // Motion players and motion lists are taken as they are, with this object as owner. Any other
    // node is wrapped in a new player made by CreateForObject.
    if (motion && (motion->IsKindOf(CMotionPlayer::ClassId) || motion->IsKindOf(CMotions::ClassId)))
    {
        added = static_cast<CMotion*>(motion);
        added->SetOwner(this);
    }
    else if (motion)
        added = CMotionPlayer::CreateForObject(this, motion);

    // The motion is replaced when not combining, when nothing is held yet, or when nothing was
    // added. So AddMotion(nullptr, true) with a motion held clears it.
    if (!combine || !m_Motion || !added)
    {
        m_Motion = added.Get();
        return;
    }
    if (m_Motion->IsKindOf(CMotions::ClassId))
    {
        static_cast<CMotions*>(m_Motion.Get())->AddMotion(added.Get());
        return;
    }
    // A single held motion is wrapped with the new one in a new list, the old motion first.
    CMwNodRef<CMotions> list(new CMotions);
    list->SetOwner(this);
    list->AddMotion(m_Motion.Get());
    list->AddMotion(added.Get());
    m_Motion = list.Get();
}

void CSceneObject::AddHoldingLink(CSceneObjectLink* link)
{
    // A link already in the list is not added twice.
    for (CSceneObjectLink* known : m_HoldingLinks)
        if (known == link)
            return;
    m_HoldingLinks.Add(link);
}

bool CSceneObject::EraseHoldingLink(CSceneObjectLink* link)
{
    const u32 count = m_HoldingLinks.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_HoldingLinks[i] != link)
            continue;
        // The later links shift down one place, so the remaining links keep their order.
        for (u32 j = i + 1; j < count; ++j)
            m_HoldingLinks[j - 1] = m_HoldingLinks[j];
        m_HoldingLinks.RemoveLast();
        // Removing the active link clears it, so it never points at a link outside the list.
        if (m_ActiveLink == link)
            m_ActiveLink = nullptr;
        return true;
    }
    return false;
}

void CSceneObject::RemoveHoldingLink(CSceneObjectLink* link)
{
    // The link leaves the list before anything is released, so whatever the
    // detach or the collection runs finds the list as it is now.
    if (!EraseHoldingLink(link) || m_HoldingLinks.GetCount() != 0)
        return;
    // At count 0 with dependants the object is being released now (a link
    // told of the release lands here, still one of its dependants): that
    // release tells each dependant and the last one to leave deletes the
    // object. Taking and dropping a reference here would start a second
    // release inside the first, which then deletes the object under it.
    if (GetRefCount() == 0 && GetDependantCount() != 0)
        return;
    // Held for the whole removal: the scene may hold the last reference, and
    // an object in no scene is deleted when this one goes and nothing else
    // holds it.
    CMwNodRef<CSceneObject> self(this);
    if (m_Scene)
        Detach();
}

void CSceneObject::RemoveLink(CSceneObjectLink* link)
{
    bool listed = false;
    // A link this object does not hold is ignored, and it is not told to forget the object.
    for (CSceneObjectLink* known : m_HoldingLinks)
        listed = listed || known == link;
    if (!listed)
        return;
    // The link forgets this object before the removal, which may detach the object from its scene.
    link->ForgetObject(this);
    RemoveHoldingLink(link);
}

void CSceneObject::DetachAll(bool withMobils)
{
    CMwNodRef<CSceneObject> keep(this); // the scene may hold the last reference
    while (m_HoldingLinks.GetCount() > 0)
    {
        // Links are taken from the end, each erased before its link forgets the object. The mobil
        // is read before ForgetObject is called.
        CSceneObjectLink* link = m_HoldingLinks[m_HoldingLinks.GetCount() - 1];
        EraseHoldingLink(link);
        CSceneObject* mobil = link->GetMobil();
        link->ForgetObject(this);
        if (withMobils && mobil)
            mobil->Detach();
    }
    // Runs even when there were no links, so the object always leaves a 3D scene.
    Detach();
}

void CSceneObject::MoveToObject(CSceneObject* target)
{
    // Nothing happens when there is no target or the target is in no sector.
    CSceneSector* sector = target ? target->GetSector() : nullptr;
    if (!sector)
        return;
    GmIso4 location;
    location.SetIdentity();
    // A target without a location sends this object to the identity.
    if (const GmIso4* at = target->GetLocation(nullptr))
        location = *at;
    // Within the same sector the object is moved in place; otherwise it is detached and added
    // again.
    if (m_Scene && GetSector() == sector)
    {
        // A camera moves by its own placement (through its mobil's mover).
        if (IsKindOf(CSceneCamera::ClassId))
            static_cast<CSceneCamera*>(this)->SetLocationThroughLink(location);
        else
            SetLocation(location, nullptr);
        return;
    }
    // Held because Detach can drop the scene's reference, which may be the last one.
    CMwNodRef<CSceneObject> keep(this);
    if (m_Scene)
        Detach();
    // A mobil is added through the sector's mobil entry point; any other object through AddObject.
    if (IsKindOf(CSceneMobil::ClassId))
        sector->AddMobil(static_cast<CSceneMobil*>(this), location);
    else
        sector->AddObject(this, location);
}
