// Small crystal meshes and flat forms shared by the modeling tests.
#pragma once

#include "modeling/CrystalEdge.h"
#include "modeling/CrystalFace.h"
#include "modeling/CrystalFlat.h"
#include "modeling/CrystalMesh.h"
#include "modeling/CrystalVertex.h"
#include "modeling/Modeling.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace CrystalTest
{
// Corner (bit 0: x, bit 1: y, bit 2: z) of the cube [-1, 1]^3.
inline GmVec3 CubeCorner(u32 bits)
{
    return {bits & 1 ? 1.0f : -1.0f, bits & 2 ? 1.0f : -1.0f, bits & 4 ? 1.0f : -1.0f};
}

// Position index of corner (i, j) of box face f in grid order: face f lies on
// axis f / 2, on its positive side when f is odd; its grid axes u, v are
// chosen so that u × v points out of the box, which makes every face's
// normal (B - A) × (C - A) point outwards.
inline u32 BoxCorner(u32 f, u32 i, u32 j)
{
    static constexpr u32 UAxis[6] = {2, 1, 0, 2, 1, 0};
    static constexpr u32 VAxis[6] = {1, 2, 2, 0, 0, 1};
    const u32 axis = f / 2;
    const u32 side = f % 2;
    return (side << axis) | (i << UAxis[f]) | (j << VAxis[f]);
}

// The closed box as six plain quads over eight shared positions; with
// separate, each face has its own four positions (24 in all). Every corner
// gets a colour of its own and every face channels with distinct coordinates.
inline void MakeBoxFlat(CCrystalFlatMesh& flat, bool separate = false)
{
    flat.AllocFaces(6);
    flat.AllocPositions(separate ? 24 : 8);
    flat.AllocNormals(separate ? 24 : 8);
    for (u32 f = 0; f < 6; ++f)
    {
        SCrystalFlatFace& face = flat.m_Faces[f];
        face.m_CornerCount = 4;
        for (u32 k = 0; k < 4; ++k)
        {
            const u32 corner = BoxCorner(f, k & 1, k >> 1);
            const u32 index = separate ? 4 * f + k : corner;
            face.m_PositionIndices[k] = index;
            face.m_NormalIndices[k] = index;
            flat.m_Positions[index] = CubeCorner(corner);
            flat.m_Normals[index] = CubeCorner(corner) * 0.57735f;
            for (u32 c = 0; c < 4; ++c)
                face.m_CornerColors[k][c] = 0.1f * f32(f) + 0.01f * f32(k) + 0.001f * f32(c);
        }
        face.m_ChannelCount = f % 3;
        for (u32 e = 0; e < face.m_ChannelCount; ++e)
            for (u32 k = 0; k < 4; ++k)
                face.m_ChannelCoords[e][k].Set(f32(f) + 0.25f * f32(k), f32(e) - 0.5f * f32(k));
    }
}

// Two plain quads sharing the side between positions 1 and 3, and a sixth
// position no corner uses: 0 1 4 / 2 3 5 in the plane z = 0.
inline void MakeTwoQuadsFlat(CCrystalFlatMesh& flat)
{
    flat.AllocFaces(2);
    flat.AllocPositions(7);
    flat.AllocNormals(7);
    static constexpr f32 Xs[7] = {0, 1, 0, 1, 2, 2, 5};
    static constexpr f32 Ys[7] = {0, 0, 1, 1, 0, 1, 5};
    for (u32 i = 0; i < 7; ++i)
    {
        flat.m_Positions[i].Set(Xs[i], Ys[i], 0.0f);
        flat.m_Normals[i].Set(0.0f, 0.0f, 1.0f);
    }
    static constexpr u32 Corners[2][4] = {{0, 1, 2, 3}, {1, 4, 3, 5}};
    for (u32 f = 0; f < 2; ++f)
    {
        SCrystalFlatFace& face = flat.m_Faces[f];
        face.m_CornerCount = 4;
        for (u32 k = 0; k < 4; ++k)
        {
            face.m_PositionIndices[k] = Corners[f][k];
            face.m_NormalIndices[k] = Corners[f][k];
            for (u32 c = 0; c < 4; ++c)
                face.m_CornerColors[k][c] = f == 0 ? 0.25f : 0.75f;
        }
    }
}
// The module's shared tables for the tests that build patches.
struct SModelingFixture : ::testing::Test
{
    void SetUp() override { ModelingStartup(); }
    void TearDown() override { ModelingShutdown(); }
};

// A face of the kind over the corners (grid order for quads) with its sides'
// edges, each curved when curved is set and carrying the key, as a file
// holds them; the face normal is computed.
inline CCrystalFace* AddKeyedFace(CCrystalMesh& mesh, u32 kind,
                                  std::initializer_list<CCrystalVertex*> corners, u32 key, bool curved = true)
{
    CCrystalFace* face = mesh.AddFace(kind);
    u32 i = 0;
    for (CCrystalVertex* corner : corners)
        face->SetVertex(corner, i++);
    face->UpdateNormal();
    static constexpr u32 QuadSides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    static constexpr u32 TriangleSides[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    const u32 n = face->GetVertexCount();
    for (u32 s = 0; s < n; ++s)
    {
        const u32* side = n == 4 ? QuadSides[s] : TriangleSides[s];
        CCrystalEdge* edge = mesh.EnsureEdge(face->GetCorner(side[0]), face->GetCorner(side[1]));
        if (curved)
            edge->m_IsCurved = 1;
        if (!edge->HasFaceKey(key))
            edge->AddFaceKey(key);
    }
    return face;
}

// Each component within the tolerance.
inline void ExpectNear(const GmVec3& actual, const GmVec3& expected, f32 tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The squared distance between two points.
inline f32 Distance2(const GmVec3& a, const GmVec3& b)
{
    return (a - b).GetSquaredLength();
}
} // namespace CrystalTest
