// CPlugTreeAxisGizmo: a tree that shows three axis lines through a point and
// a translucent grid plane (a CPlugTreeAxesPlane child). It is not in the
// class registry: it reports and archives as a tree; the resource engine makes
// it by its own id.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "plug/tree/PlugTree.h"

class CPlugTreeAxesPlane;
class CPlugVisualLines;

class CPlugTreeAxisGizmo : public CPlugTree
{
public:
    // The id the resource engine makes it for.
    static constexpr u32 ResourceClassId = 0x09007000;
    static constexpr f32 DefaultAxisLength = 5.0f;
    // How far the plane is lifted off the point, towards the side it faces.
    static constexpr f32 PlaneOffset = 0.005f;

    // An axes-plane child and a child holding the (empty) line visual.
    CPlugTreeAxisGizmo();
    ~CPlugTreeAxisGizmo() override;

    // The default plane, axis length 5 and the three coloured axis lines.
    void BuildAxes();
    // The axis length becomes the larger half of the size.
    void SetSize(const GmVec2& size);
    // Moves the axes onto p and the plane onto coordinate `axis` of p, lifted
    // by the offset towards the positive or the negative side. Lines or plane
    // that were never built are left alone.
    void PlaceAt(const GmVec3& p, u32 axis, bool positive);

    CPlugVisualLines* GetAxesVisual() const { return m_AxesVisual.Get(); }
    CPlugTreeAxesPlane* GetAxesPlane() const { return m_AxesPlane; }
    f32 GetAxisLength() const { return m_AxisLength; }

private:
    CMwNodRef<CPlugVisualLines> m_AxesVisual;
    // The first child, owned by the child list as every child is.
    CPlugTreeAxesPlane* m_AxesPlane = nullptr;
    f32 m_AxisLength = 0.0f;
};
