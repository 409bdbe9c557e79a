// Test helper: a zone access of the tests' own. Zones and portals are plain
// nodes the test declares here; the listener's zone and location are set by
// the test. CAudioZoneScope installs one access for a test and puts the
// previous one back.
#pragma once

#include "audio/AudioZoneAccess.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

// Each override answers from two maps keyed by node pointer. A node is a zone only once a test has
// declared it, through AddZone, AddPortal or Zone. Every query checks IsZone or the portal map
// before it reads with operator[], so asking about an unknown node returns 0, nullptr or false and
// adds no entry.
class CFakeAudioZoneAccess : public CAudioZoneAccess
{
public:
    // Per-zone state: sounds in the order AddSound added them, portals in the order AddPortal
    // declared them, and the reverb flag written by SetReverbActive.
    struct SZone
    {
        std::vector<CPlugSound*> m_Sounds;
        std::vector<CMwNod*> m_Portals;
        bool m_Reverb = false;
    };
    struct SPortal
    {
        CMwNod* m_Zone = nullptr;
        CMwNod* m_LinkedZone = nullptr;
        // Defaults to true, so a portal lets sound through unless the test says otherwise.
        bool m_SoundPasses = true;
    };
    // The change code the listener sends when it crosses a portal (its
    // value is the portal).
    static constexpr u32 CrossedCode = 0x0600A000;

    // Starts at identity so that GetListenerLocation returns a defined transform before a test
    // sets one.
    CFakeAudioZoneAccess() { m_Location.SetIdentity(); }

    // operator[] default-constructs an entry only if none exists, so declaring a zone again keeps
    // its sounds and portals.
    void AddZone(CMwNod* zone) { m_Zones[zone]; }
    // A portal of zone leading to linked.
    void AddPortal(CMwNod* portal, CMwNod* zone, CMwNod* linked, bool soundPasses)
    {
        m_Portals[portal] = {zone, linked, soundPasses};
        // The portal is listed only under zone, so the link runs one way: linked gets no portal
        // back unless the test declares one.
        m_Zones[zone].m_Portals.push_back(portal);
        // Declares the linked zone as well, so IsZone holds for it and its queries answer.
        m_Zones[linked];
    }
    // Unlike the overrides, this declares the node as a zone if it was not one yet.
    SZone& Zone(CMwNod* zone) { return m_Zones[zone]; }

    bool IsZone(CMwNod* nod) override { return nod && m_Zones.count(nod) != 0; }
    void AddSound(CMwNod* zone, CPlugSound* sound) override
    {
        if (!IsZone(zone))
            return;
        std::vector<CPlugSound*>& sounds = m_Zones[zone].m_Sounds;
        // A sound that is already listed is not added twice, so GetSoundCount counts distinct
        // sounds.
        if (std::find(sounds.begin(), sounds.end(), sound) == sounds.end())
            sounds.push_back(sound);
    }
    void RemoveSound(CMwNod* zone, CPlugSound* sound) override
    {
        if (!IsZone(zone))
            return;
        std::vector<CPlugSound*>& sounds = m_Zones[zone].m_Sounds;
        // Erase-remove drops every copy of the sound and does nothing if it is absent.
        sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
    }
    u32 GetSoundCount(CMwNod* zone) override
    {
        return IsZone(zone) ? static_cast<u32>(m_Zones[zone].m_Sounds.size()) : 0;
    }
    CPlugSound* GetSound(CMwNod* zone, u32 index) override
    {
        // The index is checked against GetSoundCount, which is 0 for an unknown zone, so m_Zones
        // is read only for declared zones and valid indices.
        return index < GetSoundCount(zone) ? m_Zones[zone].m_Sounds[index] : nullptr;
    }
    void SetReverbActive(CMwNod* zone, bool active) override
    {
        if (IsZone(zone))
            m_Zones[zone].m_Reverb = active;
    }
    u32 GetPortalCount(CMwNod* zone) override
    {
        return IsZone(zone) ? static_cast<u32>(m_Zones[zone].m_Portals.size()) : 0;
    }
    CMwNod* GetPortal(CMwNod* zone, u32 index) override
    {
        return index < GetPortalCount(zone) ? m_Zones[zone].m_Portals[index] : nullptr;
    }
    bool SoundCanPassThrough(CMwNod* portal) override
    {
        // count runs first so that an unknown portal is not inserted by operator[]; an unknown
        // portal blocks sound.
        return m_Portals.count(portal) && m_Portals[portal].m_SoundPasses;
    }
    CMwNod* GetPortalZone(CMwNod* portal) override
    {
        return m_Portals.count(portal) ? m_Portals[portal].m_Zone : nullptr;
    }
    CMwNod* GetLinkedPortalZone(CMwNod* portal) override
    {
        return m_Portals.count(portal) ? m_Portals[portal].m_LinkedZone : nullptr;
    }
    // Keeps every call in order, so a test can check which listeners were switched and how.
    void SwitchListener(CMwNod* listener, bool on) override { m_Switches.emplace_back(listener, on); }
    CMwNod* GetListenerZone(CMwNod*) override { return m_ListenerZone; }
    const GmIso4* GetListenerLocation(CMwNod*) override { return &m_Location; }
    CMwNod* GetCrossedPortal(CMwNod*, u32 changeCode, const void* value) override
    {
        // Only CrossedCode reports a crossing; its value pointer is taken as the portal node
        // itself. Any other code gives nullptr.
        return changeCode == CrossedCode ? static_cast<CMwNod*>(const_cast<void*>(value)) : nullptr;
    }

    // Public so that a test can set the listener's zone and location directly; the listener
    // argument of the queries is ignored.
    CMwNod* m_ListenerZone = nullptr;
    GmIso4 m_Location;
    std::vector<std::pair<CMwNod*, bool>> m_Switches;

private:
    std::map<CMwNod*, SZone> m_Zones;
    std::map<CMwNod*, SPortal> m_Portals;
};

// Saves the global access at construction and installs its own, then restores the saved one on
// destruction. Nested scopes therefore have to end in reverse order. Copying is deleted because
// the installed pointer refers to this object's own m_Access.
class CAudioZoneScope
{
public:
    CAudioZoneScope() : m_Previous(GetAudioZoneAccess()) { SetAudioZoneAccess(&m_Access); }
    ~CAudioZoneScope() { SetAudioZoneAccess(m_Previous); }
    CAudioZoneScope(const CAudioZoneScope&) = delete;
    CAudioZoneScope& operator=(const CAudioZoneScope&) = delete;

    CFakeAudioZoneAccess* operator->() { return &m_Access; }
    CFakeAudioZoneAccess& Get() { return m_Access; }

private:
    CFakeAudioZoneAccess m_Access;
    CAudioZoneAccess* m_Previous;
};
