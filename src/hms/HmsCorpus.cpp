/*
 * Keeps one zone placement of an item and, for a dynamic item, an owned rigid body in step with
 * it. Item is exposed read-only and Location writable; writes to Location arrive through
 * VirtualSet, which routes them to SetLocation so the body follows. SetItem discards any body and
 * builds a new one at the stored location. SetLocation, SetPosition and SetFromBodyBlend write the
 * placement, then call OnLocationChanged, which raises the change level and stamps the item's
 * change tick. State archiving is passed straight to the body.
 */
#include "hms/HmsCorpus.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMat3.h"
#include "hms/HmsDynaBody.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/solid/PlugSolid.h"

#include <algorithm>

MW_REGISTER_CLASS(CHmsCorpus, CHmsZoneElem)

struct CHmsCorpus::SMwMembers
{
    using C = CHmsCorpus;
    static inline CMwMemberInfoClass Item =
        MwMemberClass(Member_Item, "Item", MW_FIELD(C, m_Item), "Item", MwAccess_Read, MwToolFlags_Default,
                      &CHmsItem::s_MwClassInfo);
    // The VirtualSet access flag sends writes of this member through VirtualSet below, so a
    // scripted write moves the body too.
    static inline CMwMemberInfo Location =
        MwMemberValue(EMwType_Iso4, Member_Location, "Location", MW_FIELD(C, m_Location), "Location",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {&Item, &Location};
};
MW_REGISTER_MEMBERS(CHmsCorpus, CHmsCorpus::SMwMembers::Table)

CHmsCorpus::CHmsCorpus() = default;

CHmsCorpus::~CHmsCorpus()
{
    DeleteBody();
}

u32 CHmsCorpus::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Location)
        return CHmsZoneElem::VirtualSet(path, value);
    GmIso4 location;
    // A value that can't be taken is refused and leaves the location unchanged.
    if (!MwTakeValue(path, value, location))
        return MwParam_NullOrRange;
    SetLocation(location, 0);
    return MwParam_Ok;
}

const GmIso4& CHmsCorpus::GetLocation() const
{
    // With a body, the stored Location can lag behind; the older body state is what callers see.
    return m_Body ? m_Body->GetOlderState().m_Location : m_Location;
}

void CHmsCorpus::WriteDynaState(CClassicBuffer& stream, bool velocities)
{
    if (m_Body)
        m_Body->WriteState(stream, velocities);
}

bool CHmsCorpus::ReadDynaState(CClassicBuffer& stream, u32 slot)
{
    // A nonzero slot picks the older state, zero the newer; without a body the stream is not
    // touched.
    return m_Body && m_Body->ReadState(stream, slot != 0);
}

void CHmsCorpus::OnDynaStateDone(CClassicBuffer& stream, u32 value)
{
    if (m_Body)
        m_Body->ArchiveStateExtra(stream, value);
}

void CHmsCorpus::DeleteBody()
{
    delete m_Body;
    m_Body = nullptr;
}

void CHmsCorpus::SetItem(CHmsItem* item)
{
    m_Item = item;
    // The old body goes even when the same item is set again, so its velocities and both states
    // are lost.
    DeleteBody();
    // A null item or a non-dynamic one leaves the corpus without a body.
    if (!item || item->GetDynamicType() == EHmsDynamicType_None)
        return;
    // An item without a solid has no mass record yet: the body reads the
    // default one until the item gets a solid.
    const CPlugSolid* solid = item->GetSolid();
    // A null mass record makes the body fall back to its shared default record.
    m_Body = new CHmsDynaBody(solid ? &solid->GetMassProperties() : nullptr);
    m_Body->SetMode(item->GetDynamicType() - 1);
    // A body remade for a placed corpus starts where the corpus stands.
    m_Body->SetLocation(m_Location);
}

void CHmsCorpus::SetLocation(const GmIso4& location, u32 level)
{
    m_Location = location;
    // The body's SetLocation writes the older state and copies it into the newer, so both match
    // the new location.
    if (m_Body)
        m_Body->SetLocation(location);
    OnLocationChanged(level);
}

