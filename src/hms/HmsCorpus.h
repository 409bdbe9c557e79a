// CHmsCorpus: one placement of an item in a zone. The zone owns the corpus
// and keeps it in the bucket of its item's category; the item lists it. For
// a dynamic item the corpus owns the item's rigid body in that zone and
// reports the body's older state as its location. Corpuses are made and
// deleted only by zones and never archived on their own.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "geometry/GmIso4.h"
#include "hms/HmsContact.h"
#include "hms/HmsZoneElem.h"

class CClassicBuffer;
class CHmsDynaBody;
class CHmsItem;
class CHmsPortal;
struct GmMat3;

class CHmsCorpus : public CHmsZoneElem
{
    MW_DECLARE_CLASS(CHmsCorpus, 0x06002000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Item = ClassId,
        Member_Location = ClassId + 1,
    };

    CHmsCorpus();
    // Deletes the body and frees the contacts.
    ~CHmsCorpus() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Overridable operations ----
    // With a body, the placement of the body's older state; else Location.
    const GmIso4& GetLocation() const override;
    // The body's state record (nothing without a body).
    virtual void WriteDynaState(CClassicBuffer& stream, bool velocities);
    // Reads a state record into the body's older state (slot 1) or newer
    // state (slot 0); false without a body or when the record is refused.
    virtual bool ReadDynaState(CClassicBuffer& stream, u32 slot);
    // The body's third state operation: nothing.
    virtual void OnDynaStateDone(CClassicBuffer& stream, u32 value);

    // ---- Item and body ----
    CHmsItem* GetItem() const { return m_Item; }
    // Stores the item and remakes the body: deleted, then, for a dynamic
    // item, made on the item's solid's mass record in mode DynamicType - 1.
    void SetItem(CHmsItem* item);
    CHmsDynaBody* GetBody() const { return m_Body; }

    // ---- Placement; each change runs the change step ----
    // Location (and both body states) := location.
    void SetLocation(const GmIso4& location, u32 level = 0);
    // Only the translation (both body states' positions).
    void SetPosition(const GmVec3& position, u32 level = 0);
    // Turns in the corpus's own axes: the body's newer rotation, or the
    // location's, becomes old x rotation.
    void Rotate(const GmMat3& rotation);
    // Location := the blend of the body's two states by the fraction.
    void SetFromBodyBlend(f32 fraction);
    // The same item behind a portal: the other corpus's placement, brought
    // into this zone by the inverse of the transfer, blended with this one's
    // as (1 - fraction) x that + fraction x this (translation linearly,
    // rotation by slerp); this corpus takes the blend and the other the
    // blend carried by the transfer. With a body on both sides their
    // velocities are blended the same way, each given in its zone's axes.
    void BlendAcrossPortal(f32 fraction, CHmsCorpus* other, const GmIso4& transfer);
    // Change level := max(change level, level); the item's crossed flag
    // cleared and its change tick stored.
    void OnLocationChanged(u32 level);

    // ---- Contacts ----
    CFastBuffer<CHmsContact>& GetContacts() { return m_Contacts; }
    void ClearContacts() { m_Contacts.SetCount(0); }
    // Contacts cleared and the body reset.
    void ResetDynamics();

    // ---- Skeleton ----
    // Least form, completed by the skeleton work: the zone-space location of
    // each bone of the corpus's skeleton, bone by bone, filled by whoever
    // poses it; empty for a corpus without a skeleton. The renderer skins
    // the corpus's visuals with them.
    CExactArray<GmIso4>& GetBoneMatrices() { return m_BoneMatrices; }
    const CExactArray<GmIso4>& GetBoneMatrices() const { return m_BoneMatrices; }

    // ---- State of the crossing pass and the collision manager ----
    s32 GetMovableIndex() const { return m_MovableIndex; }
    void SetMovableIndex(s32 index) { m_MovableIndex = index; }
    bool IsActive() const { return m_IsActive != 0; }
    void SetActive(bool active) { m_IsActive = active ? 1u : 0u; }
    CHmsPortal* GetLastPortal() const { return m_LastPortal; }
    void SetLastPortal(CHmsPortal* portal) { m_LastPortal = portal; }
    u32 GetChangeLevel() const { return m_ChangeLevel; }
    void SetChangeLevel(u32 level) { m_ChangeLevel = level; }

private:
    void DeleteBody();

    CHmsDynaBody* m_Body = nullptr; // owned
    s32 m_MovableIndex = -1;
    CFastBuffer<CHmsContact> m_Contacts;
    u32 m_IsActive = 1;
    CHmsItem* m_Item = nullptr;
    CHmsPortal* m_LastPortal = nullptr;
    u32 m_ChangeLevel = 0;
    CExactArray<GmIso4> m_BoneMatrices;
};
