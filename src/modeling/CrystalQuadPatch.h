// CCrystalQuadPatch: the quad patch (kind 1), a quad that subdivides itself
// into nV rows of nU built vertices (n = 2^level + 1 along each direction);
// vertex (j, i) is record j nU + i at t = i / (nU - 1) along A -> B and
// v = j / (nV - 1) along A -> C. A direction is subdivided, at the target
// level, only when an edge across it is curved. A patch may carry a bicubic
// grid instead, which then builds its vertices from one of its sub-grids.
#pragma once

#include "modeling/CrystalQuad.h"

#include <memory>

class CCrystalEdge;
class CGxBicubicGrid;

class CCrystalQuadPatch : public CCrystalQuad
{
public:
    // Highest subdivision level the mesh gives; grids reach MaxGridLevel.
    static constexpr u32 MaxLevel = 5;
    static constexpr u32 MaxGridLevel = 8;

    // Levels (0, 0): four built vertices, the corners.
    explicit CCrystalQuadPatch(CCrystalMesh* mesh = nullptr);
    // Frees the built vertices and the grid, then the face.
    ~CCrystalQuadPatch() override;

    // The level of a grid's point count: k for 2^k + 1 points (3 to 257),
    // 0 for any other count.
    static u32 LevelOfPointCount(u32 points);
    // The log line of guides on both directions has been written this run
    // (tests reset it).
    static bool s_GuideConflictLogged;

    // Appends a channel: corners (0,0), (1,0), (0,1), (1,1), built
    // coordinates (t, v) of each vertex.
    s32 AddTexCoordChannel() override;
    u32 GetKind() const override { return ECrystalFace_QuadPatch; }
    u32 GetBuiltVertexCount() const override { return GetCountU() * GetCountV(); }
    SCrystalBuiltVertex* GetBuiltVertices() override { return m_BuiltVertices.get(); }
    // Corner 0: record 0; 1: nU - 1; 2: (nV - 1) nU; 3: the last record.
    SCrystalBuiltVertex* GetBuiltVertex(u32 corner) override;
    // nV for the odd sides (1 A-C, 3 B-D), nU for the even ones.
    u32 GetGridSize(u32 side) const override;
    // The grid build when a grid is attached, else the curved build when an
    // edge of the face is curved and not straight, else the flat build.
    void BuildVertices() override;
    // Sides (0,1), (0,2), (2,3), (1,3) in either order, walked with the
    // winding A -> B -> D -> C when forward. A pair that names no side gives
    // no points.
    void GetBorder(SCrystalBorder& out, u32 a, u32 b, bool forward) override;
    // Bilinear in (t, v) between the four corner pairs of every channel.
    void BuildTexCoords() override;
    u32 AllowsStraightEdges() const override { return 0; }

    // Stores both levels; when nU nV changes, the built vertices and every
    // channel's built coordinates are reallocated (contents undefined until
    // rebuilt).
    void SetLevels(u32 levelU, u32 levelV);
    // The level a curved direction is built at; a level above MaxLevel
    // becomes MaxLevel. The next build applies it.
    void SetTargetLevel(u32 level);
    u32 GetTargetLevel() const { return m_TargetLevel; }
    // Takes ownership of the grid: the target becomes the grid's selected
    // sub-grid and the levels follow that sub-grid's point counts.
    void AttachGrid(std::unique_ptr<CGxBicubicGrid> grid);
    CGxBicubicGrid* GetGrid() const { return m_BicubicGrid.get(); }

    u32 GetCountU() const { return (1u << m_LevelU) + 1; }
    u32 GetCountV() const { return (1u << m_LevelV) + 1; }

    u32 m_LevelU = 2;
    u32 m_LevelV = 2;
    // The level the mesh asks for; while a grid is attached, the index of the
    // sub-grid to build.
    u32 m_TargetLevel = 0;
    std::unique_ptr<CGxBicubicGrid> m_BicubicGrid;
    std::unique_ptr<SCrystalBuiltVertex[]> m_BuiltVertices;

private:
    // Makes room for at least count records (a grid's sub-grid may hold more
    // points than nU nV).
    void ReserveBuilt(u32 count);
    // The sub-grid the grid build uses: the target when the grid holds it,
    // else the grid's selected one.
    u32 GridToBuild() const;
    void BuildFromGrid();
    void BuildFlat();
    void BuildCurved(CCrystalEdge* const* curved, u32 count);

    // Records the built-vertex array holds (at least nU nV).
    u32 m_BuiltCapacity = 0;
};
