// CSceneMobilMover: steers a mobil the way a free camera is steered. It
// keeps a position, a horizontal heading (y = 0, normally of length 1) and a
// pitch (radians, positive looks up, kept strictly inside +-pi/2 by Turn) and
// writes them into the location of the mobil's corpus in the sector's zone.
// A mobil that is not in that sector is first moved into it at the identity
// location. Unregistered: no class id, members or chunks; the mobil owns it.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"

class CSceneMobil;
class CSceneSector;

class CSceneMobilMover : public CMwNod
{
public:
    static constexpr f32 PitchLimit = 1.5707964f;
    static constexpr f32 LengthEpsilon = 1e-10f; // on squared lengths
    static constexpr f32 DistanceEpsilon = 1e-5f;

    CSceneMobilMover();
    // Clears the mobil's mover reference.
    ~CSceneMobilMover() override;

    // position += delta; aims at the target; Push only when the aim was taken.
    virtual void MoveAndLookAt(const GmVec3& delta, const GmVec3& target, CSceneSector* sector);
    virtual void Translate(const GmVec3& delta, CSceneSector* sector);
    // The pitch change is taken only when the new pitch stays strictly inside
    // the limit; the heading turns by minus headingDelta about Y either way.
    virtual void Turn(const f32* pitchDelta, const f32* headingDelta, CSceneSector* sector);
    virtual void TranslateAndTurn(const GmVec3& delta, const f32* pitchDelta, const f32* headingDelta,
                                  CSceneSector* sector);
    // Moves along the mobil's own forward (Z), side (X) and up (Z x X) axes.
    virtual void MoveLocal(f32 forward, f32 side, f32 up, CSceneSector* sector);
    // Turns the position about the centre: by angle1 about the side axis of
    // the view frame, by angle2 about Y; no move that would pass over the
    // vertical, none at the centre.
    virtual void Orbit(const GmVec3& centre, const f32* angle1, const f32* angle2, CSceneSector* sector);
    // Position and aim from the location's translation and forward axis.
    virtual void SetLocation(const GmIso4& location, CSceneSector* sector);
    virtual void SetPositionAndTarget(const GmVec3& position, const GmVec3& target, CSceneSector* sector);
    // Reads position and heading from the mobil (the pitch is kept).
    virtual void Pull(CSceneSector* sector);
    // Writes position, heading and pitch to the mobil.
    virtual void Push(CSceneSector* sector);

    void SetMobil(CSceneMobil* mobil);
    CSceneMobil* GetMobil() const { return m_Mobil; }
    const GmVec3& GetPosition() const { return m_Position; }
    const GmVec3& GetHeading() const { return m_Heading; }
    f32 GetPitch() const { return m_Pitch; }

private:
    // From the position toward the target: heading and pitch, when the
    // horizontal distance is not null.
    bool Aim(const GmVec3& position, const GmVec3& target);
    // Moves the mobil into the sector at the identity location.
    void PlaceInSector(CSceneSector* sector);
    // The heading step of Turn.
    void TurnHeading(f32 headingDelta);

    CSceneMobil* m_Mobil = nullptr; // not counted: the mobil owns the mover
    GmVec3 m_Position{0.0f, 0.0f, 0.0f};
    GmVec3 m_Heading{0.0f, 0.0f, 0.0f};
    f32 m_Pitch = 0.0f;
};
