/*
 * A scene item owns one corpus per zone it is placed in, a solid bound to it alone, its portals,
 * and packed flag words. Setters change flag bits and, when a change affects how a zone sorts or
 * simulates a corpus, tell that corpus's zone before and after. Sorting bits recompute the corpus
 * category and move every placed corpus to it. Dynamics calls fan out to the rigid body of each
 * corpus, while reads and state streams use only the first corpus. VirtualGet and VirtualSet
 * expose the values held in flag bits, and chunks turn old formats into the current flags.
 */
#include "hms/HmsItem.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMat3.h"
#include "geometry/GmQuat.h"
#include "hms/HmsCollisionZone.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugReflect.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <utility>

MW_REGISTER_CLASS(CHmsItem, CMwNod)

const SHmsCollisionGroupPair CHmsItem::s_CollisionGroupPairs[5] = {
    {3, 1, 0, 0, 1}, {2, 4, 0, 1, 0}, {3, 3, 1, 1, 1}, {3, 4, 1, 1, 1}, {1, 5, 0, 1, 0},
};

namespace
{
// These members have no field: each one is read and written through VirtualGet and VirtualSet.
constexpr u32 Computed = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
// Names in value order, so the index is the stored value.
constexpr const char* s_DynamicTypeNames[] = {"None", "Point", "Solid", "Replacement"};
constexpr const char* s_CollisionGroupNames[] = {"None", "Detection", "Dummy", "Actor", "Build"};
constexpr const char* s_ContactInterestNames[] = {"None", "Minimal", "Standard", "Full"};
constexpr u32 s_AddImpulseArgTypes[] = {EMwType_Vec3, EMwType_Vec3};
constexpr const char* s_AddImpulseArgNames[] = {"Direction", "Origin"};
constexpr u8 s_AddImpulseArgDirections[] = {MwArg_In, MwArg_In};

// The highest group the flags may hold; a larger value is set or read as None.
constexpr u32 CollisionGroupMax = 5;
} // namespace

struct CHmsItem::SMwMembers
{
    using C = CHmsItem;
    static inline CMwMemberInfoClass Solid =
        MwMemberClass(Member_Solid, "Solid", MW_FIELD(C, m_Solid), "Solid",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CPlugSolid::s_MwClassInfo);
    static inline CMwMemberInfoContainer Corpuss =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), Member_Corpuss, "Corpuss",
                          MW_FIELD(C, m_Corpuss), "Corpus List", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Corpus", &CHmsCorpus::s_MwClassInfo);
    static inline CMwMemberInfoEnum CollisionGroup =
        MwMemberEnum(Member_CollisionGroup, "CollisionGroup", MW_NO_FIELD, "CollisionGroup", Computed,
                     MwToolFlags_Default, "EHmsCollisionGroup", s_CollisionGroupNames);
    static inline CMwMemberInfoEnum DynamicType =
        MwMemberEnum(Member_DynamicType, "DynamicType", MW_NO_FIELD, "DynamicType", Computed,
                     MwToolFlags_Default, "EHmsDynamicType", s_DynamicTypeNames);
    static inline CMwMemberInfoEnum ContactInterest =
        MwMemberEnum(Member_ContactInterest, "ContactInterest", MW_NO_FIELD, "ContactInterest", Computed,
                     MwToolFlags_Default, "EHmsContactInterest", s_ContactInterestNames);
    static inline CMwMemberInfo KinematicOnly = MwMemberValue(
        EMwType_Bool, Member_KinematicOnly, "KinematicOnly", MW_NO_FIELD, "KinematicOnly", Computed);
    static inline CMwMemberInfo IsVisionStatic = MwMemberValue(
        EMwType_Bool, Member_IsVisionStatic, "IsVisionStatic", MW_NO_FIELD, "Is vision static", Computed);
    static inline CMwMemberInfo IsCollisionStatic =
        MwMemberValue(EMwType_Bool, Member_IsCollisionStatic, "IsCollisionStatic", MW_NO_FIELD,
                      "Is collision static", Computed);
    static inline CMwMemberInfo IsBackground = MwMemberValue(
        EMwType_Bool, Member_IsBackground, "IsBackground", MW_NO_FIELD, "Is Background", Computed);
    static inline CMwMemberInfo IsLightEmitter = MwMemberValue(
        EMwType_Bool, Member_IsLightEmitter, "IsLightEmitter", MW_NO_FIELD, "LightEmitter", Computed);
    static inline CMwMemberInfo IsNotOccluderForLightMap =
        MwMemberValue(EMwType_Bool, Member_IsNotOccluderForLightMap, "IsNotOccluderForLightMap", MW_NO_FIELD,
                      "IsNotOccluderForLightMap", Computed);
    static inline CMwMemberInfo CountShadowTexCasted =
        MwMemberValue(EMwType_Natural, Member_CountShadowTexCasted, "CountShadowTexCasted", MW_NO_FIELD,
                      "Casted shadows (texture)", Computed);
    static inline CMwMemberInfo CanSelfShadow = MwMemberValue(
        EMwType_Bool, Member_CanSelfShadow, "CanSelfShadow", MW_NO_FIELD, "Can SelfShadow", Computed);
    static inline CMwMemberInfo ShadowCasterGroupId =
        MwMemberValue(EMwType_Natural, Member_ShadowCasterGroupId, "ShadowCasterGroupId", MW_NO_FIELD,
                      "Shadow GroupId", Computed);
    static inline CMwMemberInfo VisibleId =
        MwMemberValue(EMwType_Natural, Member_VisibleId, "VisibleId", MW_NO_FIELD, "Visible Id", Computed);
    static inline CMwMemberInfoProc AddImpulse = MwMemberProc(
        Member_AddImpulse, "AddImpulse", MW_PROC(C, AddImpulse), "AddImpulse", MwAccess_Write,
        MwToolFlags_Default, s_AddImpulseArgTypes, s_AddImpulseArgNames, s_AddImpulseArgDirections);
    static inline CMwMemberInfo* const Table[] = {&Solid,
                                                  &Corpuss,
                                                  &CollisionGroup,
                                                  &DynamicType,
                                                  &ContactInterest,
                                                  &KinematicOnly,
                                                  &IsVisionStatic,
                                                  &IsCollisionStatic,
                                                  &IsBackground,
                                                  &IsLightEmitter,
                                                  &IsNotOccluderForLightMap,
                                                  &CountShadowTexCasted,
                                                  &CanSelfShadow,
                                                  &ShadowCasterGroupId,
                                                  &VisibleId,
                                                  &AddImpulse};
};
MW_REGISTER_MEMBERS(CHmsItem, CHmsItem::SMwMembers::Table)

