// CSceneToyDeventIndicator: a boat's wind shadow, the six-cornered area
// A-B-C-D-E-F on the water behind its sails. It answers how much of the wind
// remains at a point of the area (1 minus the strength interpolated between
// the corners' coefficients over the triangles ABE, AEF, BCE and CDE) and
// shows the area as two additive red quads, (F, E, A, B) and (B, C, E, D),
// the red of each corner being its strength. The boat hands it the corners
// every frame; the geometry is made by the first hand-over, which also hides
// the toy, and is rewritten only while the toy is visible.
#pragma once

#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CPlugTree;

class CSceneToyDeventIndicator : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyDeventIndicator, 0x0A107000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_CoefA = ClassId,
        Member_CoefB,
        Member_CoefC,
        Member_CoefD,
        Member_CoefE,
        Member_CoefF,
    };
    enum ECorner : u32
    {
        Corner_A,
        Corner_B,
        Corner_C,
        Corner_D,
        Corner_E,
        Corner_F,
        CornerCount,
    };
    static constexpr u32 VertexCount = 8;

    CSceneToyDeventIndicator();
    ~CSceneToyDeventIndicator() override;

    // Every boat makes its own as it enters a scene and no chunk of the boat
    // keeps it: a scene file holds none (one read from a file would stand
    // beside the one its boat makes, bound to nothing).
    bool IsKeptInSceneFile() const override { return false; }

    // Keeps x and z of the six corners; builds the geometry the first time;
    // while visible rewrites the vertices and the boxes.
    void SetShadowArea(const GmVec3& a, const GmVec3& b, const GmVec3& c, const GmVec3& d, const GmVec3& e,
                       const GmVec3& f);
    // 1 with factor = 1 - strength when (x, z) of point lies in one of the
    // four triangles (the first that holds it answers); 0 otherwise, factor
    // untouched. The second argument is neither read nor written.
    u32 GetWindFactor(const GmVec3& point, f32* unused, f32& factor) const;

    f32 GetCornerX(u32 corner) const { return m_Corners[corner][0]; }
    f32 GetCornerZ(u32 corner) const { return m_Corners[corner][1]; }
    CPlugTree* GetAreaTree() const { return m_AreaTree; }

    f32 m_fCoefA = 0.6f;
    f32 m_fCoefB = 0.8f;
    f32 m_fCoefC = 0.6f;
    f32 m_fCoefD = 0.0f;
    f32 m_fCoefE = 0.0f;
    f32 m_fCoefF = 0.0f;

private:
    void CreateGeometry();
    void WriteVertices();
    f32 Coef(u32 corner) const;

    f32 m_Corners[CornerCount][2] = {};
    CPlugTree* m_AreaTree = nullptr; // owned by the mobil's solid
};
