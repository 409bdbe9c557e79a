// COrqToyBoatSource: the boat source of a race, reading a scene boat. The
// boat is not counted (its competitor holds it). A boat whose solid has no
// hull tree "coque" answers a hull of its length centred on its origin,
// with one log line for that boat.
#pragma once

#include "regatta/OrqBoatSource.h"

class COrqToyBoatSource : public COrqBoatSource
{
public:
    explicit COrqToyBoatSource(CSceneToyBoat* boat);

    f32 GetRealBoatLength() const override;
    f32 GetRealBoatWidth() const override;
    GmVec2 GetAxisX() const override;
    GmVec2 GetPosition() const override;
    f32 GetHeading() const override;
    f32 GetSpeed() const override;
    f32 GetWindDirection() const override;
    f32 GetWindStrength() const override;
    f32 GetRateOfTurn() const override;
    u32 GetBoatType() const override;
    f32 GetBestUpwindAngle(f32 windStrength, u32 side) override;
    SHullBox GetHullBox() override;
    CSceneToyBoat* GetBoat() const override { return m_Boat; }
    CMwNod* GetContactObject() const override;
    u32 TakeContact() override;
    void SetSailStateChoquer() override;
    void SetSailColourMark(u32 sail, bool shown, const f32 (&colour)[4], CHmsCamera* camera) override;

private:
    CSceneToyBoat* m_Boat;
    bool m_HullMissingLogged = false;
};
