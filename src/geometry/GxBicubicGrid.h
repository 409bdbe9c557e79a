// CGxBicubicGrid: grids of height samples laid over a four-cornered patch,
// turned into lit vertices (position, normal and four values passed through).
//
// The patch: corners V0..V3 with the unit normal n, and four edge vectors set
// by the owner: E0 and E1 span the patch from V0, E2 and E3 from V3. A sample
// at (u, v) lies on the half from V0 when u + v < 1, else on the half from V3.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmVec3.h"

class CClassicArchive;

// One height sample: height, slope along the width (u), slope along the
// height (v), four extra values passed through to the vertex.
struct SGxBicubicSample
{
    f32 m_Height;
    f32 m_SlopeU;
    f32 m_SlopeV;
    f32 m_Extra[4];
};
static_assert(sizeof(SGxBicubicSample) == 28, "a sample is seven floats");

// An output vertex: position, normal, the sample's four extra values.
struct SGxBicubicVertex
{
    GmVec3 m_Position;
    GmVec3 m_Normal;
    f32 m_Extra[4];
};
static_assert(sizeof(SGxBicubicVertex) == 40, "an output vertex is ten floats");

class CGxBicubicGrid
{
public:
    static constexpr u32 MaxGrids = 12;

    CGxBicubicGrid();
    // Frees the sample arrays.
    virtual ~CGxBicubicGrid();
    CGxBicubicGrid(const CGxBicubicGrid&) = delete;
    CGxBicubicGrid& operator=(const CGxBicubicGrid&) = delete;

    // Gives grid index a new array of width × height samples, all zero (the
    // grid count grows to index + 1). False for an index of MaxGrids or more.
    bool SetGridSize(u32 index, u32 width, u32 height);
    // Sample (i, j) of a grid, stored at j × width + i.
    SGxBicubicSample& GetSample(u32 grid, u32 i, u32 j) { return m_Samples[grid][j * m_Widths[grid] + i]; }

    // Recomputes the two slopes of every sample of every grid.
    void ComputeTangents();
    // Writes width × height vertices of one grid, row by row; returns their
    // number (0, nothing written, for a grid of height 0 or a grid not held).
    u32 GenerateVertices(SGxBicubicVertex* out, u32 grid) const;
    // One 3 × 3 grid, flat except its centre sample at height 0.2, extra values 1.
    void SetDefault();
    // Nothing is stored; reading sets the default grid.
    void Archive(CClassicArchive& archive);

    GmVec3 m_Corners[4]; // V0..V3
    GmVec3 m_Normal;     // n
    GmVec3 m_Edges[4];   // E0..E3
    u32 m_SelectedGrid;
    f32 m_HeightScale;
    u32 m_GridCount;
    u32 m_Widths[MaxGrids];
    u32 m_Heights[MaxGrids];

private:
    void FreeGrid(u32 index);

    SGxBicubicSample* m_Samples[MaxGrids];
};
