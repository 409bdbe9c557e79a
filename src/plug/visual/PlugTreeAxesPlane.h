// CPlugTreeAxesPlane: a small tree drawing a translucent plane with a border
// and a grid of lines, for the axis display. Its two children hold the plane
// (a quad) and the lines; both are sorted to the end of the frame and blended
// by alpha, the plane first. It is not in the class registry: it reports and
// archives as a tree.
#pragma once

#include "geometry/GmVec2.h"
#include "geometry/PlugVertex.h"
#include "plug/tree/PlugTree.h"

class CPlugShaderApply;
class CPlugVisualLines;
class CPlugVisualQuads;

class CPlugTreeAxesPlane : public CPlugTree
{
public:
    // The flag the plane child gets.
    static constexpr u32 Flag_PlaneChild = 1u << 5;
    // Colour of the border and grid lines.
    static constexpr f32 LineColor[4] = {0.0f, 0.0f, 0.0f, 0.5f};

    CPlugTreeAxesPlane();
    ~CPlugTreeAxesPlane() override;

    // A 5 x 5 plane facing +z with grid lines every 1.
    void SetDefault();
    // Gives the plane visual four new vertices.
    void AllocateQuad();
    // Builds the plane of the type (0: yz, 1: xz, 2: xy) facing the positive
    // or negative side; the lines are reallocated only when a size, spacing or
    // offset changes.
    void SetPlane(u32 type, bool positive, const GmVec2& size, const GmVec2& spacing, const GmVec2& offset);
    // The plane's axes U and V and its normal N; nothing for types above 2.
    static void GetPlaneAxes(u32 type, bool positive, GmVec3& u, GmVec3& v, GmVec3& n);
    u32 GetLineCountU() const;
    u32 GetLineCountV() const;
    // A value of -1 keeps that component.
    void SetPlaneColor(f32 r, f32 g, f32 b, f32 a);
    void GetPlaneColor(f32 (&out)[4]) const;
    void SetShaderColor(f32 r, f32 g, f32 b, f32 a);
    void GetShaderColor(f32 (&out)[4]) const;

    CPlugVisualLines* GetPlaneLines() const { return m_PlaneLines.Get(); }
    CPlugVisualQuads* GetPlaneQuad() const { return m_PlaneQuad.Get(); }
    CPlugShaderApply* GetPlaneShader() const { return m_PlaneShader.Get(); }
    CPlugTree* GetPlaneChild() const;
    CPlugTree* GetLinesChild() const;
    CPlugVertex* GetQuadVertices() const { return m_QuadVertices; }

private:
    void BuildPlane(const CPlugVertex& base, const GmVec3& u, const GmVec3& v);

    CMwNodRef<CPlugVisualLines> m_PlaneLines;
    CMwNodRef<CPlugVisualQuads> m_PlaneQuad;
    CMwNodRef<CPlugShaderApply> m_PlaneShader;
    f32 m_PlaneColor[4] = {0.4f, 0.4f, 0.7f, 0.2f};
    f32 m_HalfSizeU = 0.0f;
    f32 m_HalfSizeV = 0.0f;
    f32 m_SpacingU = 0.0f;
    f32 m_SpacingV = 0.0f;
    f32 m_OffsetU = 0.0f;
    f32 m_OffsetV = 0.0f;
    CPlugVertex* m_QuadVertices = nullptr;
};
