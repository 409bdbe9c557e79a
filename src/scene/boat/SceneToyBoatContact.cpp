// CSceneToyBoat: contacts with other boats and objects, and the boat's
// looping sounds.
#include "scene/boat/SceneToyBoat.h"

#include "audio/AudioPort.h"
#include "hms/HmsContact.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"

#include <algorithm>
#include <cmath>

namespace
{
// Largest length the push gathered by TakePush may reach.
constexpr f32 MaxContactPush = 0.2f;

CSceneToyBoat* AsBoat(CSceneMobil* mobil)
{
    return mobil && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil) : nullptr;
}

const GmIso4& LocationOf(CSceneMobil& mobil)
{
    // A mobil without a location is treated as sitting at the identity.
    const GmIso4* location = mobil.GetLocation(nullptr);
    return location ? *location : GmIso4Identity;
}

GmVec3 ContactVelocityOf(CSceneToyBoat* boat)
{
    // Forward axis times contact speed, plus the sideways contact velocity; anything that is not a
    // boat counts as still.
    if (!boat)
        return {0.0f, 0.0f, 0.0f};
    return LocationOf(*boat).m_Rot.GetColumn(2) * boat->m_fContactSpeed + boat->m_ContactVelocity;
}

// The impulse j split along the boat's axes: the forward part changes the
// contact speed, the rest the contact velocity (never its height), and the
// change turns the boat about the contact point.
void TakeImpulse(CSceneToyBoat& boat, const GmVec3& j, const GmVec3& point)
{
    // Worked: forward (0,0,1) and j = (1,0,2) give along = 2, so the contact speed rises by 2 and
    // the velocity's x by 1. The rotation is assigned rather than added, so a later impulse in the
    // same step replaces it.
    const GmIso4& location = LocationOf(boat);
    const GmVec3 forward = location.m_Rot.GetColumn(2);
    const f32 along = j.Dot(forward);
    boat.m_fContactSpeed += along;
    const GmVec3 dv = j - forward * along;
    boat.m_ContactVelocity.x += dv.x;
    boat.m_ContactVelocity.z += dv.z;
    const GmVec3& at = location.m_Trans;
    // Worked: dv = (1,0,0) with the point 2 ahead of the boat's centre gives 2 times the
    // coefficient.
    boat.m_fContactRotation =
        (dv.x * (point.z - at.z) - dv.z * (point.x - at.x)) * CSceneToyBoat::s_ContactRotationImpulseCoef;
}

void TakePush(CSceneToyBoat& boat, const GmVec3& push)
{
    // Pushes add up and the total is scaled back to the cap, e.g. 0.15 + 0.15 along x gives 0.3,
    // which is cut to 0.2.
    GmVec3& total = boat.m_ContactPush;
    total = total + push;
    if (total.GetSquaredLength() > MaxContactPush * MaxContactPush)
        total = total * (MaxContactPush / total.GetLength());
    boat.m_bContactThisStep = 1;
}

void PlayOnPort(CAudioPort* port, CPlugSound* sound, CMwNod* zone)
{
    // Starts the sound only when it is not already playing, so calling this every update does not
    // restart it; with no port nothing happens.
    if (port && !port->IsSoundPlaying(sound))
        port->PlaySound(sound, zone);
}

void StopOnPort(CAudioPort* port, CPlugSound* sound)
{
    if (port && port->IsSoundPlaying(sound))
        port->StopSound(sound);
}

// trunc(wind / 30 x 22100 + base) in Hz.
u32 FlappingFrequency(f32 wind, f32 base)
{
    // Worked: wind 15 and base 16000 give 11050 + 16000 = 27050 Hz. A result at or below zero, at
    // or above 2^32, or NaN gives 0.
    const f32 hz = std::trunc(wind / 30.0f * 22100.0f + base);
    return hz > 0.0f && hz < 4294967296.0f ? static_cast<u32>(hz) : 0u;
}
} // namespace

// CSalvorin::LevelToMillibels maps the same way in double precision; this
// one stays single precision, so the two differ by one at levels such as 0.1
// and at an infinite level. The port holds both to range.
s32 VolumeToDecibels(f32 volume)
{
    // Zero, negative, NaN and infinite volumes give -10000, which is also the floor. Worked: 0.5
    // gives 2000 x log10(0.5) = -602.06, truncated to -602; 1e-6 gives -12000, raised to -10000;
    // volumes above 1 give positive values.
    if (!(volume > 0.0f) || !std::isfinite(volume))
        return -10000;
    const f32 db = 2000.0f * std::log10(volume);
    if (db < -10000.0f)
        return -10000;
    return static_cast<s32>(db);
}

void ApplyBoatContact(const GmVec3& point, const GmVec3& push, const GmVec3& n, CSceneMobil* a,
                      CSceneMobil* b)
{
    CSceneToyBoat* boatA = AsBoat(a);
    CSceneToyBoat* boatB = AsBoat(b);
    // Mobils already moving apart keep their speeds: only the push acts.
    f32 l = (ContactVelocityOf(boatB) - ContactVelocityOf(boatA)).Dot(n);
    // Positive l means the two are closing along n; the impulses are equal and opposite, +n l on a
    // and -n l on b, and non-boats take none.
    if (l > 0.0f)
    {
        l *= CSceneToyBoat::s_ContactRelSpeedMultCoef;
        if (boatA)
            TakeImpulse(*boatA, n * l, point);
        if (boatB)
            TakeImpulse(*boatB, n * -l, point);
    }
    if (boatA)
        TakePush(*boatA, push);
    if (boatB)
        TakePush(*boatB, push * -1.0f);
}

