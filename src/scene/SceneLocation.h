// CSceneLocation: a named place in a sector, and nothing else: scripts and
// data move objects there through the scene objects' SetLocation member. The
// 3D scene lists its locations and stores each one's sector and place.
#pragma once

#include "scene/SceneObject.h"

class CSceneLocation : public CSceneObject
{
    MW_DECLARE_CLASS(CSceneLocation, 0x0A007000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_Location = ClassId,
    };

    CSceneLocation();
    ~CSceneLocation() override;

    CSceneSector* GetSector() const override { return m_Sector; }
    // The place for no sector or its own sector; none for another one.
    const GmIso4* GetLocation(CSceneSector* sector = nullptr) override;
    // A given sector becomes its sector.
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;
    // A unit box about the origin.
    void GetBBox(GmBox& out) override;
    // Through its scene's DetachObject.
    void Detach() override;
    void SetSector(CSceneSector* sector) override { m_Sector = sector; }
    void ClearSector(CSceneSector*) override { m_Sector = nullptr; }

private:
    CSceneSector* m_Sector = nullptr; // not counted
    GmIso4 m_Location;
};
