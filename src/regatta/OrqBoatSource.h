// COrqBoatSource: the only way the racing rules read a boat. It answers the
// boat values the rules use (hull size and type, horizontal frame, heading,
// speed, wind, rate of turn, best upwind angle and the hull box along the
// boat's length) and makes the few changes the referee asks of a boat (its
// contacts taken, its sheets eased, colour marks on its sails), so that
// every rule runs on plain values: a race gives each
// competitor a COrqToyBoatSource over its boat, tests and benchmarks a
// COrqFixtureBoatSource.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec2.h"

class CHmsCamera;
class CMwNod;
class CSceneToyBoat;

class COrqBoatSource
{
public:
    // Boat types of the boat parameters.
    enum EBoatType : u32
    {
        BoatType_MonoCoque = 0,
        BoatType_Catamaran = 1,
        BoatType_Trimaran = 2,
    };

    // The hull along the boat's length in the boat's frame: the centre
    // (x, z) of the hull box and its half-length along z.
    struct SHullBox
    {
        f32 m_CentreX = 0.0f;
        f32 m_CentreZ = 0.0f;
        f32 m_HalfLength = 0.0f;
    };

    virtual ~COrqBoatSource() = default;

    // Metres.
    virtual f32 GetRealBoatLength() const = 0;
    virtual f32 GetRealBoatWidth() const = 0;
    // The x and z components of the first column of the boat's rotation.
    virtual GmVec2 GetAxisX() const = 0;
    // The horizontal position (x, z) of the boat.
    virtual GmVec2 GetPosition() const = 0;
    // Radians; the boat faces (-sin, cos) in (x, z).
    virtual f32 GetHeading() const = 0;
    virtual f32 GetSpeed() const = 0;
    // The direction the wind comes from, radians, and its strength.
    virtual f32 GetWindDirection() const = 0;
    virtual f32 GetWindStrength() const = 0;
    // Heading change of the last step over its time, radians per second.
    virtual f32 GetRateOfTurn() const = 0;
    virtual u32 GetBoatType() const = 0;
    // The best upwind angle for the wind strength, relative to the
    // direction the wind comes from: positive for a side not 0.
    virtual f32 GetBestUpwindAngle(f32 windStrength, u32 side) = 0;
    virtual SHullBox GetHullBox() = 0;
    // The boat the values come from; none for plain values.
    virtual CSceneToyBoat* GetBoat() const { return nullptr; }

    // ---- Contacts and the referee's marks on the boat ----
    // The object the boat touched last (a boat or a course mark's mobil);
    // read it before TakeContact, which forgets it. None without a contact.
    virtual CMwNod* GetContactObject() const { return nullptr; }
    // The contact flag since the last call, cleared together with the
    // contact object.
    virtual u32 TakeContact() { return 0; }
    // The sheets eased.
    virtual void SetSailStateChoquer() {}
    // Shows (or hides) a colour mark on one of the boat's five sails (0 the
    // mainsail) for the views of one rendering camera.
    virtual void SetSailColourMark(u32 /*sail*/, bool /*shown*/, const f32 (&/*colour*/)[4],
                                   CHmsCamera* /*camera*/)
    {
    }
};
