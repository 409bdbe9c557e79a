/*
 * Places a scene object at a mobil's location while the link is switched on. SwitchOn installs a
 * per-frame fast call to Update, which runs BeginUpdate, ComputeMobilLocation (the mobil's corpus
 * in the object's zone, then the followed tree node), PlaceFromMobil (the relative location) and
 * ApplyLocation, and finally passes the velocity on. The link is registered as a dependant of its
 * object and of its tree node, so their destruction or release reaches it through the two
 * dependency callbacks, which take it out of its mobil. Only one link of an object is active at a
 * time; SwitchOn and SwitchOff keep the object's active-link pointer in step. Reading a chunk
 * restores the object, the relative location and the on-state, and then switches the link on
 * again.
 */
#include "scene/SceneObjectLink.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneMobil.h"
#include "scene/SceneNodList.h"
#include "scene/SceneObject.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneObjectLink, CMwNod)

struct CSceneObjectLink::SMwMembers
{
    using C = CSceneObjectLink;
    // Object and Mobil are read-only through members; SwitchOn and SwitchOff are actions, run by
    // writing them.
    static inline CMwMemberInfo UseOnlyMobilTreePosition = MwMemberValue(
        EMwType_Bool, Member_UseOnlyMobilTreePosition, "UseOnlyMobilTreePosition",
        MW_FIELD(C, m_UseOnlyMobilTreePosition), "UseOnlyMobilTreePosition", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo RelativeLocation =
        MwMemberValue(EMwType_Iso4, Member_RelativeLocation, "RelativeLocation",
                      MW_FIELD(C, m_RelativeLocation), "Relative Location", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoClass Object =
        MwMemberClass(Member_Object, "Object", MW_FIELD(C, m_Object), "Object", MwAccess_Read,
                      MwToolFlags_Default, &CSceneObject::s_MwClassInfo);
    static inline CMwMemberInfoClass Mobil =
        MwMemberClass(Member_Mobil, "Mobil", MW_FIELD(C, m_Mobil), "Mobil", MwAccess_Read,
                      MwToolFlags_Default, &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfoAction SwitchOn =
        MwMemberAction(Member_SwitchOn, "SwitchOn", MW_ACTION(C, SwitchOn), "SwitchOn", MwAccess_Write);
    static inline CMwMemberInfoAction SwitchOff =
        MwMemberAction(Member_SwitchOff, "SwitchOff", MW_ACTION(C, SwitchOff), "SwitchOff", MwAccess_Write);
    static inline CMwMemberInfo* Table[] = {
        &UseOnlyMobilTreePosition, &RelativeLocation, &Object, &Mobil, &SwitchOn, &SwitchOff};
};
MW_REGISTER_MEMBERS(CSceneObjectLink, CSceneObjectLink::SMwMembers::Table)

CSceneObjectLink::CSceneObjectLink()
{
    // With an identity relative location, a new link puts the object exactly at the mobil's
    // location.
    m_RelativeLocation.SetIdentity();
}

CSceneObjectLink::~CSceneObjectLink()
{
    // SwitchOff still needs m_Object here to clear the object's active link, so the object is
    // released only after it.
    if (m_Tree)
        m_Tree->DependantRemoveIfPresent(this);
    m_Tree = nullptr;
    SwitchOff();
    if (CSceneObject* object = m_Object)
    {
        // Cleared before RemoveHoldingLink, which may detach or collect the object, so a
        // ForgetObject reached during the removal finds nothing to forget.
        m_Object = nullptr;
        object->DependantRemoveIfPresent(this);
        object->RemoveHoldingLink(this);
    }
}

void CSceneObjectLink::SetMobil(CSceneMobil* mobil)
{
    m_Mobil = mobil;
}

void CSceneObjectLink::SetRelativeLocation(const GmIso4& location)
{
    m_RelativeLocation = location;
}

void CSceneObjectLink::SetObject(CSceneObject* object)
{
    // Setting the same object again would register the link as its dependant a second time.
    if (object == m_Object)
        return;
    if (CSceneObject* old = m_Object)
    {
        m_Object = nullptr;
        old->DependantRemoveIfPresent(this);
        old->RemoveHoldingLink(this);
    }
    m_Object = object;
    if (object)
    {
        object->AddHoldingLink(this);
        object->DependantAdd(this);
    }
}

void CSceneObjectLink::SetTree(CPlugTree* tree)
{
    if (m_Tree)
        m_Tree->DependantRemoveIfPresent(this);
    m_Tree = tree;
    if (tree)
    {
        tree->DependantAdd(this);
        const MwId* id = tree->GetMwIdPtr();
        // A node without an identifier leaves the identifier unassigned, so GetTree then answers
        // none.
        m_TreeId = id ? *id : MwId();
    }
    else
        m_TreeId = MwId();
}

CPlugTree* CSceneObjectLink::GetTree()
{
    // With no identifier no node is followed, even when one is still stored.
    if (m_TreeId.IsUnassigned())
        return nullptr;
    CPlugSolid* solid = m_Mobil ? m_Mobil->GetItem()->GetSolid() : nullptr;
    CPlugTree* root = solid ? solid->GetTree() : nullptr;
    if (m_Tree)
    {
        CPlugTree* top = m_Tree;
        // The stored node is climbed up to its root. If that root is still the root of the mobil
        // solid's tree, the node is current; if the mobil now shows another tree, the node is
        // looked up again by its identifier.
        while (top->GetParent())
            top = top->GetParent();
        if (top == root)
            return m_Tree;
    }
    // When the lookup finds nothing, SetTree(nullptr) also clears the identifier, so later calls
    // answer none without searching again.
    SetTree(root ? root->FindById(m_TreeId) : nullptr);
    if (m_Tree)
        OnTreeFoundAgain(m_Tree);
    return m_Tree;
}

void CSceneObjectLink::OnTreeFoundAgain(CPlugTree*) {}

void CSceneObjectLink::SwitchOn()
{
    // The base CanRun requires an object, so m_Object is non-null from here on.
    if (m_IsOn || !CanRun())
        return;
    CSceneObjectLink* active = m_Object->GetActiveLink();
    // This keeps at most one link of the object on.
    if (active && active != this)
        active->SwitchOff();
    m_Object->SetActiveLink(this);
    m_IsOn = 1;
    // Marking the link dirty makes the first update place the object even when the mobil has not
    // moved.
    m_Dirty = 1;
    // A new command is made on each switch-on; SwitchOff uninstalls it and drops it.
    m_UpdateCmd = new CMwCmdFastCall(this, &CSceneObjectLink::Update);
    m_UpdateCmd->SetScheme(EMwScheme_ObjectLinks);
    m_UpdateCmd->Install();
}

void CSceneObjectLink::SwitchOff()
{
    // Switching off an inactive link leaves another link's active state alone.
    if (m_Object && m_Object->GetActiveLink() == this)
        m_Object->SetActiveLink(nullptr);
    m_IsOn = 0;
    m_Dirty = 1;
    // The destructor calls SwitchOff even when the link is off, so the command may already be
    // gone.
    if (m_UpdateCmd)
    {
        m_UpdateCmd->Uninstall();
        m_UpdateCmd.Reset();
    }
}

void CSceneObjectLink::ApplyLocation(const GmIso4& location)
{
    if (m_Object)
        m_Object->SetLocation(location, nullptr);
    // Outside an update this leaves the link dirty, so the next update places the object again;
    // Update clears the flag after calling this.
    m_Dirty = 1;
}

void CSceneObjectLink::ComputeMobilLocation(GmIso4& location, GmVec3& velocity)
{
    // The outputs are reset first so that every early return yields identity and zero velocity.
    location.SetIdentity();
    velocity = GmVec3{0.f, 0.f, 0.f};
    if (!m_Mobil || !m_Object)
        return;
    CHmsItem* item = m_Mobil->GetItem();
    CSceneSector* sector = m_Object->GetSector();
    // The mobil's item is searched for its corpus in the zone of the sector that holds the object.
    CHmsCorpus* corpus = sector && sector->GetZone() ? item->FindCorpus(sector->GetZone()) : nullptr;
    if (!corpus)
    {
        // When the item has no corpus at all, identity and zero velocity are returned.
        corpus = item->GetCorpus(0);
        if (!corpus)
            return;
        // The object follows the mobil into the sector of its first corpus.
        CHmsZone* zone = corpus->GetZone();
        CMwNod* owner = zone ? zone->GetOwner() : nullptr;
        CSceneObject* object = m_Object;
        // The object is held only when it is still counted: Detach may drop its last reference. An
        // object whose count is already 0 is not held.
        CMwNodRef<CSceneObject> keep(object->GetRefCount() ? object : nullptr);
        object->Detach();
        // When the zone's owner is not a sector, the object stays detached but is still given the
        // corpus location.
        if (owner && owner->IsKindOf(CSceneSector::ClassId))
        {
            GmIso4 identity;
            identity.SetIdentity();
            static_cast<CSceneSector*>(owner)->AddObject(object, identity);
        }
    }
    const GmIso4& corpusLocation = corpus->GetLocation();
    // Only the translation is copied; the rotation stays the identity set above.
    if (m_UseOnlyMobilPosition)
        location.SetTranslation(corpusLocation.m_Trans);
    else
        location = corpusLocation;
    // The tree node is applied after the corpus location, so its global location is composed onto
    // the corpus.
    ApplyTreeLocation(location);
    if (CHmsDynaBody* body = corpus->GetBody())
        velocity = body->GetLinearVelocity();
}

void CSceneObjectLink::ApplyTreeLocation(GmIso4& location)
{
    // GetTree may look the node up again when the mobil's tree has changed.
    if (CPlugTree* tree = GetTree())
    {
        GmIso4 treeLocation;
        tree->GetGlobalLocation(treeLocation, true);
        // Only the node's position is kept, not its rotation.
        if (m_UseOnlyMobilTreePosition)
            treeLocation.m_Rot.SetIdentity();
        location.PostMultiply(treeLocation);
    }
}

bool CSceneObjectLink::BeginUpdate()
{
    if (!CanRun() || !m_Mobil || !m_Mobil->GetScene())
        return false;
    // The comparison is >=, so a change made in the same tick as the last update still counts: for
    // example, change tick 10 and last tick 10 give true.
    const bool changed = m_Mobil->GetItem()->GetChangeTick() >= m_LastUpdateTick;
    StoreSchedulerTick(&m_LastUpdateTick);
    // A followed tree node can move without the item changing, so such links update every frame.
    return changed || !m_TreeId.IsUnassigned() || m_Dirty;
}

void CSceneObjectLink::Update()
{
    if (!BeginUpdate())
        return;
    GmIso4 location;
    GmVec3 velocity;
    ComputeMobilLocation(location, velocity);
    // Checked again because ComputeMobilLocation can detach the object and add it to another
    // sector.
    if (!m_Object)
        return;
    PlaceFromMobil(location);
    ApplyLocation(location);
    m_Object->SetVelocity(velocity);
    // Cleared last, since ApplyLocation has just set it.
    m_Dirty = 0;
}

void CSceneObjectLink::PlaceFromMobil(GmIso4& location)
{
    // Applied after the corpus and tree locations, so the offset is expressed in the mobil's
    // frame.
    location.PostMultiply(m_RelativeLocation);
}

const GmIso4* CSceneObjectLink::CurrentLocationOf(CSceneObject* object)
{
    return object ? object->GetLocation(nullptr) : nullptr;
}

void CSceneObjectLink::ForgetObject(CSceneObject* object)
{
    if (!object || object != m_Object)
        return;
    m_Object = nullptr;
    // Only the dependency is dropped: the object is removing the link from its holding links
    // itself.
    object->DependantRemoveIfPresent(this);
}

void CSceneObjectLink::Attach(CSceneMobil* mobil, CSceneObject* object)
{
    SetMobil(mobil);
    SetObject(object);
}

void CSceneObjectLink::OnDependencyDestroyed(CMwNod* nod)
{
    if (nod && nod == m_Object)
    {
        m_Object = nullptr; // it is going away: nothing to tell it
        if (m_Mobil)
            m_Mobil->RemoveLink(this); // may delete this link
        return;
    }
    if (nod && nod == m_Tree)
    {
        // Without its node the link no longer has anything to follow, so it is removed from its
        // mobil, like a link whose object is gone.
        m_Tree = nullptr;
        m_TreeId = MwId();
        if (m_Mobil)
            m_Mobil->RemoveLink(this);
        return;
    }
    CMwNod::OnDependencyDestroyed(nod);
}

void CSceneObjectLink::OnDependencyReleased(CMwNod* nod)
{
    if (nod && nod == m_Object)
    {
        CSceneObject* object = m_Object;
        m_Object = nullptr;
        // The object's release is under way: leaving its list collects
        // nothing while this link is still one of its dependants, and
        // leaving its dependants deletes it when this link was the last.
        object->RemoveHoldingLink(this);
        object->DependantRemoveAndCollect(this);
        if (m_Mobil)
            m_Mobil->RemoveLink(this);
        return;
    }
    if (nod && nod == m_Tree)
    {
        CPlugTree* tree = m_Tree;
        m_Tree = nullptr;
        m_TreeId = MwId();
        // Leaving the tree's dependants may delete the tree when this link was the last of them.
        tree->DependantRemoveAndCollect(this);
        if (m_Mobil)
            m_Mobil->RemoveLink(this);
        return;
    }
    CMwNod::OnDependencyReleased(nod);
}

void CSceneObjectLink::ArchiveBody(CClassicArchive& ar, bool withMobilFlag)
{
    CSceneObject* object = m_Object;
    // Only chunk ClassId + 1 stores this flag; chunk ClassId always refers to the object.
    u32 isMobil = object && object->IsKindOf(CSceneMobil::ClassId) ? 1u : 0u;
    if (withMobilFlag)
        ar.ArchiveBool(&isMobil);
    // A mobil made from its model is held until it is linked: a read that
    // fails on the way releases it.
    CMwNodRef<CSceneObject> held;
    // A mobil object is stored whole inside the link, not as a reference.
    if (withMobilFlag && isMobil)
    {
        CSceneMobil* mobil = static_cast<CSceneMobil*>(object);
        CSceneMobil::ArchiveInstance(mobil, ar);
        object = mobil;
        if (!ar.IsWriting())
            held = object;
    }
    else
    {
        CMwNod* nod = object; // not counted: the link is its dependant
        CSystemNodArchive::ArchiveUncountedNodRefOfClass(ar, nod, CSceneObject::ClassId);
        object = static_cast<CSceneObject*>(nod);
    }
    // The fixed order is 9 rotation reals, then 3 translation reals.
    ar.ArchiveReal(m_RelativeLocation.m_Rot.m, 9);
    ar.ArchiveReal(&m_RelativeLocation.m_Trans.x, 3);
    u32 on = m_IsOn;
    ar.ArchiveBool(&on);
    // When writing, the link's state is unchanged, so there is nothing to rebuild.
    if (ar.IsWriting())
        return;
    // SetObject must come before SwitchOn, because CanRun needs the object.
    SetObject(object);
    (void)SceneHandOver(held);
    if (on)
        SwitchOn();
}

u32 CSceneObjectLink::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Chunk ClassId is read-only (see the chunk list) and has no mobil flag.
    if (chunkId == ClassId)
    {
        ArchiveBody(ar, false);
        return 0;
    }
    if (chunkId == ClassId + 1)
    {
        ArchiveBody(ar, true);
        return 0;
    }
    // Other chunk ids go to the base class.
    return CMwNod::ArchiveChunk(ar, chunkId);
}