CHmsItem::CHmsItem()
{
    // Room for one corpus, the count of an item placed in a single zone.
    m_Corpuss.Reserve(1);
}

CHmsItem::~CHmsItem()
{
    // Corpuses go first, while the solid and the portals are still bound. The solid is then
    // unbound before its reference is dropped.
    DeleteAllCorpuses();
    if (m_Solid)
        m_Solid->SetItem(nullptr);
    MwStoreRef(m_Solid, nullptr);
    // Each portal is detached before the list releases its reference.
    for (CMwNodRef<CHmsPortal>& portal : m_Portals)
        portal->Detach();
    m_Portals.Clear();
    delete m_ConstantScreenSize;
}

void CHmsItem::DeleteAllCorpuses()
{
    // Each zone takes its corpus out of its buckets and deletes it.
    CFastBuffer<CHmsCorpus*> corpuses = std::move(m_Corpuss);
    m_Corpuss = CFastBuffer<CHmsCorpus*>();
    m_MainCorpus = nullptr;
    for (CHmsCorpus* corpus : corpuses)
    {
        // A corpus in no zone has no zone to delete it, so it is deleted here.
        if (CHmsZone* zone = corpus->GetZone())
            zone->DeleteCorpus(corpus);
        else
            delete corpus;
    }
}

void CHmsItem::SetConstantScreenSize(SHmsConstantScreenSize* record)
{
    // The record is owned. Setting the one already held does nothing, because deleting it first
    // would leave a dead pointer.
    if (record == m_ConstantScreenSize)
        return;
    delete m_ConstantScreenSize;
    m_ConstantScreenSize = record;
}

// ---------------------------------------------------------------- setters

void CHmsItem::SetSolid(CPlugSolid* solid)
{
    // Null is ignored, and so is a solid already bound to an item, this one included; only a free
    // solid is taken.
    if (!solid || solid->GetItem())
        return;
    if (m_Solid)
        m_Solid->SetItem(nullptr);
    MwStoreRef(m_Solid, solid);
    solid->SetItem(this);
    // Each corpus is handed this item again after the solid changes.
    for (CHmsCorpus* corpus : m_Corpuss)
        corpus->SetItem(this);
}

void CHmsItem::SetCollisionGroup(u32 group)
{
    // Example: 7 becomes None, and setting None on an item already in None returns at once.
    if (group > CollisionGroupMax)
        group = EHmsCollisionGroup_None;
    if (group == GetCollisionGroup())
        return;
    // Zones hear of the change before and after the flag is written, so each one sees the old
    // group first and the new one next.
    for (CHmsCorpus* corpus : m_Corpuss)
        if (CHmsZone* zone = corpus->GetZone())
            zone->OnCollisionGroupChanging(corpus);
    m_Flags = (m_Flags & ~u32(Flag_CollisionGroupMask)) | (group << Flag_CollisionGroupShift);
    for (CHmsCorpus* corpus : m_Corpuss)
    {
        if (CHmsZone* zone = corpus->GetZone())
            zone->OnCollisionGroupChanged(corpus);
        // A corpus that leaves every group keeps no contacts.
        if (group == EHmsCollisionGroup_None)
            corpus->ClearContacts();
    }
}

void CHmsItem::SetContactInterest(u32 interest)
{
    for (CHmsCorpus* corpus : m_Corpuss)
        if (CHmsZone* zone = corpus->GetZone())
            zone->OnContactInterestChanging(corpus);
    // Only the low two bits are kept, so 5 is stored as 1.
    m_Flags = (m_Flags & ~u32(Flag_ContactInterestMask)) | ((interest & 0x3) << Flag_ContactInterestShift);
    for (CHmsCorpus* corpus : m_Corpuss)
    {
        if (CHmsZone* zone = corpus->GetZone())
            zone->OnContactInterestChanged(corpus);
        // A corpus without interest is no longer in the zone's list: the step
        // would not clear its contacts, nor would a corpus taken out of the
        // zone take its records from them, so they go now.
        if (GetContactInterest() == EHmsContactInterest_None)
            corpus->ClearContacts();
    }
}

