// A regatta on a small course for the race-start and course-display tests:
// the game object (its generator and audio port) on the manual clock, a 3D
// scene with one sector and a wind field, and course points made as the
// course-building tools make them (a component, a scene mobil and the game
// mobil wrapping it at a saved location).
#pragma once

#include "game/GameMobil.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRegatta.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneMotionAccess.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyMeteo.h"

#include "SalvorinGameFixture.h"

#include <gtest/gtest.h>

inline GmIso4 CourseAt(f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(x, y, z);
    return location;
}

// The horizontal offsets of a course point from a position.
inline void ExpectAt(const GmVec3& actual, f32 x, f32 y, f32 z, f32 tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

class RegattaStartFixture : public SalvorinGameFixture
{
protected:
    RegattaStartFixture()
    {
        CSceneMotionAccess::Install();
        m_Regatta = new COrqRegatta;
        m_Regatta->SetRaceGame(&Game());
        m_Scene = new CScene3d;
        m_Sector = m_Scene->AddNewSector(0);
        m_Wind = new CSceneToyMeteo;
        m_Wind->SetMeteoType(CSceneToyMeteo::MeteoType_Vent);
        m_Wind->SetDirectionGlobale(0.3f);
        m_Sector->AddMobil(m_Wind.Get(), GmIso4Identity);
    }
    ~RegattaStartFixture() override
    {
        m_Regatta = nullptr;
        m_Wind = nullptr;
        m_Scene = nullptr;
        CSceneMotionAccess::Uninstall();
    }

    // A course point of the type and side at (x, y, z); without a mobil when
    // asked (a course read from a file may lack one).
    COrqCourseComponent* AddPoint(u32 type, u32 side, f32 x, f32 z, bool withMobil = true, f32 y = 0.f)
    {
        COrqCourseComponent* component = m_Regatta->AddCourseComponent();
        component->SetType(type);
        component->SetSide(side);
        if (!withMobil)
            return component;
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        m_Regatta->FindOrAddCourseMobil(mobil.Get());
        m_Regatta->AttachCourseMobil(mobil.Get(), component);
        component->GetGameMobil()->m_SavedLocation = CourseAt(x, y, z);
        return component;
    }
    COrqCourseComponent* AddStart(u32 side, f32 x, f32 z)
    {
        return AddPoint(EOrqCourseComponentType_Start, side, x, z);
    }
    COrqCourseComponent* AddMark(u32 side, f32 x, f32 z)
    {
        return AddPoint(EOrqCourseComponentType_In, side, x, z);
    }
    COrqCourseComponent* AddFinish(u32 side, f32 x, f32 z)
    {
        return AddPoint(EOrqCourseComponentType_End, side, x, z);
    }

    // A fleet course: the start line from (0, 0) to (100, 0), the first mark
    // at (50, 200) on the line's perpendicular bisector, the finish line from
    // (0, 300) to (60, 300).
    void BuildFleetCourse()
    {
        AddStart(EOrqCourseComponentSide_Left, 0, 0);
        AddStart(EOrqCourseComponentSide_Right, 100, 0);
        AddMark(EOrqCourseComponentSide_Right, 50, 200);
        AddFinish(EOrqCourseComponentSide_Left, 0, 300);
        AddFinish(EOrqCourseComponentSide_Right, 60, 300);
    }
    // A match course: six components, the same start line and first mark.
    void BuildMatchCourse()
    {
        AddStart(EOrqCourseComponentSide_Left, 0, 0);
        AddStart(EOrqCourseComponentSide_Right, 100, 0);
        AddMark(EOrqCourseComponentSide_Right, 50, 200);
        AddMark(EOrqCourseComponentSide_Left, 50, 20);
        AddFinish(EOrqCourseComponentSide_Left, 0, 300);
        AddFinish(EOrqCourseComponentSide_Right, 60, 300);
    }

    // The course mobils go into the scene at their saved locations; the
    // regatta finds the wind there.
    void Bind() { m_Regatta->SetScene(m_Scene.Get()); }

    // The live position of a component's mobil.
    static GmVec3 LivePosition(const COrqCourseComponent* component)
    {
        return component->GetGameMobil()->GetLocation().m_Trans;
    }

    CMwNodRef<COrqRegatta> m_Regatta;
    CMwNodRef<CScene3d> m_Scene;
    CSceneSector* m_Sector = nullptr;
    CMwNodRef<CSceneToyMeteo> m_Wind;
};
