// CHmsAudioZoneAccess: the managed scene's answer to the audio port's zone
// access (audio/AudioZoneAccess.h). Each operation tests the node's kind by
// its class id (CHmsZone, CHmsPortal, CHmsListener), then runs the class's
// own operation; a node of another kind, or none, gets nothing (false, null,
// 0) and changes nothing.
//
// A zone's portals are those of the items of its portal-carrier corpora, in
// bucket order and each item's portal order (CHmsPoc::ForEachPortalOf). The
// listener's location is its placement in its zone (its rotation's columns
// are its side, top and front axes); a portal crossing is the listener's
// PortalCrossedId notice, whose value is the portal.
//
// The managed-scene engine installs one for the process from its Init and
// removes it in its Shutdown and its destruction (Install/Uninstall; tests
// call them directly).
#pragma once

#include "audio/AudioZoneAccess.h"

class CHmsAudioZoneAccess : public CAudioZoneAccess
{
public:
    bool IsZone(CMwNod* nod) override;
    void AddSound(CMwNod* zone, CPlugSound* sound) override;
    void RemoveSound(CMwNod* zone, CPlugSound* sound) override;
    u32 GetSoundCount(CMwNod* zone) override;
    CPlugSound* GetSound(CMwNod* zone, u32 index) override;
    void SetReverbActive(CMwNod* zone, bool active) override;

    u32 GetPortalCount(CMwNod* zone) override;
    CMwNod* GetPortal(CMwNod* zone, u32 index) override;
    bool SoundCanPassThrough(CMwNod* portal) override;
    CMwNod* GetPortalZone(CMwNod* portal) override;
    CMwNod* GetLinkedPortalZone(CMwNod* portal) override;

    void SwitchListener(CMwNod* listener, bool on) override;
    CMwNod* GetListenerZone(CMwNod* listener) override;
    const GmIso4* GetListenerLocation(CMwNod* listener) override;
    CMwNod* GetCrossedPortal(CMwNod* listener, u32 changeCode, const void* value) override;

    // The process's access: installed by the managed-scene engine. Uninstall
    // leaves an access installed by someone else in place.
    static void Install();
    static void Uninstall();
    static bool IsInstalled();
};