void CHmsItem::SetDynamicType(u32 type)
{
    // Four types fit: 6 is taken as 2.
    type &= 0x3;
    if (type == GetDynamicType())
        return;
    struct SPlace
    {
        CHmsZone* m_Zone;
        GmIso4 m_Location;
    };
    // Each corpus's zone and location are saved before any corpus is removed, so the item can be
    // placed again where it was.
    CFastBuffer<SPlace> places;
    for (CHmsCorpus* corpus : m_Corpuss)
        places.Add(SPlace{corpus->GetZone(), corpus->GetLocation()});
    // Each pass takes m_Corpuss[0], so the loop relies on each zone removal taking that corpus out
    // of the list. A corpus without a zone is removed and deleted here.
    while (m_Corpuss.GetCount())
    {
        CHmsCorpus* corpus = m_Corpuss[0];
        if (CHmsZone* zone = corpus->GetZone())
            zone->RemoveCorpus(corpus);
        else
        {
            RemoveCorpusFromList(corpus);
            delete corpus;
        }
    }
    // The type is written after every corpus is gone and before the item is placed again at each
    // saved zone and location. A corpus that had no zone is not placed again.
    m_Flags = (m_Flags & ~u32(Flag_DynamicTypeMask)) | (type << Flag_DynamicTypeShift);
    for (const SPlace& place : places)
        if (place.m_Zone)
            place.m_Zone->AddItem(this, place.m_Location);
}

void CHmsItem::SetSortingBit(u32 bit, bool on)
{
    // The corpuses are re-sorted only when the bit actually changed.
    const u32 old = m_Flags;
    SetFlagBit(bit, on);
    if (m_Flags != old)
        ResortCorpuses();
}

void CHmsItem::SetIsVisionStatic(bool on)
{
    SetSortingBit(Flag_IsVisionStatic, on);
}

void CHmsItem::SetIsLightEmitter(bool on)
{
    SetSortingBit(Flag_IsLightEmitter, on);
}

void CHmsItem::SetIsBackground(bool on)
{
    SetSortingBit(Flag_IsBackground, on);
}

void CHmsItem::SetCountShadowTexCasted(u32 count, bool canSelfShadow)
{
    const u32 old = m_Flags;
    // A change to the count or to the self-shadow bit re-sorts. The count is masked to its field,
    // so VirtualSet clamps it to 255 before it gets here.
    m_Flags = (m_Flags & ~u32(Flag_ShadowCountMask)) | (count & Flag_ShadowCountMask);
    SetFlagBit(Flag_CanSelfShadow, canSelfShadow);
    if (m_Flags != old)
        ResortCorpuses();
}

void CHmsItem::SetCanSelfShadow(bool on)
{
    // Set on its own, this bit does not re-sort the corpuses.
    SetFlagBit(Flag_CanSelfShadow, on);
}

void CHmsItem::SetIsCollisionStatic(bool on)
{
    SetFlagBit(Flag_IsCollisionStatic, on);
}

void CHmsItem::SetKinematicOnly(bool on)
{
    SetFlagBit(Flag_KinematicOnly, on);
}

void CHmsItem::SetIsZombie(bool on)
{
    // An unchanged value returns before any zone is told.
    if (on == GetIsZombie())
        return;
    SetFlagBit(Flag_IsZombie, on);
    // The zones keep zombie corpuses apart from the simulated ones.
    for (CHmsCorpus* corpus : m_Corpuss)
        if (CHmsZone* zone = corpus->GetZone())
            zone->OnZombieChanged(corpus);
}

void CHmsItem::SetIsNotOccluderForLightMap(bool on)
{
    SetFlagBit(Flag_IsNotOccluderForLightMap, on);
}

void CHmsItem::SetShadowCasterGroupId(u32 id)
{
    // Clamped, not masked: an id above the mask's value is stored as the mask's value.
    m_GroupWord = (m_GroupWord & ~u32(GroupWord_ShadowCasterGroupIdMask)) |
                  std::min<u32>(id, GroupWord_ShadowCasterGroupIdMask);
}

void CHmsItem::SetVisibleId(u32 id)
{
    // Masked to eight bits, so 300 alone would store 44; VirtualSet clamps it to 255 first.
    m_Flags = (m_Flags & ~u32(Flag_VisibleIdMask)) | ((id & 0xFF) << Flag_VisibleIdShift);
}

// ---------------------------------------------------------------- category

