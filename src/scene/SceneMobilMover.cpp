/*
 * Drives a mobil like a camera rig: the mover keeps a position, a horizontal unit heading and a
 * pitch, and writes them to the mobil's corpus in a sector's zone. Most moves run Pull, which
 * reads the corpus location back into position and heading while the pitch stays the mover's own.
 * They then change the state and run Push, which builds the location from pitch, heading and
 * position and sets it on the corpus. When the item has no corpus in that zone, Pull and Push
 * first place the mobil in the sector at identity. The mobil and mover bind each other through
 * SetMobil and SetMover.
 */
#include "scene/SceneMobilMover.h"

#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"

#include <algorithm>
#include <cmath>

namespace
{
// Length of the vector's projection on the XZ plane; y is ignored.
f32 HorizontalLength(const GmVec3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// acos(|h| / |d|), negated when d looks down. Rounding can make |h| exceed
// |d| by an ulp, so the ratio is kept at most 1 (acos of more is NaN).
f32 PitchOf(const GmVec3& d, f32 horizontal)
{
    const f32 ratio = std::min(horizontal / d.GetLength(), 1.0f);
    const f32 pitch = std::acos(ratio);
    return d.y < 0.0f ? -pitch : pitch;
}
} // namespace

CSceneMobilMover::CSceneMobilMover() = default;

// Unbinds the mobil so it keeps no pointer to a deleted mover.
CSceneMobilMover::~CSceneMobilMover()
{
    if (m_Mobil)
        m_Mobil->SetMover(nullptr);
}

// The previous mobil loses its binding first, so only the new mobil points at this mover.
void CSceneMobilMover::SetMobil(CSceneMobil* mobil)
{
    if (m_Mobil)
        m_Mobil->SetMover(nullptr);
    m_Mobil = mobil;
    if (mobil)
        mobil->SetMover(this);
}

// Fails, leaving heading and pitch unchanged, when the target is straight above or below the
// position or on it. Example: d = (3, 4, 4) gives h = 5, heading (0.6, 0, 0.8) and pitch acos(5 /
// sqrt(41)) ≈ 0.675, positive as d.y > 0.
bool CSceneMobilMover::Aim(const GmVec3& position, const GmVec3& target)
{
    const GmVec3 d = target - position;
    if (d.x * d.x + d.z * d.z <= LengthEpsilon)
        return false;
    const f32 h = HorizontalLength(d);
    m_Heading = GmVec3{d.x / h, 0.0f, d.z / h};
    m_Pitch = PitchOf(d, h);
    return true;
}

void CSceneMobilMover::PlaceInSector(CSceneSector* sector)
{
    // The reference keeps the mobil alive while Detach takes it out of its scene and before the
    // sector adds it again.
    CMwNodRef<CSceneMobil> keep(m_Mobil);
    m_Mobil->Detach();
    GmIso4 identity;
    identity.SetIdentity();
    sector->AddMobil(m_Mobil, identity);
}

void CSceneMobilMover::Pull(CSceneSector* sector)
{
    if (!m_Mobil || !sector)
        return;
    // A mobil not yet in the sector's zone is placed there and given the mover's current state, so
    // the read below finds a location.
    if (!m_Mobil->GetItem()->FindCorpus(sector->GetZone()))
    {
        CMwNodRef<CSceneMobil> keep(m_Mobil);
        PlaceInSector(sector);
        Push(sector);
    }
    const GmIso4* location = m_Mobil->GetItem()->GetLocationInZone(sector->GetZone());
    if (!location)
        return;
    // Only position and heading come from the corpus: the heading is its third (forward) axis
    // flattened to XZ, normalised unless nearly vertical, and the pitch is kept.
    m_Position = location->m_Trans;
    const GmVec3 z = location->m_Rot.GetColumn(2);
    m_Heading = GmVec3{z.x, 0.0f, z.z};
    if (m_Heading.x * m_Heading.x + m_Heading.z * m_Heading.z > LengthEpsilon)
        m_Heading.Normalize();
}

void CSceneMobilMover::Push(CSceneSector* sector)
{
    if (!m_Mobil || !sector)
        return;
    GmIso4 location;
    location.SetIdentity();
    // The pitch turns about the local X axis first; PreMultiply then puts the heading frame and
    // the position on top of it.
    location.RotateX(-m_Pitch);
    GmVec3 heading = m_Heading;
    // A zero heading falls back to +X so SetFromDirUp gets a usable direction.
    if (heading.GetLength() < DistanceEpsilon)
        heading = GmVec3{1.0f, 0.0f, 0.0f};
    GmIso4 frame;
    frame.SetIdentity();
    frame.m_Rot.SetFromDirUp(heading, GmVec3{0.0f, 1.0f, 0.0f});
    frame.m_Trans = m_Position;
    location.PreMultiply(frame);

    CHmsCorpus* corpus = m_Mobil->GetItem()->FindCorpus(sector->GetZone());
    if (!corpus)
    {
        PlaceInSector(sector);
        corpus = m_Mobil->GetItem()->FindCorpus(sector->GetZone());
    }
    if (corpus)
        corpus->SetLocation(location, 1);
}

void CSceneMobilMover::Translate(const GmVec3& delta, CSceneSector* sector)
{
    Pull(sector);
    m_Position += delta;
    Push(sector);
}

// Turns the heading about the Y axis only; the pitch is untouched.
void CSceneMobilMover::TurnHeading(f32 headingDelta)
{
    GmMat3 turn;
    turn.SetIdentity();
    turn.RotateY(-headingDelta);
    GmVec3 heading;
    heading.SetInverseRotated(m_Heading, turn);
    m_Heading = heading;
}

void CSceneMobilMover::Turn(const f32* pitchDelta, const f32* headingDelta, CSceneSector* sector)
{
    TranslateAndTurn(GmVec3{0.0f, 0.0f, 0.0f}, pitchDelta, headingDelta, sector);
}

void CSceneMobilMover::TranslateAndTurn(const GmVec3& delta, const f32* pitchDelta, const f32* headingDelta,
                                        CSceneSector* sector)
{
    Pull(sector);
    m_Position += delta;
    const f32 pitch = m_Pitch + (pitchDelta ? *pitchDelta : 0.0f);
    // A pitch that would reach or pass the limit is dropped whole, not clamped, while the heading
    // still turns.
    if (pitch > -PitchLimit && pitch < PitchLimit)
        m_Pitch = pitch;
    TurnHeading(headingDelta ? *headingDelta : 0.0f);
    Push(sector);
}

void CSceneMobilMover::MoveLocal(f32 forward, f32 side, f32 up, CSceneSector* sector)
{
    Pull(sector);
    const GmIso4* location =
        m_Mobil && sector ? m_Mobil->GetItem()->GetLocationInZone(sector->GetZone()) : nullptr;
    if (location)
    {
        const GmVec3 z = location->m_Rot.GetColumn(2);
        const GmVec3 x = location->m_Rot.GetColumn(0);
        // Forward is the corpus's Z axis, side its X axis and up their cross product, all from the
        // location read after Pull.
        m_Position += z * forward + x * side + z.Cross(x) * up;
    }
    // Push runs even when no location was found.
    Push(sector);
}

void CSceneMobilMover::MoveAndLookAt(const GmVec3& delta, const GmVec3& target, CSceneSector* sector)
{
    Pull(sector);
    m_Position += delta;
    // When the target is straight above or below the new position, nothing is pushed; the moved
    // position stays only in the mover until the next Pull.
    if (Aim(m_Position, target))
        Push(sector);
}

void CSceneMobilMover::SetPositionAndTarget(const GmVec3& position, const GmVec3& target,
                                            CSceneSector* sector)
{
    // A vertical or zero aim changes nothing, not even the position.
    if (!Aim(position, target))
        return;
    m_Position = position;
    Push(sector);
}

void CSceneMobilMover::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    const GmVec3 z = location.m_Rot.GetColumn(2);
    // A location looking straight up or down is ignored; z need not be unit length, as PitchOf
    // divides by its length.
    if (z.x * z.x + z.z * z.z <= LengthEpsilon)
        return;
    const f32 h = HorizontalLength(z);
    m_Position = location.m_Trans;
    m_Heading = GmVec3{z.x / h, 0.0f, z.z / h};
    m_Pitch = PitchOf(z, h);
    Push(sector);
}

