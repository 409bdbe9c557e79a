// COrqRingVisual: a ring of square section drawn as a grid, the mark zone
// of the race HUD's radar. Its colours come from its vertices and its
// shader's emitted light: a generic shader given to it stops using ambient
// and diffuse light.
//
// Made in code by the radar only: no class record.
#pragma once

#include "plug/visual/PlugVisualGrid.h"

struct GmIso4;

class COrqRingVisual : public CPlugVisualGrid
{
public:
    // The visual flag set at creation: the vertex colours are used.
    static constexpr u32 RingFlag = 0x100;
    // Vertices of one section (the first one repeated to close it).
    static constexpr u32 SectionVertices = 5;

    COrqRingVisual();
    ~COrqRingVisual() override;

    // A shader of the generic class (or a subclass) shows its emitted
    // colour only.
    void AdaptShader(CPlugShader* shader) override;

    // n sections of radius r around the z axis, each a square of half-side
    // r x f x sqrt(2)/2 about the circle, with the colour, each position
    // moved by the transform when one is given: a grid of 5 columns x n rows.
    using CPlugVisualGrid::Build;
    void Build(const f32 (&colour)[4], const GmIso4* transform, f32 radius, f32 factor, u32 sections);
};