u32 CHmsItem::GetCorpusCategory()
{
    // The cases are checked in this order: background, portal carrier, shadow caster, light
    // emitter, then static or movable. Each earlier case also clears the flags that the later
    // cases would read.
    if (GetIsBackground())
    {
        // These setters may re-sort through ResortCorpuses and so call back into this method. The
        // nesting stops once a call changes no flag.
        SetCountShadowTexCasted(0, true);
        SetIsVisionStatic(false);
        return GetIsLightEmitter() ? EHmsCorpusCategory_BackgroundEmitter : EHmsCorpusCategory_Background;
    }
    if (m_Portals.GetCount() || m_ChildZone)
    {
        SetCountShadowTexCasted(0, true);
        SetIsLightEmitter(false);
        SetIsVisionStatic(false);
        return EHmsCorpusCategory_PortalCarrier;
    }
    if (GetCountShadowTexCasted() > 0)
    {
        SetIsLightEmitter(false);
        SetIsVisionStatic(false);
        return EHmsCorpusCategory_ShadowCaster;
    }
    if (GetIsLightEmitter())
        return GetIsVisionStatic() ? EHmsCorpusCategory_StaticEmitter : EHmsCorpusCategory_MovableEmitter;
    return GetIsVisionStatic() ? EHmsCorpusCategory_Static : EHmsCorpusCategory_Movable;
}

void CHmsItem::ResortCorpuses()
{
    // An item placed nowhere keeps its flags as they are until it is placed.
    if (!m_Corpuss.GetCount())
        return;
    // The category is computed once, and every placed corpus is moved to it.
    const u32 category = GetCorpusCategory();
    for (CHmsCorpus* corpus : m_Corpuss)
        if (CHmsZone* zone = corpus->GetZone())
            zone->MoveCorpusToCategory(corpus, category);
}

// ---------------------------------------------------------------- corpuses

void CHmsItem::AddCorpusToList(CHmsCorpus* corpus)
{
    // The first corpus added becomes the main one.
    if (!m_Corpuss.GetCount())
        m_MainCorpus = corpus;
    m_Corpuss.Add(corpus);
}

void CHmsItem::RemoveCorpusFromList(CHmsCorpus* corpus)
{
    const u32 count = m_Corpuss.GetCount();
    for (u32 i = 0; i < count; ++i)
    {
        if (m_Corpuss[i] != corpus)
            continue;
        // The last corpus fills the gap, so the order is not kept. A removed main corpus is
        // replaced by whichever corpus is now first.
        m_Corpuss[i] = m_Corpuss[count - 1];
        m_Corpuss.RemoveLast();
        if (m_MainCorpus == corpus)
            m_MainCorpus = m_Corpuss.GetCount() ? m_Corpuss[0] : nullptr;
        return;
    }
}

CHmsCorpus* CHmsItem::FindCorpus(const CHmsZone* zone) const
{
    const s32 index = IndexOfCorpusInZone(zone);
    // Only the first corpus in that zone is found.
    return index >= 0 ? m_Corpuss[u32(index)] : nullptr;
}

s32 CHmsItem::IndexOfCorpusInZone(const CHmsZone* zone) const
{
    for (u32 i = 0; i < m_Corpuss.GetCount(); ++i)
        if (m_Corpuss[i]->GetZone() == zone)
            return s32(i);
    return -1;
}

CHmsZone* CHmsItem::GetCorpusZone(u32 index) const
{
    CHmsCorpus* corpus = GetCorpus(index);
    return corpus ? corpus->GetZone() : nullptr;
}

// ---------------------------------------------------------------- placement

const GmIso4* CHmsItem::GetLocationInZone(const CHmsZone* zone) const
{
    const CHmsCorpus* corpus = FindCorpus(zone);
    return corpus ? &corpus->GetLocation() : nullptr;
}

void CHmsItem::SetLocationInZone(const GmIso4& location, const CHmsZone* zone)
{
    CHmsCorpus* moved = FindCorpus(zone);
    if (!moved)
        return;
    // With a single corpus, only the moved one changes.
    if (m_Corpuss.GetCount() > 1)
    {
        // D := D . C_old^-1 . new: the new location first, then the inverse
        // of the old one, then D's own.
        GmIso4 inverse;
        // Example: the old location is a translation by (1,0,0) and the new one by (3,0,0). The
        // change is then a translation by (2,0,0), so another corpus at (0,5,0) goes to (2,5,0).
        inverse.SetInverse(moved->GetLocation());
        GmIso4 change;
        change.SetProduct(location, inverse);
        for (CHmsCorpus* other : m_Corpuss)
        {
            if (other == moved)
                continue;
            GmIso4 placed;
            placed.SetProduct(change, other->GetLocation());
            // The rotation is orthonormalised after each product so that rounding does not skew
            // it.
            placed.m_Rot.Orthonormalize();
            other->SetLocation(placed, 0);
        }
    }
    // The moved corpus takes exactly the given location, not a product.
    moved->SetLocation(location, 0);
}

void CHmsItem::ApplyLocalTransform(const GmIso4& transform)
{
    for (CHmsCorpus* corpus : m_Corpuss)
    {
        GmIso4 placed;
        // The transform comes before each corpus's location in the product, the same order as the
        // change in SetLocationInZone.
        placed.SetProduct(transform, corpus->GetLocation());
        corpus->SetLocation(placed, 0);
    }
}

