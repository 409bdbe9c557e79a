// CSceneToyWindIndicator: a small toy that shows the wind as an arrow model:
// placed upwind of its origin (length along the wind, height above), turned
// so that its forward axis points downwind, coloured by its caller. It has no
// class of its own (it answers CSceneToy's) and is made by code only: the
// second racing mode's control builds it, loads its model and feeds it the
// wind every frame.
#pragma once

#include "geometry/GmVec3.h"
#include "scene/SceneToy.h"

class CSceneToyWindIndicator : public CSceneToy
{
public:
    static constexpr const char* ModelFile = "WindIndicator.Solid.Knv";
    static constexpr const char* IdName = "WindIndicator";

    CSceneToyWindIndicator();

    // A private copy of the model's tree (resources unique, location
    // identity and used) becomes the toy's tree; without the file the log
    // line "Wind Indicator file not found !" and no tree.
    void LoadModel();
    // On the tree (nothing without one): rotation from the up axis and the
    // wind v (Z along v's horizontal direction), translation
    // (0, height, 0) - length x v; the colour as diffuse and ambient colour
    // when the tree's shader is a generic shader (alpha kept).
    void SetWind(const GmVec3& v, const GmVec3& colour);

    f32 m_Length = 6.f;
    f32 m_Height = 2.f;
};
