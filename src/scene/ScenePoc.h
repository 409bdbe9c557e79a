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

    // Moves the poc in its sector (a null sector means its own).
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;
    // The sector the poc was put in (not counted).
    CSceneSector* GetSector() const override { return m_Sector; }
    void SetSector(CSceneSector* sector) override { m_Sector = sector; }
    void ClearSector(CSceneSector* sector) override;

    void SwitchOn() { m_IsOn = true; }
    void SwitchOff() { m_IsOn = false; }
    bool IsOn() const { return m_IsOn; }
    // Moves the poc into the sector at the location (its scene takes it in).
    void MoveToSector(CSceneSector* sector, const GmIso4& location);
    // Its location, in its own sector (or the sector given when that is it).
    const GmIso4* GetLocation(CSceneSector* sector = nullptr) override;

private:
    CSceneSector* m_Sector = nullptr;
    GmIso4 m_Location;
    bool m_IsOn = false;
};