void CHmsItem::Translate(const GmVec3& offset)
{
    for (CHmsCorpus* corpus : m_Corpuss)
    {
        const GmIso4& location = corpus->GetLocation();
        GmVec3 turned;
        // The offset is turned by the inverse of each corpus's rotation before it is added to that
        // corpus's position.
        turned.SetInverseRotated(offset, location.m_Rot);
        GmVec3 moved = location.m_Trans;
        moved += turned;
        corpus->SetPosition(moved, 0);
    }
}

void CHmsItem::Rotate(const GmMat3& rotation)
{
    for (CHmsCorpus* corpus : m_Corpuss)
        corpus->Rotate(rotation);
}

void CHmsItem::RotateByQuat(const GmQuat& rotation)
{
    GmMat3 matrix;
    // The quaternion becomes a matrix, and every corpus is rotated by it.
    matrix.SetFromQuat(rotation);
    Rotate(matrix);
}

void CHmsItem::DetachFromZones()
{
    // Corpuses are taken from the end of the list. As in SetDynamicType, the loop ends only as
    // each zone removal takes its corpus out of the list.
    while (m_Corpuss.GetCount())
    {
        CHmsCorpus* corpus = m_Corpuss[m_Corpuss.GetCount() - 1];
        if (CHmsZone* zone = corpus->GetZone())
            zone->RemoveCorpus(corpus);
        else
        {
            RemoveCorpusFromList(corpus);
            delete corpus;
        }
    }
}

// ---------------------------------------------------------------- structure

CHmsPortal* CHmsItem::AddPortal(CHmsPortal* portal, CPlugTree* tree)
{
    // Null makes a new portal, which the item then holds through its reference list.
    if (!portal)
        portal = new CHmsPortal;
    portal->Attach(this, tree);
    m_Portals.AddCount(1);
    m_Portals[m_Portals.GetCount() - 1] = portal;
    // A portal may change the corpus category, so the corpuses are re-sorted and their zones
    // marked.
    OnStructureChanged();
    return portal;
}

void CHmsItem::RemovePortal(CHmsPortal* portal)
{
    // Only the first match is removed; a portal not in the list changes nothing.
    for (u32 i = 0; i < m_Portals.GetCount(); ++i)
    {
        if (m_Portals[i].Get() != portal)
            continue;
        // Held until unbound.
        CMwNodRef<CHmsPortal> held(portal);
        m_Portals.RemoveRange(i, 1);
        portal->Detach();
        OnStructureChanged();
        return;
    }
}

CHmsPortal* CHmsItem::GetPortal(u32 index) const
{
    // An index past the end answers null.
    return index < m_Portals.GetCount() ? m_Portals[index].Get() : nullptr;
}

void CHmsItem::SetChildZone(CHmsZone* zone)
{
    // Setting the same zone again changes nothing, so there is no re-sort.
    if (zone == m_ChildZone)
        return;
    m_ChildZone = zone;
    OnStructureChanged();
}

void CHmsItem::OnStructureChanged()
{
    ResortCorpuses();
    MarkStructureChanged();
}

void CHmsItem::MarkStructureChanged()
{
    // One scheduler tick is read and given to every zone that holds a corpus.
    u32 tick = 0;
    StoreSchedulerTick(&tick);
    for (CHmsCorpus* corpus : m_Corpuss)
        if (CHmsZone* zone = corpus->GetZone())
            zone->SetStructureTick(tick);
}

void CHmsItem::UpdateIsVisionStatic()
{
    // The item is vision static only when none of the conditions that lead to another category
    // holds: no portals, no child zone, no cast shadows, and not background. The emitter bit is
    // not consulted.
    SetIsVisionStatic(!m_Portals.GetCount() && !m_ChildZone && GetCountShadowTexCasted() == 0 &&
                      !GetIsBackground());
}

// ---------------------------------------------------------------- solid helpers

void CHmsItem::CreateSolid()
{
    // The local reference keeps the new solid alive until SetSolid has stored it.
    CMwNodRef<CPlugSolid> solid(new CPlugSolid);
    solid->CreateDefaultBoxTree();
    SetSolid(solid.Get());
}

namespace
{
// Sets IsPickable on the tree and its descendants: on exactly at depth
// `depth` below the root when depth >= 0, else everywhere.
void SetPickableWalk(CPlugTree* tree, s32 level, s32 depth, bool on)
{
    if (!tree)
        return;
    // Example with depth 1: the root gets false, its children true and its grandchildren false. on
    // is used only when depth is negative.
    tree->SetFlag(CPlugTree::Flag_IsPickable, depth < 0 ? on : level == depth);
    const u32 count = tree->GetChildCount();
    for (u32 i = 0; i < count; ++i)
        SetPickableWalk(tree->GetChild(i), level + 1, depth, on);
}
} // namespace

void CHmsItem::SetPickable()
{
    // Without a solid, nothing changes.
    if (m_Solid)
        SetPickableWalk(m_Solid->GetTree(), 0, -1, true);
}

void CHmsItem::SetPickableDepth(u32 depth)
{
    if (m_Solid)
        SetPickableWalk(m_Solid->GetTree(), 0, s32(depth), true);
}

void CHmsItem::ClearPickable()
{
    if (m_Solid)
        SetPickableWalk(m_Solid->GetTree(), 0, -1, false);
}

// ---------------------------------------------------------------- dynamics

