// CScenePoc: the scene-level wrapper of a point object (camera, light, sound
// source). Least form, kept until the pocs' own work completes it in place:
// its location in its sector and its on/off switch.
#pragma once

#include "scene/SceneObject.h"

class CScenePoc : public CSceneObject
{
    MW_DECLARE_CLASS(CScenePoc, 0x0A009000)
public:
    CScenePoc();
    ~CScenePoc() override;

    void PlaceInSector(CSceneSector* sector, const GmIso4& location) override;

    void SwitchOn() { m_IsOn = true; }
    void SwitchOff() { m_IsOn = false; }
    bool IsOn() const { return m_IsOn; }
    // Moves the poc into the sector at the location (its scene takes it in).
    void MoveToSector(CSceneSector* sector, const GmIso4& location);
    const GmIso4& GetLocation() const { return m_Location; }

private:
    GmIso4 m_Location;
    bool m_IsOn = false;
};
