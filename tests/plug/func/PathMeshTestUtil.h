// Deck visuals built in code for the path mesh and crew tests: indexed
// triangles over given corner positions, and a grid of unit squares (two
// upward triangles each) at a height.
#pragma once

#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <algorithm>
#include <utility>
#include <vector>

inline CPlugVisualIndexedTriangles* NewDeckVisual(const std::vector<GmVec3>& positions,
                                                  const std::vector<u16>& indices)
{
    auto* visual = new CPlugVisualIndexedTriangles;
    CPlugVertex* v = positions.empty() ? nullptr : new CPlugVertex[positions.size()];
    for (size_t i = 0; i < positions.size(); ++i)
        v[i] = CPlugVertex{positions[i], {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    u16* i = indices.empty() ? nullptr : new u16[indices.size()];
    std::copy(indices.begin(), indices.end(), i);
    visual->SetGeometry(static_cast<u32>(positions.size()), v, static_cast<u32>(indices.size()), i);
    return visual;
}

// Unit squares with their lower corner at each (x, z) cell, at height y; the
// squares share their corners, so neighbouring squares link.
inline CPlugVisualIndexedTriangles* NewGridDeck(const std::vector<std::pair<int, int>>& cells, f32 y = 0.f)
{
    std::vector<GmVec3> positions;
    std::vector<u16> indices;
    auto corner = [&](int x, int z)
    {
        const GmVec3 p = {f32(x), y, f32(z)};
        for (size_t i = 0; i < positions.size(); ++i)
            if (positions[i] == p)
                return static_cast<u16>(i);
        positions.push_back(p);
        return static_cast<u16>(positions.size() - 1);
    };
    for (const auto& [x, z] : cells)
    {
        const u16 a = corner(x, z);
        const u16 b = corner(x, z + 1);
        const u16 c = corner(x + 1, z + 1);
        const u16 d = corner(x + 1, z);
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    return NewDeckVisual(positions, indices);
}