namespace
{
// The first corpus's body, or null.
const CHmsDynaBody* FirstBody(const CHmsItem& item)
{
    const CHmsCorpus* corpus = item.GetCorpus(0);
    return corpus ? corpus->GetBody() : nullptr;
}

// A world vector of the body's current state in its own axes; zero without a body.
void InBodyAxes(const CHmsDynaBody* body, const GmVec3& world, GmVec3& out)
{
    if (body)
        out.SetRotated(world, body->GetNewerState().m_Location.m_Rot);
    else
        out = GmVec3{0.0f, 0.0f, 0.0f};
}
} // namespace

void CHmsItem::GetLinearVelocity(GmVec3& out) const
{
    const CHmsDynaBody* body = FirstBody(*this);
    // Without a body, out is passed in as the world vector but is then zeroed, so the answer is
    // zero.
    InBodyAxes(body, body ? body->GetLinearVelocity() : out, out);
}

void CHmsItem::GetAngularVelocity(GmVec3& out) const
{
    const CHmsDynaBody* body = FirstBody(*this);
    InBodyAxes(body, body ? body->GetAngularVelocity() : out, out);
}

void CHmsItem::GetPointVelocity(const GmVec3& point, GmVec3& out) const
{
    const CHmsDynaBody* body = FirstBody(*this);
    GmVec3 world{0.0f, 0.0f, 0.0f};
    if (body)
    {
        GmVec3 placed;
        // The point is placed with the newer state's location before the body gives its velocity.
        placed.SetTransformed(point, body->GetNewerState().m_Location);
        world = body->PointVelocity(placed);
    }
    InBodyAxes(body, world, out);
}

void CHmsItem::GetForceSum(GmVec3& out) const
{
    const CHmsDynaBody* body = FirstBody(*this);
    InBodyAxes(body, body ? body->GetForceSum() : out, out);
}

void CHmsItem::GetTorqueSum(GmVec3& out) const
{
    const CHmsDynaBody* body = FirstBody(*this);
    InBodyAxes(body, body ? body->GetTorqueSum() : out, out);
}

template <class F>
void CHmsItem::ForEachBody(F&& step)
{
    // Corpuses without a body are skipped, and every body gets the same call.
    for (CHmsCorpus* corpus : m_Corpuss)
        if (CHmsDynaBody* body = corpus->GetBody())
            step(*body);
}

void CHmsItem::SetLinearVelocity(const GmVec3& v)
{
    ForEachBody([&](CHmsDynaBody& body) { body.SetLocalLinearVelocity(v); });
}

void CHmsItem::SetAngularVelocity(const GmVec3& w)
{
    ForEachBody([&](CHmsDynaBody& body) { body.SetLocalAngularVelocity(w); });
}

void CHmsItem::AddForce(const GmVec3& f)
{
    ForEachBody([&](CHmsDynaBody& body) { body.AddLocalForce(f); });
}

void CHmsItem::AddTorque(const GmVec3& t)
{
    ForEachBody([&](CHmsDynaBody& body) { body.AddLocalTorque(t); });
}

void CHmsItem::AddForceAtPoint(const GmVec3& f, const GmVec3& point)
{
    ForEachBody([&](CHmsDynaBody& body) { body.AddLocalForceAtLocalPoint(f, point); });
}

void CHmsItem::AddImpulse(CMwMemberPath* path)
{
    // Both argument lookups share one cache; if either argument is missing, no impulse is applied.
    s32 cache = -1;
    const auto* direction = static_cast<const GmVec3*>(path->GetProcArg(0, MwPathKind_ArgVec3, cache));
    const auto* origin = static_cast<const GmVec3*>(path->GetProcArg(1, MwPathKind_ArgVec3, cache));
    if (direction && origin)
        AddImpulseAt(*direction, *origin);
}

void CHmsItem::AddImpulseAt(const GmVec3& direction, const GmVec3& origin)
{
    ForEachBody([&](CHmsDynaBody& body) { body.ApplyLocalImpulseAtLocalPoint(direction, origin); });
}

void CHmsItem::ApplyImpulse(const GmVec3& impulse)
{
    ForEachBody([&](CHmsDynaBody& body) { body.ApplyLocalImpulse(impulse); });
}

void CHmsItem::ResetDynamics()
{
    for (CHmsCorpus* corpus : m_Corpuss)
        corpus->ResetDynamics();
}

void CHmsItem::WriteDynaState(CClassicBuffer& stream, bool velocities)
{
    // Only the first corpus's state is written; an item placed nowhere writes nothing.
    if (CHmsCorpus* corpus = GetCorpus(0))
        corpus->WriteDynaState(stream, velocities);
}

bool CHmsItem::ReadDynaState(CClassicBuffer& stream, u32 slot, u32 time)
{
    // The time is stored before the read and kept even when the read fails or there is no corpus.
    // Slot 0 writes entry 1, and any other slot writes entry 0.
    m_StateTimes[slot ? 0 : 1] = time;
    CHmsCorpus* corpus = GetCorpus(0);
    return corpus && corpus->ReadDynaState(stream, slot);
}

