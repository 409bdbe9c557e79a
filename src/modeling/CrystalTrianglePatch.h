// CCrystalTrianglePatch: the triangle patch (kind 3), a triangle that
// subdivides itself into a triangular grid of n = 2^L + 1 points a side.
// Row r (0 to n - 1) holds n - r built vertices; vertex (r, k) is record
// S(r) + k with S(r) = r n - r (r - 1) / 2 and has the weight r / (n - 1) on
// corner C, k / (n - 1) on B and the rest on A. The grid is flat unless an
// edge of the face is curved, when its rows follow the curved sides. The
// triangle index lists of each level are shared by every patch.
#pragma once

#include "modeling/CrystalTriangle.h"

#include <memory>

class CCrystalEdge;

class CCrystalTrianglePatch : public CCrystalTriangle
{
public:
    // Levels with a shared index table: 0 to MaxLevel.
    static constexpr u32 MaxLevel = 5;

    // At level 3 (45 built vertices) until the mesh gives it its level.
    explicit CCrystalTrianglePatch(CCrystalMesh* mesh = nullptr);
    // Frees the built vertices, then the face.
    ~CCrystalTrianglePatch() override;

    // Builds the shared index tables of levels 0 to 5 (once; later calls do
    // nothing) and frees them.
    static void BuildIndexTables();
    static void FreeIndexTables();
    // The table of a level (4^L triangles, three u16 each) and its triangle
    // count; null and 0 before BuildIndexTables or above MaxLevel.
    static const u16* GetIndexTable(u32 level);
    static u32 GetIndexTableCount(u32 level);

    // Points along a side at a level: 2^L + 1.
    static u32 SidePointsOf(u32 level) { return (1u << level) + 1; }
    // Built vertices at a level: n (n + 1) / 2.
    static u32 BuiltCountOf(u32 level)
    {
        const u32 n = SidePointsOf(level);
        return n * (n + 1) / 2;
    }
    // The first record of row r on a side of n points.
    static u32 RowStart(u32 n, u32 r) { return r * n - r * (r - 1) / 2; }

    // Appends a channel: corners (0,0), (1,0), (0,1), built coordinates
    // (k / (n - 1), r / (n - 1)) for vertex (r, k).
    s32 AddTexCoordChannel() override;
    u32 GetKind() const override { return ECrystalFace_TrianglePatch; }
    u32 GetTriangleCount() const override { return GetIndexTableCount(m_Level); }
    const u16* GetTriangleIndices() const override { return GetIndexTable(m_Level); }
    u32 GetBuiltVertexCount() const override { return BuiltCountOf(m_Level); }
    SCrystalBuiltVertex* GetBuiltVertices() override { return m_BuiltVertices.get(); }
    // Corner 0: record 0; corner 1: record n - 1; corner 2: the last record.
    SCrystalBuiltVertex* GetBuiltVertex(u32 corner) override;
    // n along every side.
    u32 GetGridSize(u32 axis) const override;
    // The curved build when an edge of the face is curved and not straight,
    // else the flat build.
    void BuildVertices() override;
    // Sides (0,1), (1,2), (2,0) in either order; n points each. A pair that
    // names no side gives no points.
    void GetBorder(SCrystalBorder& out, u32 a, u32 b, bool forward) override;
    // Vertex (r, k) of every channel: UV0 + k/(n-1) (UV1 - UV0) + r/(n-1) (UV2 - UV0).
    void BuildTexCoords() override;
    u32 AllowsStraightEdges() const override { return 0; }

    // Nothing when unchanged; a level above MaxLevel becomes MaxLevel. When
    // the built-vertex count changes the built vertices and every channel's
    // built coordinates are reallocated (contents undefined until rebuilt).
    void SetLevel(u32 level);
    u32 GetLevel() const { return m_Level; }

    std::unique_ptr<SCrystalBuiltVertex[]> m_BuiltVertices;
    u32 m_Level = 4;

private:
    // Every built vertex from the triangle surface evaluator over the flat
    // triangle, with the face normal.
    void BuildFlat();
    // Sweeps of the curved sides (in the order A-B, C-A, B-C) averaged.
    void BuildCurved(CCrystalEdge* const* curved, u32 count);
    // Corner colours blended over the grid by barycentric weight; alpha of
    // corner A.
    void BlendCornerColors();
};
