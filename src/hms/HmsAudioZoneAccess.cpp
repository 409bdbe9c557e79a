/*
 * Adapts zones, portals and listeners to an audio interface that takes plain CMwNod pointers. One
 * file-level instance is registered through SetAudioZoneAccess. Every call checks the node's class
 * with IsKindOf before acting, so a null node or one of the wrong kind yields 0, null, false or no
 * effect. Portal queries walk CHmsPoc::ForEachPortalOf, so counts and indexes follow that walk's
 * order.
 */
#include "hms/HmsAudioZoneAccess.h"

#include "hms/HmsListener.h"
#include "hms/HmsPoc.h"
#include "hms/HmsPortal.h"
#include "hms/HmsZone.h"

namespace
{
CHmsAudioZoneAccess g_HmsAudioZoneAccess;

template <class T>
T* As(CMwNod* nod)
{
    // The static_cast is reached only after IsKindOf has confirmed the class.
    return nod && nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
}
} // namespace

void CHmsAudioZoneAccess::Install()
{
    SetAudioZoneAccess(&g_HmsAudioZoneAccess);
}

void CHmsAudioZoneAccess::Uninstall()
{
    // The registration is cleared only when this instance holds it, so another installed access is
    // left in place.
    if (IsInstalled())
        SetAudioZoneAccess(nullptr);
}

bool CHmsAudioZoneAccess::IsInstalled()
{
    return GetAudioZoneAccess() == &g_HmsAudioZoneAccess;
}

// ---- Zones ----

bool CHmsAudioZoneAccess::IsZone(CMwNod* nod)
{
    return As<CHmsZone>(nod) != nullptr;
}

void CHmsAudioZoneAccess::AddSound(CMwNod* nod, CPlugSound* sound)
{
    // A null sound is ignored, just like a node that is not a zone.
    if (CHmsZone* zone = As<CHmsZone>(nod); zone && sound)
        zone->AddSound(sound);
}

void CHmsAudioZoneAccess::RemoveSound(CMwNod* nod, CPlugSound* sound)
{
    if (CHmsZone* zone = As<CHmsZone>(nod); zone && sound)
        zone->RemoveSound(sound);
}

u32 CHmsAudioZoneAccess::GetSoundCount(CMwNod* nod)
{
    const CHmsZone* zone = As<CHmsZone>(nod);
    return zone ? zone->GetSoundCount() : 0;
}

CPlugSound* CHmsAudioZoneAccess::GetSound(CMwNod* nod, u32 index)
{
    const CHmsZone* zone = As<CHmsZone>(nod);
    // The index is checked against the count before GetSound is called.
    return zone && index < zone->GetSoundCount() ? zone->GetSound(index) : nullptr;
}

void CHmsAudioZoneAccess::SetReverbActive(CMwNod* nod, bool active)
{
    if (CHmsZone* zone = As<CHmsZone>(nod))
        zone->SetReverbActive(active);
}

// ---- Portals ----

u32 CHmsAudioZoneAccess::GetPortalCount(CMwNod* nod)
{
    u32 count = 0;
    // No count is stored here; each call walks every portal.
    CHmsPoc::ForEachPortalOf(As<CHmsZone>(nod), [&count](CHmsPortal*) { ++count; });
    return count;
}

CMwNod* CHmsAudioZoneAccess::GetPortal(CMwNod* nod, u32 index)
{
    CHmsPortal* found = nullptr;
    u32 place = 0;
    CHmsPoc::ForEachPortalOf(As<CHmsZone>(nod),
                             [&](CHmsPortal* portal)
                             {
                                 // The walk is never stopped early. An index at or past the count
                                 // leaves found null, and index 1 of three portals returns the
                                 // second one visited.
                                 if (place++ == index)
                                     found = portal;
                             });
    return found;
}

bool CHmsAudioZoneAccess::SoundCanPassThrough(CMwNod* nod)
{
    const CHmsPortal* portal = As<CHmsPortal>(nod);
    return portal && portal->m_SoundCanPassThrough != 0;
}

CMwNod* CHmsAudioZoneAccess::GetPortalZone(CMwNod* nod)
{
    const CHmsPortal* portal = As<CHmsPortal>(nod);
    return portal ? portal->GetZone() : nullptr;
}

CMwNod* CHmsAudioZoneAccess::GetLinkedPortalZone(CMwNod* nod)
{
    const CHmsPortal* portal = As<CHmsPortal>(nod);
    return portal ? portal->GetLinkedZone() : nullptr;
}

// ---- The listener ----

void CHmsAudioZoneAccess::SwitchListener(CMwNod* nod, bool on)
{
    CHmsListener* listener = As<CHmsListener>(nod);
    if (!listener)
        return;
    if (on)
        listener->SwitchOn();
    else
        listener->SwitchOff();
}

CMwNod* CHmsAudioZoneAccess::GetListenerZone(CMwNod* nod)
{
    const CHmsListener* listener = As<CHmsListener>(nod);
    return listener ? listener->GetZone() : nullptr;
}

const GmIso4* CHmsAudioZoneAccess::GetListenerLocation(CMwNod* nod)
{
    const CHmsListener* listener = As<CHmsListener>(nod);
    return listener ? &listener->GetLocation() : nullptr;
}

CMwNod* CHmsAudioZoneAccess::GetCrossedPortal(CMwNod* nod, u32 changeCode, const void* value)
{
    // The notice's value is the portal itself (CHmsListener::OnPortalCrossed).
    if (changeCode != CHmsListener::PortalCrossedId || !As<CHmsListener>(nod) || !value)
        return nullptr;
    auto* portal = static_cast<CHmsPortal*>(const_cast<void*>(value));
    // The kind check on the cast value makes a value of another node class give null.
    return portal->IsKindOf(CHmsPortal::ClassId) ? portal : nullptr;
}
