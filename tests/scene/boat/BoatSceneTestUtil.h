// Boats placed in the scene fixture's sector by position and heading.
#pragma once

#include "scene/boat/SceneToyBoat.h"

#include "../SceneTestUtil.h"

// At (x, 0, z) facing heading h: forward (-sin h, 0, cos h).
inline GmIso4 BoatAt(f32 x, f32 z, f32 heading)
{
    GmIso4 location = SceneAt(x, 0, z);
    location.m_Rot.RotateY(-heading);
    return location;
}

class CBoatSceneFixture : public CSceneFixture
{
protected:
    // A new boat in the sector; the scene holds it.
    CSceneToyBoat* NewBoat(f32 x, f32 z, f32 heading)
    {
        CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
        m_Sector->AddMobil(boat.Get(), BoatAt(x, z, heading));
        return boat.Get();
    }
};