void CSceneMobilMover::Orbit(const GmVec3& centre, const f32* angle1, const f32* angle2, CSceneSector* sector)
{
    Pull(sector);
    GmVec3 d = centre - m_Position;
    // Orbiting about the mobil's own position does nothing.
    if (d.GetLength() <= DistanceEpsilon)
        return;
    GmVec3 f = d;
    if (f.GetSquaredLength() > LengthEpsilon)
        f.Normalize();
    // The side axis comes from world up, or from world Z when the view is vertical.
    GmVec3 side = f.Cross(GmVec3{0.0f, 1.0f, 0.0f});
    if (side.GetSquaredLength() > LengthEpsilon)
        side.Normalize();
    else
    {
        side = f.Cross(GmVec3{0.0f, 0.0f, 1.0f});
        if (side.GetSquaredLength() > LengthEpsilon)
            side.Normalize();
    }
    const GmVec3 up = side.Cross(f);
    GmMat3 frame;
    frame.SetFromDirUp(f, up);

    // The offset from the centre is turned by angle1 about the view frame's X axis, then by angle2
    // about the Y axis.
    GmVec3 o = m_Position - centre;
    GmVec3 step;
    step.SetRotated(o, frame);
    GmMat3 rx;
    rx.SetIdentity();
    rx.RotateX(angle1 ? *angle1 : 0.0f);
    o.SetInverseRotated(step, rx);
    step.SetInverseRotated(o, frame);
    GmMat3 ry;
    ry.SetIdentity();
    ry.RotateY(angle2 ? *angle2 : 0.0f);
    o.SetInverseRotated(step, ry);
    m_Position = centre + o;

    // Heading and pitch are then aimed back at the centre.
    d = centre - m_Position;
    const f32 h = HorizontalLength(d);
    GmVec3 heading{d.x, 0.0f, d.z};
    if (h * h > LengthEpsilon)
        heading = heading * (1.0f / h);
    if (heading.x * m_Heading.x + heading.z * m_Heading.z < 0.0f)
        return; // over the vertical: the next Pull restores the position
    m_Heading = heading;
    m_Pitch = PitchOf(d, h);
    Push(sector);
}
