// Helpers of the camera-link tests: mobils placed in the fixture's sector, a
// point object linked to a mobil through a link of a given class, and walls
// of the "Build" collision group.
#pragma once

#include "hms/HmsCollisionWorld.h"
#include "hms/HmsPoc.h"
#include "hms/HmsPortal.h"
#include "scene/SceneCamera.h"
#include "scene/ScenePocLink.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <vector>

class CSceneLinkFixture : public CSceneFixture
{
protected:
    ~CSceneLinkFixture() override
    {
        for (CMwNodRef<CHmsItem>& wall : m_Walls)
            m_Sector->GetZone()->RemoveItem(wall.Get());
        for (u32 i = 0; i < m_Portals.size(); ++i)
            m_Doors[i]->GetItem()->RemovePortal(m_Portals[i]);
    }

    // A new sector joined to the fixture's by two linked portals (a unit
    // square each, on a door mobil at the origin of each sector); answers
    // the near portal (in the fixture's sector).
    CHmsPortal* JoinNewSector(CSceneSector*& far)
    {
        far = m_Scene->AddNewSector(0);
        CHmsPortal* portals[2] = {};
        CSceneSector* sectors[2] = {m_Sector, far};
        const GmVec3 square[] = {{-1.f, -1.f, 0.f}, {1.f, -1.f, 0.f}, {1.f, 1.f, 0.f}, {-1.f, 1.f, 0.f}};
        for (u32 i = 0; i < 2; ++i)
        {
            m_Doors.emplace_back(new CSceneMobil);
            sectors[i]->AddMobil(m_Doors.back().Get(), SceneAt(100.f * static_cast<f32>(i), 0, 0));
            portals[i] = m_Doors.back()->GetItem()->AddPortal(nullptr, nullptr);
            EXPECT_TRUE(portals[i]->ComputePlaneFromPositions(square, 4));
            m_Portals.push_back(portals[i]);
        }
        CHmsPortal::LinkBoth(portals[0], portals[1]);
        return portals[0];
    }
    // Moves the point object just behind the portal's opening and lets it
    // cross into the zone beyond (its update takes the location written).
    static void CrossBehind(CScenePoc* poc, CHmsPortal* portal)
    {
        GmIso4 behind = portal->GetOpeningInZone();
        behind.m_Trans = behind.m_Trans - behind.m_Rot.GetColumn(2) * 0.5f;
        poc->GetHmsPoc()->SetLocation(behind);
        poc->GetHmsPoc()->Update();
    }

    CSceneMobil* PlacedMobil(const GmIso4& location, CSceneSector* sector = nullptr)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        (sector ? sector : m_Sector)->AddMobil(mobil.Get(), location);
        return mobil.Get(); // the scene holds it
    }
    // The point object placed in the sector and linked to the mobil through
    // a new link of class T (the mobil holds it).
    template <class T>
    T* Link(CSceneMobil* mobil, CScenePoc* poc, const GmIso4& at = SceneAt(0, 0, 0))
    {
        m_Sector->AddObject(poc, at);
        CSceneObjectLink* link = new T;
        EXPECT_EQ(mobil->AttachObject(poc, link), 0u);
        return static_cast<T*>(link);
    }
    // A camera in the sector, held by the test.
    CMwNodRef<CSceneCamera> NewCamera() { return CMwNodRef<CSceneCamera>(new CSceneCamera); }
    static const GmIso4& LocationOf(CScenePoc* poc) { return poc->GetHmsPoc()->GetLocation(); }

    // Scenery of the "Build" group in the fixture's sector: a ball of the
    // radius at the position (segment casts meet spheres and meshes).
    void AddBall(const GmVec3& centre, f32 radius)
    {
        m_Walls.push_back(NewItem(NewSphereSolid(radius), EHmsCollisionGroup_Build));
        Place(*m_Sector->GetZone(), *m_Walls.back(), Placed(centre.x, centre.y, centre.z));
    }
    // A wall across the z axis (a large ball), its face toward +z meeting
    // the axis at z = face.
    void AddWallFacing(f32 face) { AddBall({0.f, 0.f, face - 50.f}, 50.f); }

    std::vector<CMwNodRef<CHmsItem>> m_Walls;
    std::vector<CMwNodRef<CSceneMobil>> m_Doors;
    std::vector<CHmsPortal*> m_Portals;
};

inline f32 Distance(const GmVec3& a, const GmVec3& b)
{
    return (a - b).GetLength();
}
