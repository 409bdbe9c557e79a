// CHmsContactList: the contact collector of the collision zone. Shape tests
// fill the GmContact part of each record; the collision zone completes the
// record with the two corpuses, their tree nodes and the collision-pair row
// that produced it. The dynamic zone owns one list; every tree node that
// needs a sphere collector owns one through its scene attachment.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmContact.h"

class CHmsCorpus;
class CPlugTree;
struct SHmsCollisionGroupPair;

// One contact between two corpuses: A is the corpus being collided, B its
// partner (or the owner of a static element).
struct CHmsRawContact
{
    CHmsCorpus* m_CorpusA = nullptr;
    CPlugTree* m_TreeA = nullptr;
    CHmsCorpus* m_CorpusB = nullptr;
    CPlugTree* m_TreeB = nullptr;
    GmContact m_Contact{};
    const SHmsCollisionGroupPair* m_Pair = nullptr;

    // Turns the contact to B's view: normal and penetration negated, the
    // two surface ids exchanged (the point stays).
    void TurnToB();
};

class CHmsContactList : public GmContactList
{
public:
    static constexpr u32 RoomAtStart = 50;

    CHmsContactList() { m_Records.Reserve(RoomAtStart); }

    GmContact* AddContact() override;
    GmContact* GetContact(u32 i) override { return &m_Records[i].m_Contact; }
    u32 GetCount() const override { return m_Records.GetCount(); }

    CHmsRawContact& GetRecord(u32 i) { return m_Records[i]; }
    const CHmsRawContact& GetRecord(u32 i) const { return m_Records[i]; }
    void AddRecord(const CHmsRawContact& record) { m_Records.Add(record); }
    // Forgets every record (the room stays).
    void Reset() { m_Records.SetCount(0); }

    // Set while the list waits in a collision zone's pending collectors.
    u32 m_Queued = 0;

private:
    CFastBuffer<CHmsRawContact> m_Records;
};