void CHmsCorpus::SetPosition(const GmVec3& position, u32 level)
{
    m_Location.m_Trans = position;
    // Only the translations of both states change; rotation, orientation and inertia stay as they
    // were.
    if (m_Body)
        m_Body->SetPositionBoth(position);
    OnLocationChanged(level);
}

void CHmsCorpus::Rotate(const GmMat3& rotation)
{
    if (m_Body)
    {
        // With a body, only the newer state's rotation turns; the stored location follows at the
        // next SetFromBodyBlend.
        m_Body->RotateBy(rotation);
        return;
    }
    // The turn is in the corpus's own axes (old rotation x rotation), as the
    // body's RotateBy does, so a corpus turns the same with or without a body.
    GmIso4 location = m_Location;
    location.m_Rot.PostMultiply(rotation);
    location.m_Rot.Orthonormalize();
    // Written back through SetLocation so the change step runs at level 0.
    SetLocation(location, 0);
}

void CHmsCorpus::SetFromBodyBlend(f32 fraction)
{
    if (!m_Body)
        return;
    // Fraction 0 gives the older state, 1 the newer, 0.25 a quarter of the way; the body's states
    // stay as they are.
    m_Location.SetBlend(m_Body->GetOlderState().m_Location, m_Body->GetNewerState().m_Location, fraction);
    OnLocationChanged(0);
}

void CHmsCorpus::BlendAcrossPortal(f32 fraction, CHmsCorpus* other, const GmIso4& transfer)
{
    GmIso4 back;
    back.SetInverse(transfer);
    GmIso4 otherHere;
    // The other corpus's placement with the transfer undone, so both placements are in this zone's
    // frame before blending.
    otherHere.SetProduct(other->GetLocation(), back);
    GmIso4 blend;
    // Both locations are read here, before either SetLocation below overwrites them.
    blend.SetBlend(otherHere, GetLocation(), fraction);
    GmIso4 blendThere;
    // The blend carried forward by the transfer is the same placement in the other corpus's zone.
    blendThere.SetProduct(blend, transfer);
    if (m_Body && other->m_Body)
    {
        // (SetRotated is Rt v: back through the transfer; SetInverseRotated is
        // R v: forward.)
        GmVec3 otherLinear;
        GmVec3 otherAngular;
        // Rotated back through the transfer so both velocity pairs are in this zone's axes before
        // mixing.
        otherLinear.SetRotated(other->m_Body->GetLinearVelocity(), transfer);
        otherAngular.SetRotated(other->m_Body->GetAngularVelocity(), transfer);
        // Fraction 0.25 gives 0.75 of the other's velocity plus 0.25 of this one's.
        const GmVec3 linear = otherLinear * (1.f - fraction) + m_Body->GetLinearVelocity() * fraction;
        const GmVec3 angular = otherAngular * (1.f - fraction) + m_Body->GetAngularVelocity() * fraction;
        GmVec3 linearThere;
        GmVec3 angularThere;
        // The mixed velocities rotated forward again, for the other corpus's zone.
        linearThere.SetInverseRotated(linear, transfer);
        angularThere.SetInverseRotated(angular, transfer);
        m_Body->SetLinearVelocity(linear);
        m_Body->SetAngularVelocity(angular);
        other->m_Body->SetLinearVelocity(linearThere);
        other->m_Body->SetAngularVelocity(angularThere);
    }
    // SetLocation leaves velocities alone, so the velocities set above survive; both body states
    // take the blend.
    SetLocation(blend);
    other->SetLocation(blendThere);
}

void CHmsCorpus::OnLocationChanged(u32 level)
{
    // The level only rises here: a stored 2 with level 0 stays 2; only SetChangeLevel lowers it.
    m_ChangeLevel = std::max(m_ChangeLevel, level);
    if (!m_Item)
        return;
    // Without an item only the level is recorded.
    m_Item->SetCrossed(false);
    u32 tick = 0;
    StoreSchedulerTick(&tick);
    m_Item->SetChangeTick(tick);
}

void CHmsCorpus::ResetDynamics()
{
    // Contacts are dropped; the body's reset zeroes velocities, forces and torques and puts the
    // states back in their starting order.
    ClearContacts();
    if (m_Body)
        m_Body->Reset();
}
