/*
 * Builds the radar's mark-zone ring as a grid of square cross-sections swept around the z axis,
 * with every vertex carrying the given colour. The constructor sets the vertex-colour flag, and
 * AdaptShader turns off ambient and diffuse light on generic shaders so that those colours show
 * unchanged.
 */
#include "regatta/OrqRingVisual.h"

#include "geometry/GmIso4.h"
#include "geometry/GmMath.h"
#include "geometry/PlugVertex.h"
#include "plug/shader/PlugShaderGeneric.h"

#include <cmath>

COrqRingVisual::COrqRingVisual()
{
    AddFlags(RingFlag);
}

COrqRingVisual::~COrqRingVisual() = default;

void COrqRingVisual::AdaptShader(CPlugShader* shader)
{
    if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
        static_cast<CPlugShaderGeneric*>(shader)->SetUseAmbientDiffuse(false, false);
}

void COrqRingVisual::Build(const f32 (&colour)[4], const GmIso4* transform, f32 radius, f32 factor,
                           u32 sections)
{
    // Two sections at least: the first and the last coincide.
    if (sections < 2)
        return;
    // b is half the square's side: radius 10 with factor 1 gives about 7.07, so a section spans
    // radius 2.93 to 17.07 and z -7.07 to 7.07.
    const f32 b = radius * factor * 0.70710677f;
    // Dividing by sections - 1 puts the last section at 2 pi, on top of the first, which closes
    // the ring: 5 sections give angles 0, pi/2, pi, 3 pi/2 and 2 pi.
    const f32 step = 2.0f * GmPi / static_cast<f32>(sections - 1);
    CPlugVertex* vertices = new CPlugVertex[SectionVertices * sections];
    for (u32 k = 0; k < sections; ++k)
    {
        const f32 theta = static_cast<f32>(k) * step;
        const f32 dx = std::cos(theta);
        const f32 dy = std::sin(theta);
        const f32 inner = radius - b;
        const f32 outer = radius + b;
        // The fifth vertex repeats the first so that each section's outline closes.
        const GmVec3 positions[SectionVertices] = {
            {inner * dx, inner * dy, -b}, {outer * dx, outer * dy, -b}, {inner * dx, inner * dy, b},
            {outer * dx, outer * dy, b},  {inner * dx, inner * dy, -b},
        };
        const GmVec3 normals[SectionVertices] = {
            {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, -1.f},
        };
        for (u32 v = 0; v < SectionVertices; ++v)
        {
            CPlugVertex& out = vertices[k * SectionVertices + v];
            if (transform)
                out.m_Position.SetTransformed(positions[v], *transform);
            else
                out.m_Position = positions[v];
            out.m_Normal = normals[v];
            for (u32 c = 0; c < 4; ++c)
                out.m_Color[c] = colour[c];
        }
    }
    SetGridVertices(SectionVertices, sections, vertices);
}