bool CHmsItem::CastSegment(u32 group, const GmVec3& origin, const GmVec3& direction, f32& param) const
{
    // param is written only on a hit nearer than any earlier one; with no hit it keeps its value.
    bool hit = false;
    for (CHmsCorpus* corpus : m_Corpuss)
    {
        CHmsZone* zone = corpus->GetZone();
        const CHmsCollisionZone* collision = zone ? zone->GetCollisionZone() : nullptr;
        if (!collision)
            continue;
        const GmIso4& location = corpus->GetLocation();
        GmVec3 start;
        // The segment is put into each corpus's placement: the origin is transformed, and the
        // direction is turned by the inverse rotation.
        start.SetTransformed(origin, location);
        GmVec3 vector;
        vector.SetInverseRotated(direction, location.m_Rot);
        f32 t = 0.0f;
        // Example: hits at 0.7 and then 0.3 leave param at 0.3.
        if (collision->CastSegment(group, start, vector, t) && (!hit || t < param))
        {
            param = t;
            hit = true;
        }
    }
    return hit;
}

// ---------------------------------------------------------------- members

u32 CHmsItem::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Each computed member answers from its flag bits as a u32, with booleans as 0 or 1; other ids
    // go to the base.
    switch (MwCurrentMemberId(path))
    {
    case Member_CollisionGroup:
        return MwAnswerValue<u32>(path, out, GetCollisionGroup());
    case Member_DynamicType:
        return MwAnswerValue<u32>(path, out, GetDynamicType());
    case Member_ContactInterest:
        return MwAnswerValue<u32>(path, out, GetContactInterest());
    case Member_KinematicOnly:
        return MwAnswerValue<u32>(path, out, GetKinematicOnly());
    case Member_IsVisionStatic:
        return MwAnswerValue<u32>(path, out, GetIsVisionStatic());
    case Member_IsCollisionStatic:
        return MwAnswerValue<u32>(path, out, GetIsCollisionStatic());
    case Member_IsBackground:
        return MwAnswerValue<u32>(path, out, GetIsBackground());
    case Member_IsLightEmitter:
        return MwAnswerValue<u32>(path, out, GetIsLightEmitter());
    case Member_IsNotOccluderForLightMap:
        return MwAnswerValue<u32>(path, out, GetIsNotOccluderForLightMap());
    case Member_CountShadowTexCasted:
        return MwAnswerValue<u32>(path, out, GetCountShadowTexCasted());
    case Member_CanSelfShadow:
        return MwAnswerValue<u32>(path, out, GetCanSelfShadow());
    case Member_ShadowCasterGroupId:
        return MwAnswerValue<u32>(path, out, GetShadowCasterGroupId());
    case Member_VisibleId:
        return MwAnswerValue<u32>(path, out, GetVisibleId());
    default:
        return CMwNod::VirtualGet(path, out);
    }
}

u32 CHmsItem::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id == Member_Solid)
    {
        u32 result = MwParam_Ok;
        // A path that goes past the solid is forwarded to it; otherwise the value is taken as the
        // new solid node.
        if (MwForwardPastNod(path, m_Solid, result,
                             [&](CMwNod& solid) { return solid.ParamSet(path, value); }))
            return result;
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A node of another class is refused. Null passes here, and SetSolid then ignores it.
        if (nod && !nod->IsKindOf(CPlugSolid::ClassId))
            return MwParam_NotFound;
        SetSolid(static_cast<CPlugSolid*>(nod));
        return MwParam_Ok;
    }
    // Ids outside the computed range go to the base.
    if (id < Member_CollisionGroup || id > Member_VisibleId)
        return CMwNod::VirtualSet(path, value);
    u32 v = 0;
    // A value that cannot be taken as a u32 is refused before any setter runs.
    if (!MwTakeValue(path, value, v))
        return MwParam_NullOrRange;
    switch (id)
    {
    case Member_CollisionGroup:
        SetCollisionGroup(v);
        break;
    case Member_DynamicType:
        SetDynamicType(v);
        break;
    case Member_ContactInterest:
        SetContactInterest(v);
        break;
    case Member_KinematicOnly:
        SetKinematicOnly(v != 0);
        break;
    case Member_IsVisionStatic:
        SetIsVisionStatic(v != 0);
        break;
    case Member_IsCollisionStatic:
        SetIsCollisionStatic(v != 0);
        break;
    case Member_IsBackground:
        SetIsBackground(v != 0);
        break;
    case Member_IsLightEmitter:
        SetIsLightEmitter(v != 0);
        break;
    case Member_IsNotOccluderForLightMap:
        SetIsNotOccluderForLightMap(v != 0);
        break;
    case Member_CountShadowTexCasted:
        // Clamped to 255 so that the setter's mask does not wrap a large count.
        SetCountShadowTexCasted(std::min<u32>(v, 255), true);
        break;
    case Member_CanSelfShadow:
        SetCanSelfShadow(v != 0);
        break;
    case Member_ShadowCasterGroupId:
        SetShadowCasterGroupId(v);
        break;
    case Member_VisibleId:
        SetVisibleId(std::min<u32>(v, 255));
        break;
    default:
        break;
    }
    return MwParam_Ok;
}

// ---------------------------------------------------------------- chunks

