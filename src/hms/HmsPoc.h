// CHmsPoc: a point object: something placed in a zone without an item (a
// camera, a light, an audio listener, a sound source, a force field). While
// switched on it runs its update once per frame in per-frame buffer 32, and
// it follows portals: when its position passes through a portal of its zone
// it moves to the zone behind.
//
// A portal without a linked portal, or whose linked portal has no zone, is
// skipped.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "hms/HmsZoneElem.h"

#include <functional>

class CHmsPortal;
class CHmsZone;
class CMwCmdFastCall;

class CHmsPoc : public CHmsZoneElem
{
    MW_DECLARE_CLASS(CHmsPoc, 0x06007000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_SwitchOn = ClassId,
        Member_SwitchOff = ClassId + 1,
    };

    CHmsPoc();
    ~CHmsPoc() override;

    // The overridable operations of point objects, in their order.
    // Copies the location; moved := true.
    virtual void SetLocation(const GmIso4& location);
    // Sets both; forgets the last portal.
    virtual void SetZoneAndLocation(CHmsZone* zone, const GmIso4& location);
    // Nothing here.
    virtual void Update();
    // Installs the command in buffer 32.
    virtual void SwitchOn();
    // Removes the command; forgets the last portal (the crossed flag stays).
    virtual void SwitchOff();
    // Moves through the portals of the zone the position passed through.
    virtual void UpdatePortalCrossing();
    // Nothing here.
    virtual void OnPortalCrossed(CHmsPortal* portal);

    bool IsSwitchedOn() const { return m_SwitchedOn != 0; }
    bool IsMoved() const { return m_Moved != 0; }
    bool IsCrossed() const { return m_Crossed != 0; }
    // Only camera links clear it.
    void SetCrossed(bool crossed) { m_Crossed = crossed ? 1u : 0u; }
    CHmsPortal* GetLastPortal() const { return m_LastPortal; }
    const GmVec3& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const GmVec3& velocity) { m_Velocity = velocity; }
    CMwCmdFastCall* GetCommand() const { return m_Command.Get(); }

    // Each portal of the zone's portal carriers, in bucket and list order.
    static void ForEachPortalOf(CHmsZone* zone, const std::function<void(CHmsPortal*)>& visit);

protected:
    // The update of listeners and sound sources: the crossing pass when moved.
    void UpdateWhenMoved();

    u32 m_Moved = 0;
    GmVec3 m_Velocity{0.f, 0.f, 0.f};
    CMwNodRef<CMwCmdFastCall> m_Command;
    u32 m_SwitchedOn = 0;
    CHmsPortal* m_LastPortal = nullptr; // not counted
    u32 m_Crossed = 0;
};
