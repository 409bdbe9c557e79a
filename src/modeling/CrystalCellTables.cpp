// Generation of the cell case tables from the base cases and the cube's
// symmetries, and their shared, counted instance.
#include "modeling/CrystalCellTables.h"

#include <cstring>

// Each pair differs in exactly one corner bit, so every edge runs along one axis. BuildSymmetries
// inverts this table to find the edge that joins two mapped corners.
const u8 CubeEdgeCorners[12][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {0, 4}, {1, 5},
                                   {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

// Each entry sets two of the six face bits from the header's numbering. ANDing the entries of
// several edges leaves the faces they all lie on.
const u8 CubeEdgeFaces[12] = {16 | 32, 8 | 32, 1 | 32, 2 | 32, 8 | 16, 1 | 16,
                              2 | 8,   1 | 2,  4 | 16, 4 | 8,  1 | 4,  2 | 4};

// Edges 0, 1 and 4 have zero steps and points 0, 1 and 2, so they are this cell's own points.
// These are the points that GetCellOwnPoints reports as bits 0, 1 and 2.
const SCrystalEdgeOwner CubeEdgeOwners[12] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 0},
                                              {0, 0, 0, 2}, {1, 0, 0, 2}, {0, 0, 1, 2}, {1, 0, 1, 2},
                                              {0, 1, 0, 0}, {0, 1, 0, 1}, {1, 1, 0, 1}, {0, 1, 1, 0}};

// The result is nonzero only when all three edges lie on one common cube face. Assemble uses this
// to find the face a face-code triangle lies on.
u32 CubeFaceMaskOfEdges(u32 a, u32 b, u32 c)
{
    return 63u & CubeEdgeFaces[a] & CubeEdgeFaces[b] & CubeEdgeFaces[c];
}

// Comparing an edge with itself gives 0, so a side whose two ends are the same edge gets no face
// bits.
u32 SharedFacesOfEdges(u32 a, u32 b)
{
    return a == b ? 0u : u32(CubeEdgeFaces[a] & CubeEdgeFaces[b]);
}

// Keeps bits 3 to 5 (faces i, k, j) and moves them down to bits 0 to 2.
u32 LowFacesOfEdges(u32 a, u32 b)
{
    return (SharedFacesOfEdges(a, b) >> 3) & 7u;
}

// Keeps bits 0 to 2 (faces i+1, k+1, j+1).
u32 HighFacesOfEdges(u32 a, u32 b)
{
    return SharedFacesOfEdges(a, b) & 7u;
}