void CHmsItem::ReadOldFlags(CClassicArchive& ar, u32 chunkId)
{
    u32 version = 0;
    // The version is read and not used.
    ar.ReadNat32(&version);
    u32 lightEmitter = 0;
    u32 background = 0;
    // Chunks 6 and 7 carry the emitter flag, and chunks 5 and up also carry the background flag.
    if (chunkId == ClassId + 0x6 || chunkId == ClassId + 0x7)
    {
        ar.ReadBool(&lightEmitter);
        SetFlagBit(Flag_IsLightEmitter, lightEmitter != 0);
    }
    if (chunkId >= ClassId + 0x5)
    {
        ar.ReadBool(&background);
        SetFlagBit(Flag_IsBackground, background != 0);
    }
    u32 collidable = 0;
    u32 contact = 0;
    u32 dynamic = 0;
    ar.ReadBool(&collidable);
    ar.ReadBool(&contact);
    ar.ReadBool(&dynamic);
    // The three booleans map onto the current settings: collidable to Build, contact to Standard,
    // and dynamic to Point.
    SetCollisionGroup(collidable ? EHmsCollisionGroup_Build : EHmsCollisionGroup_None);
    SetContactInterest(contact ? EHmsContactInterest_Standard : EHmsContactInterest_None);
    SetDynamicType(dynamic ? EHmsDynamicType_Point : EHmsDynamicType_None);
    // Chunk 3 stores shadows as a boolean, taken as a count of two. Chunks 4 to 7 store the count
    // as a byte, and the base chunk stores none.
    if (chunkId == ClassId + 0x3)
    {
        u32 shadows = 0;
        ar.ReadBool(&shadows);
        SetCountShadowTexCasted(shadows ? 2 : 0, true);
    }
    else if (chunkId != ClassId)
    {
        u8 count = 0;
        ar.ReadNat8(&count);
        SetCountShadowTexCasted(count, true);
    }
}

// The base chunk and chunks 3 to 7 are old flag forms, which ReadOldFlags only reads.
u32 CHmsItem::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
    case ClassId + 0x3:
    case ClassId + 0x4:
    case ClassId + 0x5:
    case ClassId + 0x6:
    case ClassId + 0x7:
        ReadOldFlags(ar, chunkId);
        return 0;
    case ClassId + 0x1:
    {
        CMwNod* nod = m_Solid;
        // Writing stores the current solid; reading replaces it only when a node came back.
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugSolid::ClassId);
        if (!ar.IsWriting() && nod)
        {
            CMwNodRef<CPlugSolid> solid(static_cast<CPlugSolid*>(nod));
            // A solid bound to a file stays the file's: the item gets an
            // instance of it, so that no two items share one.
            if (solid->GetFid())
                solid = solid->Instantiate();
            SetSolid(solid.Get());
        }
        return 0;
    }
    case ClassId + 0x2:
    {
        // An old portal list: the nodes are read and dropped.
        u32 count = 0;
        ar.ReadNat32(&count);
        PlugCheckCount(ar, count, 4);
        // Each stored node reference is read and then discarded.
        for (u32 i = 0; i < count; ++i)
            CSystemNodArchive::ArchiveDroppedNodRef(ar);
        return 0;
    }
    case ClassId + 0x8:
    {
        u32 version = 0;
        ar.ReadNat32(&version);
        u32 word = 0;
        GxArchiveRawWord(ar, word);
        // Only these bits come from the word. The collision-static bit copies the vision-static
        // bit, and bit 11 selects the Build group.
        const u32 kept = Flag_ShadowCountMask | Flag_IsVisionStatic | Flag_IsBackground | Flag_IsLightEmitter;
        m_Flags = (m_Flags & ~kept) | (word & kept);
        SetFlagBit(Flag_IsCollisionStatic, (word & Flag_IsVisionStatic) != 0);
        SetCollisionGroup((word & (1u << 11)) ? EHmsCollisionGroup_Build : EHmsCollisionGroup_None);
        // This chunk carries no dynamic type or visible id, so they are set to None and 0.
        SetDynamicType(EHmsDynamicType_None);
        u32 contact = 0;
        ar.ReadBool(&contact);
        SetContactInterest(contact ? EHmsContactInterest_Standard : EHmsContactInterest_None);
        SetVisibleId(0);
        return 0;
    }
    case ClassId + 0x9:
    case ClassId + 0xA:
    {
        u32 flags = m_Flags;
        // Writing stores the flags and, for chunk 0xA, the group word. Reading fills local copies
        // first and checks them before they are used.
        GxArchiveRawWord(ar, flags);
        u32 group = chunkId == ClassId + 0xA ? m_GroupWord : 0;
        if (chunkId == ClassId + 0xA)
            GxArchiveRawWord(ar, group);
        if (!ar.IsWriting())
        {
            // Groups the zones do not hold are read as None.
            if (((flags & Flag_CollisionGroupMask) >> Flag_CollisionGroupShift) > CollisionGroupMax)
                flags &= ~u32(Flag_CollisionGroupMask);
            m_Flags = flags;
            // Only the shadow caster group id bits of the group word are kept.
            m_GroupWord = group & GroupWord_ShadowCasterGroupIdMask;
        }
        return 0;
    }
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}
