// The cell case tables of the grid mesh: the numbering of a cell's corners,
// edges and faces, and for each of the 256 corner states its polygons, its
// polygon sides and its own edge points. Built once from fourteen base cases
// by the symmetries of the cube, shared and read only afterwards.
//
// Corner (x, y, z) of a cell (grid point (i + x, j + y, k + z)) is corner and
// state bit x + 2z + 4y. Cube faces as a 6-bit mask: bit 0 face i+1, bit 1
// face k+1, bit 2 face j+1, bit 3 face i, bit 4 face k, bit 5 face j.
#pragma once

#include "foundation/base/MwTypes.h"

struct SCrystalCellPolygon
{
    u8 m_CornerCount; // 3 or 4
    u8 m_Corners[4];  // cube edges in polygon order
    u8 m_FaceMask;    // the cube face the polygon lies on; 0 inside the cube
};

struct SCrystalCellSide
{
    u8 m_Ends[2];  // cube edges, in the direction first met
    u8 m_LowFaces; // LowFacesOfEdges of the ends
    u8 m_FaceOnly; // nonzero only when every polygon with this side lies on a cube face
};

struct SCrystalCellPolygons
{
    static constexpr u32 Capacity = 20;
    u16 m_Count;
    u16 m_SideMask; // cube faces whose face polygons the state marks
    SCrystalCellPolygon m_Polygons[Capacity];
};

struct SCrystalCellSides
{
    static constexpr u32 Capacity = 26;
    u16 m_Count;
    SCrystalCellSide m_Sides[Capacity];
};

// Cube edge e joins corners CubeEdgeCorners[e][0] < CubeEdgeCorners[e][1].
extern const u8 CubeEdgeCorners[12][2];
// The two cube faces (mask) of each edge.
extern const u8 CubeEdgeFaces[12];
// The cell owning each edge's point, as steps (di, dj, dk) from this cell,
// and which of the owner's own points (0: edge 0 along i, 1: edge 1 along k,
// 2: edge 4 along j) it is.
struct SCrystalEdgeOwner
{
    u8 m_Di, m_Dj, m_Dk;
    u8 m_Point;
};
extern const SCrystalEdgeOwner CubeEdgeOwners[12];

// Takes a reference on the shared tables; the first reference builds them.
void AcquireCellTables();
// Drops a reference; the tables stay built.
void ReleaseCellTables();
u32 GetCellTablesRefCount();
bool AreCellTablesBuilt();

// Read accessors (the tables must have been acquired).
const SCrystalCellPolygons& GetCellPolygons(u32 state);
const SCrystalCellSides& GetCellSides(u32 state);
// Bit 0, 1, 2 when the state's polygons use edge 0, 1, 4.
u16 GetCellOwnPoints(u32 state);

// Builds a full set of tables into the given arrays (256 entries each); used
// by AcquireCellTables and by checks that rebuilding gives the same tables.
void BuildCellTables(SCrystalCellPolygons* polygons, SCrystalCellSides* sides, u16* ownPoints);

u32 CubeFaceMaskOfEdges(u32 a, u32 b, u32 c);
u32 SharedFacesOfEdges(u32 a, u32 b);
u32 LowFacesOfEdges(u32 a, u32 b);
u32 HighFacesOfEdges(u32 a, u32 b);