namespace
{
// Three cube edges and a pairing code. Base cases use codes 1 to 5, and Complement adds 5 to give
// 6 to 10. Code 3 or 8 is a lone triangle. Codes 1, 4, 6 and 9 open a quad, and the other codes
// close it. Codes 4, 5, 9 and 10 lie on a cube face.
struct STriangle
{
    u8 m_Edges[3];
    u8 m_Code;
};

// m_State is the corner bitmask, and only the first m_Count triangles are used.
struct SBaseCase
{
    u8 m_State;
    u8 m_Count;
    STriangle m_Triangles[16];
};

// The fourteen base states in their filling order.
const SBaseCase BaseCases[14] = {
    {1, 1, {{{0, 4, 1}, 3}}},
    {3, 2, {{{4, 1, 5}, 1}, {{5, 1, 2}, 2}}},
    {9, 4, {{{1, 0, 4}, 3}, {{2, 3, 7}, 3}, {{1, 3, 0}, 4}, {{0, 3, 2}, 5}}},
    {129, 2, {{{1, 0, 4}, 3}, {{7, 11, 10}, 3}}},
    {50, 3, {{{9, 4, 2}, 1}, {{2, 4, 0}, 2}, {{2, 10, 9}, 3}}},
    {131, 5, {{{4, 1, 5}, 1}, {{5, 1, 2}, 2}, {{7, 11, 10}, 3}, {{7, 10, 2}, 4}, {{2, 10, 5}, 5}}},
    {134,
     9,
     {{{2, 5, 0}, 3},
      {{6, 3, 1}, 3},
      {{7, 11, 10}, 3},
      {{2, 0, 3}, 4},
      {{3, 0, 1}, 5},
      {{10, 5, 7}, 4},
      {{7, 5, 2}, 5},
      {{6, 11, 3}, 4},
      {{3, 11, 7}, 5}}},
    {51, 2, {{{9, 1, 10}, 1}, {{10, 1, 2}, 2}}},
    {113, 4, {{{6, 1, 11}, 3}, {{1, 0, 11}, 1}, {{11, 0, 10}, 2}, {{10, 0, 5}, 3}}},
    {165,
     8,
     {{{6, 3, 4}, 1},
      {{4, 3, 0}, 2},
      {{11, 8, 7}, 1},
      {{7, 8, 5}, 2},
      {{4, 0, 8}, 4},
      {{8, 0, 5}, 5},
      {{6, 11, 3}, 4},
      {{3, 11, 7}, 5}}},
    {177, 4, {{{7, 11, 9}, 3}, {{0, 9, 1}, 3}, {{9, 0, 7}, 1}, {{7, 0, 5}, 2}}},
    {54,
     8,
     {{{9, 4, 2}, 1},
      {{2, 4, 0}, 2},
      {{2, 10, 9}, 3},
      {{6, 3, 1}, 3},
      {{1, 4, 6}, 4},
      {{6, 4, 9}, 5},
      {{1, 3, 0}, 4},
      {{0, 3, 2}, 5}}},
    {105,
     16,
     {{{1, 0, 4}, 3},
      {{3, 7, 2}, 3},
      {{11, 6, 9}, 3},
      {{10, 8, 5}, 3},
      {{4, 9, 1}, 4},
      {{1, 9, 6}, 5},
      {{0, 5, 4}, 4},
      {{4, 5, 8}, 5},
      {{0, 1, 2}, 4},
      {{2, 1, 3}, 5},
      {{5, 2, 10}, 4},
      {{10, 2, 7}, 5},
      {{6, 11, 3}, 4},
      {{3, 11, 7}, 5},
      {{9, 8, 11}, 4},
      {{11, 8, 10}, 5}}},
    {114, 4, {{{6, 4, 11}, 1}, {{11, 4, 10}, 2}, {{4, 0, 10}, 1}, {{10, 0, 2}, 2}}},
};

// Neighbour triple (images of corners 1, 4, 2) for each image of corner 0.
const u8 NeighbourTriples[8][3] = {{1, 4, 2}, {5, 0, 3}, {6, 3, 0}, {2, 7, 1},
                                   {6, 0, 5}, {7, 4, 1}, {7, 2, 4}, {3, 6, 5}};

// The largest base case, state 105, uses all sixteen triangles.
constexpr u32 MaxTriangles = 16;

struct SList
{
    // Set once a state's list is written, so that later symmetry images skip it.
    bool m_Filled;
    u8 m_Count;
    STriangle m_Triangles[MaxTriangles];
};

// Reversal by the pairing code: firsts and singles swap their last two
// edges, seconds their first two.
STriangle Reversed(const STriangle& t)
{
    // Complement codes 6 to 10 fall back to their base code 1 to 5, so both get the same swap.
    const u32 base = t.m_Code > 5 ? t.m_Code - 5u : t.m_Code;
    STriangle r = t;
    if (base == 2 || base == 5)
    {
        r.m_Edges[0] = t.m_Edges[1];
        r.m_Edges[1] = t.m_Edges[0];
    }
    else
    {
        r.m_Edges[1] = t.m_Edges[2];
        r.m_Edges[2] = t.m_Edges[1];
    }
    return r;
}

// Writes the state with every corner flipped, using the same triangles with reversed winding and
// codes raised by 5. For example, base state 1 fills list 254.
void Complement(const SList& from, SList& to)
{
    to.m_Filled = true;
    to.m_Count = from.m_Count;
    for (u32 n = 0; n < from.m_Count; ++n)
    {
        to.m_Triangles[n] = Reversed(from.m_Triangles[n]);
        to.m_Triangles[n].m_Code = u8(from.m_Triangles[n].m_Code + 5);
    }
}

// m_Corner and m_Edge give the image of each corner and edge. m_Reflection marks symmetries that
// flip handedness, whose triangles must be reversed.
struct SSymmetry
{
    u8 m_Corner[8];
    u8 m_Edge[12];
    bool m_Reflection;
};

// Fills out[0..47]: eight images of corner 0 times six orders of its neighbour triple. For j = 0
// and o = 0 the triple is (1, 4, 2), and it yields the identity: corners 3 = 1+2-0, 6 = 4+2-0, 5 =
// 7-2 and 7 = 7-0.
void BuildSymmetries(SSymmetry* out)
{
    u8 edgeOfCorners[8][8];
    // 0xFF marks corner pairs that no edge joins.
    std::memset(edgeOfCorners, 0xFF, sizeof(edgeOfCorners));
    for (u32 e = 0; e < 12; ++e)
    {
        edgeOfCorners[CubeEdgeCorners[e][0]][CubeEdgeCorners[e][1]] = u8(e);
        edgeOfCorners[CubeEdgeCorners[e][1]][CubeEdgeCorners[e][0]] = u8(e);
    }
    u32 n = 0;
    for (u32 j = 0; j < 8; ++j)
    {
        const u8 a = NeighbourTriples[j][0], b = NeighbourTriples[j][1], c = NeighbourTriples[j][2];
        const u8 orders[6][3] = {{a, b, c}, {b, c, a}, {c, a, b}, {a, c, b}, {c, b, a}, {b, a, c}};
        for (u32 o = 0; o < 6; ++o, ++n)
        {
            SSymmetry& s = out[n];
            // Orders 0 to 2 rotate the triple cyclically. Orders 3 to 5 are odd permutations, so
            // they mirror the cube.
            s.m_Reflection = o >= 3;
            u8* m = s.m_Corner;
            m[0] = u8(j);
            m[1] = orders[o][0];
            m[4] = orders[o][1];
            m[2] = orders[o][2];
            m[3] = u8(m[1] + m[2] - m[0]);
            m[6] = u8(m[4] + m[2] - m[0]);
            m[5] = u8(7 - m[2]);
            m[7] = u8(7 - m[0]);
            for (u32 e = 0; e < 12; ++e)
                s.m_Edge[e] = edgeOfCorners[m[CubeEdgeCorners[e][0]]][m[CubeEdgeCorners[e][1]]];
        }
    }
}

// Moves each set corner bit to its image corner. Under the identity a state maps to itself.
u32 MapState(const SSymmetry& s, u32 state)
{
    u32 out = 0;
    for (u32 b = 0; b < 8; ++b)
        if (state & (1u << b))
            out |= 1u << s.m_Corner[b];
    return out;
}

// Enters a side unless either direction of it is there already; a side met
// again from a polygon off the cube faces loses its face-only mask.
void EnterSide(SCrystalCellSides& sides, u32 from, u32 to, bool facePolygon)
{
    // A side already present in either direction is not entered twice. Meeting it from an interior
    // polygon clears its face-only mask.
    for (u32 n = 0; n < sides.m_Count; ++n)
    {
        SCrystalCellSide& side = sides.m_Sides[n];
        if ((side.m_Ends[0] == from && side.m_Ends[1] == to) ||
            (side.m_Ends[0] == to && side.m_Ends[1] == from))
        {
            if (!facePolygon)
                side.m_FaceOnly = 0;
            return;
        }
    }
    // Past capacity, further sides are dropped without notice.
    if (sides.m_Count >= SCrystalCellSides::Capacity)
        return;
    SCrystalCellSide& side = sides.m_Sides[sides.m_Count++];
    side.m_Ends[0] = u8(from);
    side.m_Ends[1] = u8(to);
    side.m_LowFaces = u8(LowFacesOfEdges(from, to));
    side.m_FaceOnly = facePolygon ? u8(SharedFacesOfEdges(from, to)) : u8(0);
}

// Turns a triangle list into polygons and sides. A first-of-pair triangle leaves `open` pending,
// and the next closing triangle completes it into a quad. This means the order of the list
// matters: a closing triangle must follow its opener.
void Assemble(const SList& list, SCrystalCellPolygons& polygons, SCrystalCellSides& sides, u16& ownPoints)
{
    std::memset(&polygons, 0, sizeof(polygons));
    std::memset(&sides, 0, sizeof(sides));
    ownPoints = 0;
    SCrystalCellPolygon open = {};
    for (u32 n = 0; n < list.m_Count; ++n)
    {
        const STriangle& t = list.m_Triangles[n];
        const u32 e0 = t.m_Edges[0], e1 = t.m_Edges[1], e2 = t.m_Edges[2];
        const u32 code = t.m_Code;
        // Only the face codes get a face mask. Interior triangles keep 0.
        const bool face = code == 4 || code == 5 || code == 9 || code == 10;
        const u8 faceMask = face ? u8(CubeFaceMaskOfEdges(e0, e1, e2)) : u8(0);
        // Only complement face codes (9, 10) mark the state's side mask.
        if (code == 9 || code == 10)
            polygons.m_SideMask = u16(polygons.m_SideMask | faceMask);
        for (u32 c = 0; c < 3; ++c)
        {
            // Maps use of edges 0, 1 and 4 to own-point bits 0, 1 and 2.
            if (t.m_Edges[c] == 0)
                ownPoints |= 1;
            else if (t.m_Edges[c] == 1)
                ownPoints |= 2;
            else if (t.m_Edges[c] == 4)
                ownPoints |= 4;
        }
        if (code == 3 || code == 8)
        {
            if (polygons.m_Count < SCrystalCellPolygons::Capacity)
            {
                SCrystalCellPolygon& p = polygons.m_Polygons[polygons.m_Count++];
                p.m_CornerCount = 3;
                // Stores the corners as e0, e2, e1, which reverses the triangle's listed order.
                p.m_Corners[0] = u8(e0);
                p.m_Corners[1] = u8(e2);
                p.m_Corners[2] = u8(e1);
                p.m_Corners[3] = 0;
                p.m_FaceMask = 0;
            }
            EnterSide(sides, e0, e2, false);
            EnterSide(sides, e2, e1, false);
            EnterSide(sides, e1, e0, false);
        }
        else if (code == 1 || code == 4 || code == 6 || code == 9)
        {
            // For an opener (e0, e1, e2) the quad becomes e0, e2, _, e1. The closer fills slot 2
            // with its own third edge.
            open.m_CornerCount = 4;
            open.m_Corners[0] = u8(e0);
            open.m_Corners[1] = u8(e2);
            open.m_Corners[2] = 0;
            open.m_Corners[3] = u8(e1);
            open.m_FaceMask = faceMask;
            EnterSide(sides, e0, e2, face);
            EnterSide(sides, e1, e0, face);
        }
        else
        {
            open.m_Corners[2] = u8(e2);
            // The closer's face mask is ORed in, so the quad keeps the face of either half.
            open.m_FaceMask = u8(open.m_FaceMask | faceMask);
            EnterSide(sides, e2, e1, face);
            EnterSide(sides, e0, e2, face);
            if (polygons.m_Count < SCrystalCellPolygons::Capacity)
                polygons.m_Polygons[polygons.m_Count++] = open;
        }
    }
}

// The shared tables, one entry per corner state. They are filled by AcquireCellTables and never
// cleared.
SCrystalCellPolygons g_Polygons[256];
SCrystalCellSides g_Sides[256];
u16 g_OwnPoints[256];
u32 g_RefCount = 0;
bool g_Built = false;
} // namespace