void CSceneToyBoat::OnContact(CHmsContact* contact)
{
    // The other mobil is the owner of the touched corpus's item; it stays null when that owner is
    // not a scene mobil.
    if (!contact)
        return;
    CSceneMobil* other = nullptr;
    if (contact->m_OtherCorpus && contact->m_OtherCorpus->GetItem())
    {
        CMwNod* owner = contact->m_OtherCorpus->GetItem()->GetOwner();
        if (owner && owner->IsKindOf(CSceneMobil::ClassId))
            other = static_cast<CSceneMobil*>(owner);
    }
    m_bContact = 1;
    m_ContactOther = other;

    const GmIso4& location = LocationOf(*this);
    bool centres = false;
    if (other)
    {
        CFastString name;
        if (const MwId* id = other->GetMwIdPtr())
            id->GetNameInto(name);
        // Boats, and objects whose names match "Bouee" or "Comite" in their first five or six
        // letters (case ignored), push along the line between centres instead of along the contact
        // normal.
        centres = AsBoat(other) || name.CompareNoCase(CFastString("Bouee"), 5) == 0 ||
                  name.CompareNoCase(CFastString("Comite"), 6) == 0;
    }
    GmVec3 n;
    if (centres)
        n = location.m_Trans - LocationOf(*other).m_Trans;
    else
        n.SetInverseRotated(contact->m_Normal, location.m_Rot);
    // Only the horizontal part counts; if almost nothing is left, e.g. two centres at the same
    // place, the contact is recorded but no impulse or push is applied.
    n.y = 0.0f;
    const bool hasLength = n.GetSquaredLength() > 1e-10f;
    if (hasLength)
        n = n * (1.0f / n.GetLength());
    const GmVec3 push = n * s_ReplacementStepLength;
    GmVec3 point;
    point.SetTransformed(contact->m_Point, location);
    if (hasLength)
        ApplyBoatContact(point, push, n, this, other);
    contact->m_Accepted = 0;
}

// ---------------------------------------------------------------------------
// Sounds

void CSceneToyBoat::PlayLoop(CPlugSound* sound)
{
    // Forces looping before playing; a sound already playing is not restarted.
    sound->SetIsLooping(true);
    PlayOnPort(m_AudioPort, sound, m_SoundZone);
}

void CSceneToyBoat::UpdateSounds()
{
    // Each sound slot is optional; a boat without a sound set plays nothing.
    CBoatSounds* sounds = m_BoatSounds.Get();
    if (!sounds)
        return;
    sounds->FollowMobil(this);
    // The winch is only set to loop here; nothing in this method starts it.
    if (CPlugSound* winch = sounds->GetSound(CBoatSounds::Slot_SoundWinch))
        winch->SetIsLooping(true);
    if (CPlugSound* mast = sounds->GetSound(CBoatSounds::Slot_SoundMat))
        PlayLoop(mast);
    if (CPlugSound* deck = sounds->GetSound(CBoatSounds::Slot_SoundPont))
    {
        PlayLoop(deck);
        // Worked: |speed x scale| = 5 gives volume 0.75, i.e. -249 mB; at rest it is 0.5 (-602
        // mB), reaching 1 (0 mB) at 10.
        deck->SetVolumeAttenuation(
            VolumeToDecibels(std::min(1.0f, std::fabs(m_fSpeed * DisplaySpeedScale) * 0.05f + 0.5f)), true);
    }
    struct SFlapping
    {
        u32 m_Slot;
        u32 m_LuffingSail; // the sail whose luffing starts the sound
        u32 m_VolumeSail;  // the sail whose luff coefficient sets its volume
        f32 m_BaseHz;
    };
    static constexpr SFlapping Flappings[] = {
        {CBoatSounds::Slot_SoundFaseyage, Sail_GrandVoile, Sail_VoileAvant, 16000.0f},
        {CBoatSounds::Slot_SoundFaseyageSpi, Sail_Spi, Sail_Spi, 12000.0f},
    };
    // A flap plays only while its luffing sail luffs; the mainsail's flap takes its volume from
    // the front sail's luff coefficient.
    for (const SFlapping& flapping : Flappings)
    {
        CPlugSound* sound = sounds->GetSound(flapping.m_Slot);
        if (!sound)
            continue;
        sound->SetIsLooping(true);
        if (!m_Voiles[flapping.m_LuffingSail].IsLuffing())
        {
            StopOnPort(m_AudioPort, sound);
            continue;
        }
        PlayOnPort(m_AudioPort, sound, m_SoundZone);
        sound->SetFrequency(FlappingFrequency(m_fVentIntense, flapping.m_BaseHz), true);
        sound->SetVolumeAttenuation(VolumeToDecibels(m_Voiles[flapping.m_VolumeSail].m_LuffCoef), true);
    }
    CPlugSound* wind = sounds->GetSound(CBoatSounds::Slot_SoundWind);
    if (m_bWindSound && wind)
    {
        wind->SetIsLooping(true);
        GmVec3 direction = m_ApparentWind;
        // When x and y are both zero the direction falls back to +x, whatever its z.
        if (direction.x == 0.0f && direction.y == 0.0f)
            direction.x = 1.0f;
        wind->SetDirection(direction, true);
        // Worked: an apparent wind of 40 or more gives full volume, 0 mB; 20 gives 0.5, -602 mB.
        wind->SetVolumeAttenuation(VolumeToDecibels(std::min(1.0f, m_fApparantWindIntensity * 0.025f)), true);
        PlayOnPort(m_AudioPort, wind, m_SoundZone);
    }
}
