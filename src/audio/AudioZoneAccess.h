// CAudioZoneAccess: how the audio port and its sounds reach the managed
// scene's zones, portals and listener. Those classes live in the hms module,
// above this one, so the port goes through this interface, which hms
// implements and installs when its engine starts (and removes at shutdown).
// Zones, portals and the listener are passed and answered as plain nodes;
// every operation answers nothing (false, null, 0) for a node of another kind.
//
// Without an installed access nothing is a zone, the listener is in no zone,
// and the calls below that change the scene do nothing.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"

class CPlugSound;

class CAudioZoneAccess
{
public:
    virtual ~CAudioZoneAccess() = default;

    // ---- Zones ----
    virtual bool IsZone(CMwNod* nod) = 0;
    // Registers the sound with the zone (the zone's effects reach it, and
    // the zone becomes a dependant of the sound); RemoveSound takes it out,
    // order kept.
    virtual void AddSound(CMwNod* zone, CPlugSound* sound) = 0;
    virtual void RemoveSound(CMwNod* zone, CPlugSound* sound) = 0;
    // The sounds registered in the zone, in their order.
    virtual u32 GetSoundCount(CMwNod* zone) = 0;
    virtual CPlugSound* GetSound(CMwNod* zone, u32 index) = 0;
    virtual void SetReverbActive(CMwNod* zone, bool active) = 0;

    // ---- Portals ----
    // The portals of the items of the zone's portal-carrier corpora, in
    // their order.
    virtual u32 GetPortalCount(CMwNod* zone) = 0;
    virtual CMwNod* GetPortal(CMwNod* zone, u32 index) = 0;
    virtual bool SoundCanPassThrough(CMwNod* portal) = 0;
    // The portal's own zone, and the zone of the portal it is linked to.
    virtual CMwNod* GetPortalZone(CMwNod* portal) = 0;
    virtual CMwNod* GetLinkedPortalZone(CMwNod* portal) = 0;

    // ---- The listener ----
    // Switches the listener point object on or off.
    virtual void SwitchListener(CMwNod* listener, bool on) = 0;
    // The zone the listener is in.
    virtual CMwNod* GetListenerZone(CMwNod* listener) = 0;
    // The listener's location (its rotation's first column is its side
    // axis, the third its front, the second its top), or null.
    virtual const GmIso4* GetListenerLocation(CMwNod* listener) = 0;
    // The portal a change notice of the listener tells it has just crossed,
    // or null when the notice is another one.
    virtual CMwNod* GetCrossedPortal(CMwNod* listener, u32 changeCode, const void* value) = 0;
};

// The process-wide access, null by default.
void SetAudioZoneAccess(CAudioZoneAccess* access);
CAudioZoneAccess* GetAudioZoneAccess();