// The order matters: base lists first, then their complements, then symmetry images with their
// complements. Because images skip filled lists, a base case or an earlier image always wins.
// States 0 and 255 are reached by none of these steps, so they keep a zero count and assemble to
// empty tables.
void BuildCellTables(SCrystalCellPolygons* polygons, SCrystalCellSides* sides, u16* ownPoints)
{
    // The working lists live only while the tables are built.
    SList* lists = new SList[256]();
    SSymmetry symmetries[48];
    BuildSymmetries(symmetries);

    for (const SBaseCase& base : BaseCases)
    {
        SList& list = lists[base.m_State];
        list.m_Filled = true;
        list.m_Count = base.m_Count;
        for (u32 n = 0; n < base.m_Count; ++n)
            list.m_Triangles[n] = base.m_Triangles[n];
    }
    for (const SBaseCase& base : BaseCases)
        Complement(lists[base.m_State], lists[255 - base.m_State]);
    for (const SBaseCase& base : BaseCases)
    {
        const SList& from = lists[base.m_State];
        for (const SSymmetry& s : symmetries)
        {
            // For example, the reflection that swaps corners 1 and 2 maps base state 3 (corners 0,
            // 1) to state 5 (corners 0, 2).
            const u32 image = MapState(s, base.m_State);
            if (lists[image].m_Filled)
                continue;
            SList& to = lists[image];
            to.m_Filled = true;
            to.m_Count = from.m_Count;
            for (u32 n = 0; n < from.m_Count; ++n)
            {
                const STriangle& t = from.m_Triangles[n];
                STriangle m = {{s.m_Edge[t.m_Edges[0]], s.m_Edge[t.m_Edges[1]], s.m_Edge[t.m_Edges[2]]},
                               t.m_Code};
                // A reflected image must reverse each triangle to keep its winding consistent with
                // the rotations.
                to.m_Triangles[n] = s.m_Reflection ? Reversed(m) : m;
            }
            Complement(to, lists[255 - image]);
        }
    }
    for (u32 state = 0; state < 256; ++state)
        Assemble(lists[state], polygons[state], sides[state], ownPoints[state]);
    delete[] lists;
}

// The tables are built only on the first acquire. After releases down to zero they stay built, so
// a later acquire does not rebuild them.
void AcquireCellTables()
{
    if (g_RefCount == 0 && !g_Built)
    {
        BuildCellTables(g_Polygons, g_Sides, g_OwnPoints);
        g_Built = true;
    }
    ++g_RefCount;
}

void ReleaseCellTables()
{
    // Never goes below zero, and nothing is freed.
    if (g_RefCount > 0)
        --g_RefCount;
}

u32 GetCellTablesRefCount()
{
    return g_RefCount;
}

bool AreCellTablesBuilt()
{
    return g_Built;
}

const SCrystalCellPolygons& GetCellPolygons(u32 state)
{
    // Masking keeps any state in 0 to 255. For example, 0x1FF reads entry 255.
    return g_Polygons[state & 0xFF];
}

const SCrystalCellSides& GetCellSides(u32 state)
{
    return g_Sides[state & 0xFF];
}

u16 GetCellOwnPoints(u32 state)
{
    return g_OwnPoints[state & 0xFF];
}
