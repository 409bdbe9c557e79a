/*
 * Holds a regular grid of NbPointX by NbPointZ vertices, stored row by row so that column j of row
 * i is vertex j + i × NbPointX. The triangle and quad indices are not stored; they are rebuilt
 * from the two counts each time they are asked for. Only the rows that DrawnRows reports are
 * drawn, and nothing is drawn unless the counts fit the vertex array. Setting a count or range
 * through the member interface rebuilds the whole grid with Build. The cylinder builders reuse the
 * same layout, wrapping the columns around a circle, and Courbificateur rewrites the heights.
 */
#include "plug/visual/PlugVisualGrid.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmRecordBytes.h"
#include "light/GxLightAccess.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CPlugVisualGrid, CPlugVisual3D)

namespace
{
// The four layout members carry VirtualSet, so a write goes through SetLayoutMember and rebuilds
// the grid instead of just storing the value.
constexpr u32 Settable = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
constexpr f32 Pi = 3.1415927f;
constexpr f32 CurvingPeriod = 6.28f;

void SetPlainVertex(CPlugVertex& v, const GmVec3& position, const GmVec3& normal)
{
    v.m_Position = position;
    v.m_Normal = normal;
    std::fill_n(v.m_Color, 4, 1.0f);
}
} // namespace

struct CPlugVisualGrid::SMwMembers
{
    static inline CMwMemberInfo NbPointX =
        MwMemberValue(EMwType_Natural, Member_NbPointX, "NbPointX", MW_FIELD(CPlugVisualGrid, m_NbPointX),
                      "NbPointX", Settable);
    static inline CMwMemberInfo NbPointZ =
        MwMemberValue(EMwType_Natural, Member_NbPointZ, "NbPointZ", MW_FIELD(CPlugVisualGrid, m_NbPointZ),
                      "NbPointZ", Settable);
    static inline CMwMemberInfo RangeX = MwMemberValue(
        EMwType_Real, Member_RangeX, "RangeX", MW_FIELD(CPlugVisualGrid, m_RangeX), "RangeX", Settable);
    static inline CMwMemberInfo RangeZ = MwMemberValue(
        EMwType_Real, Member_RangeZ, "RangeZ", MW_FIELD(CPlugVisualGrid, m_RangeZ), "RangeZ", Settable);
    static inline CMwMemberInfoAction Courbificateur =
        MwMemberAction(Member_Courbificateur, "Courbificateur", MW_ACTION(CPlugVisualGrid, Courbificateur),
                       "Courbificateur", MwAccess_Write);
    static inline CMwMemberInfo Courbifiant = MwMemberValue(EMwType_Real, Member_Courbifiant, "Courbifiant",
                                                            MW_FIELD(CPlugVisualGrid, m_Courbifiant),
                                                            "Courbifiant", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo Courbifiant2 = MwMemberValue(
        EMwType_Real, Member_Courbifiant2, "Courbifiant2", MW_FIELD(CPlugVisualGrid, m_Courbifiant2),
        "Courbifiant2", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&NbPointX,       &NbPointZ,    &RangeX,      &RangeZ,
                                                  &Courbificateur, &Courbifiant, &Courbifiant2};
};
MW_REGISTER_MEMBERS(CPlugVisualGrid, CPlugVisualGrid::SMwMembers::Table)

CPlugVisualGrid::CPlugVisualGrid()
    : m_Courbifiant(1.0f), m_Courbifiant2(1.0f), m_NbPointX(0), m_NbPointZ(0), m_RangeX(0), m_RangeZ(0)
{
}

CPlugVisualGrid::CPlugVisualGrid(const CPlugVisualGrid& src)
    : CPlugVisual3D(src), m_Courbifiant(src.m_Courbifiant), m_Courbifiant2(src.m_Courbifiant2),
      m_NbPointX(src.m_NbPointX), m_NbPointZ(src.m_NbPointZ), m_RangeX(src.m_RangeX), m_RangeZ(src.m_RangeZ),
      m_RowsInUse(src.m_RowsInUse)
{
    // The index-changed flag is set so that the copy's indices are regenerated from its counts.
    m_Flags |= Flag_IndexationChanged;
}

CPlugVisualGrid::~CPlugVisualGrid() = default;

// ---------------------------------------------------------------- archive and members

u32 CPlugVisualGrid::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Only this class's own chunk carries the four layout values; every other chunk id is passed
    // to the base.
    if (chunkId != ClassId)
        return CPlugVisual3D::ArchiveChunk(ar, chunkId);
    ar.ArchiveNat32(&m_NbPointX);
    ar.ArchiveNat32(&m_NbPointZ);
    ar.ArchiveReal(&m_RangeX);
    ar.ArchiveReal(&m_RangeZ);
    return 0;
}

template <class T>
u32 CPlugVisualGrid::SetLayoutMember(CMwMemberPath* path, const void* value, T& field, T minimum)
{
    T taken;
    if (!MwTakeValue(path, value, taken))
        return MwParam_NullOrRange;
    // The value is raised to the minimum. A value equal to the current one returns without
    // rebuilding.
    taken = std::max(taken, minimum);
    if (taken == field)
        return MwParam_Ok;
    // Comparing addresses tells which of the four members is being set. That one takes the new
    // value and the other three keep their current values for the rebuild. Build rewrites every
    // vertex and resets the drawn rows.
    const u32 nx = &field == static_cast<void*>(&m_NbPointX) ? u32(taken) : m_NbPointX;
    const u32 nz = &field == static_cast<void*>(&m_NbPointZ) ? u32(taken) : m_NbPointZ;
    const f32 rx = &field == static_cast<void*>(&m_RangeX) ? f32(taken) : m_RangeX;
    const f32 rz = &field == static_cast<void*>(&m_RangeZ) ? f32(taken) : m_RangeZ;
    Build(nx, nz, rx, rz);
    return MwParam_Ok;
}

u32 CPlugVisualGrid::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_NbPointX:
        return SetLayoutMember(path, value, m_NbPointX, MinPoints);
    case Member_NbPointZ:
        return SetLayoutMember(path, value, m_NbPointZ, MinPoints);
    case Member_RangeX:
        return SetLayoutMember(path, value, m_RangeX, MinRange);
    case Member_RangeZ:
        return SetLayoutMember(path, value, m_RangeZ, MinRange);
    default:
        return CPlugVisual3D::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- the visual interface

u32 CPlugVisualGrid::GetKind() const
{
    return EPlugVisualKind_Grid;
}

CPlugVisual* CPlugVisualGrid::CreateCopy() const
{
    return new CPlugVisualGrid(*this);
}

bool CPlugVisualGrid::HasValidCounts() const
{
    // The product is taken in 64 bits so that large counts cannot wrap past the vertex-count
    // check.
    return m_NbPointX >= MinPoints && m_NbPointZ >= MinPoints &&
           static_cast<u64>(m_NbPointX) * m_NbPointZ <= m_Vertices.GetCount();
}

u32 CPlugVisualGrid::GetIndexCount(u16** indices)
{
    if (indices)
        *indices = nullptr;
    // Six indices per cell. For example, 4 points across and 3 drawn rows give 3 × 2 = 6 cells and
    // 36 indices.
    return HasValidCounts() && DrawnRows() >= MinPoints ? 6 * (m_NbPointX - 1) * (DrawnRows() - 1) : 0;
}

template <class Cell>
void CPlugVisualGrid::ForEachCell(Cell cell) const
{
    if (!HasValidCounts())
        return;
    // Each cell joins row i to row i + 1. For example, with 4 points across, row 1, column 2 gives
    // b = 6 and a = 10, making the triangles (10, 6, 11) and (6, 7, 11).
    for (u32 i = 0; i + 1 < DrawnRows(); ++i)
    {
        const u32 b = i * m_NbPointX;
        for (u32 j = 0; j + 1 < m_NbPointX; ++j)
            cell(b + m_NbPointX + j, b + j);
    }
}

void CPlugVisualGrid::CopyIndices(u16* destination)
{
    // Per cell (a: next row, b: this row): (a, b, a + 1) and (b, b + 1, a + 1).
    ForEachCell(
        [&](u32 a, u32 b)
        {
            for (u32 k : {a, b, a + 1, b, b + 1, a + 1})
                *destination++ = static_cast<u16>(k);
        });
}

u32 CPlugVisualGrid::GetQuadIndexCount() const
{
    // Four indices per cell, over the same cells that the triangle count covers.
    return HasValidCounts() && DrawnRows() >= MinPoints ? 4 * (m_NbPointX - 1) * (DrawnRows() - 1) : 0;
}

void CPlugVisualGrid::CopyQuadIndices(u16* destination) const
{
    ForEachCell(
        [&](u32 a, u32 b)
        {
            for (u32 k : {a, b, a + 1, b + 1})
                *destination++ = static_cast<u16>(k);
        });
}

u32 CPlugVisualGrid::BuildEdgeList()
{
    // The grid reports no edges, and CopyEdges writes nothing to match.
    return 0;
}

void CPlugVisualGrid::CopyEdges(u16*) {}

void CPlugVisualGrid::Inverse()
{
    // Only the normals are negated; the index order, and so the triangle winding, is unchanged.
    for (CPlugVertex& v : m_Vertices)
        v.m_Normal = -v.m_Normal;
    m_Flags |= Flags_Changed;
}

void CPlugVisualGrid::GetTexCoordsCopy(GmVec2*& out, u32)
{
    const u32 n = GetTexCoordEntryCount();
    // At least one entry is allocated, so a grid with no entries still returns an array. The
    // entries stay zero when the counts are invalid.
    out = new GmVec2[n ? n : 1]();
    if (!HasValidCounts())
        return;
    const f32 lastX = static_cast<f32>(m_NbPointX - 1);
    const f32 lastZ = static_cast<f32>(m_NbPointZ - 1);
    // u runs from 0 to 1 across a row and v from 0 to 1 down the rows. For example, with 5 points
    // across, column 2 gets u = 0.5.
    for (u32 i = 0; i < m_NbPointZ; ++i)
        for (u32 j = 0; j < m_NbPointX; ++j)
            out[j + i * m_NbPointX] = {static_cast<f32>(j) / lastX, static_cast<f32>(i) / lastZ};
}

void CPlugVisualGrid::GetVertexNeighbours(u16 vertex, CFastBuffer<u16>& list)
{
    list.SetCount(0);
    // The list is left empty for invalid counts or for a vertex outside the grid.
    if (!HasValidCounts() || vertex >= m_NbPointX * m_NbPointZ)
        return;
    const u32 nx = m_NbPointX;
    const u32 c = vertex % nx;
    const u32 r = vertex / nx;
    u16 found[6];
    u32 n = 0;
    const auto add = [&](u32 v) { found[n++] = static_cast<u16>(v); };
    // There are up to six neighbours: left, right, the rows above and below, and the two diagonals
    // that the triangulation uses (up-left and down-right). For example, a corner vertex 0 gets
    // vertices 1, nx + 1 and nx.
    if (c > 0)
    {
        add(vertex - 1);
        if (r > 0)
            add(vertex - nx - 1);
    }
    if (c < nx - 1)
    {
        add(vertex + 1);
        if (r < m_NbPointZ - 1)
            add(vertex + nx + 1);
    }
    if (r > 0)
        add(vertex - nx);
    if (r < m_NbPointZ - 1)
        add(vertex + nx);
    list.SetCount(n);
    std::copy_n(found, n, list.GetData());
}

// ---------------------------------------------------------------- builders

void CPlugVisualGrid::Build(u32 nx, u32 nz, f32 rx, f32 rz)
{
    m_NbPointX = nx;
    m_NbPointZ = nz;
    m_RowsInUse = AllRows;
    m_RangeX = rx;
    m_RangeZ = rz;
    SetVertexCount(nx * nz);
    m_BBox.m_Center.Set(0, 0, 0);
    m_BBox.m_HalfSize.Set(rx / 2, 0, rz / 2);
    // With a single point on an axis the step is zero, which avoids dividing by zero.
    const f32 stepX = nx > 1 ? rx / static_cast<f32>(nx - 1) : 0;
    const f32 stepZ = nz > 1 ? rz / static_cast<f32>(nz - 1) : 0;
    // x runs from -rx/2 to +rx/2 along a row, and z from +rz/2 down to -rz/2 over the rows, so
    // every point lies in the y = 0 plane with normal +y. For example, nx = 3 and rx = 2 give x =
    // -1, 0, 1.
    for (u32 i = 0; i < nz; ++i)
        for (u32 j = 0; j < nx; ++j)
            SetPlainVertex(m_Vertices[j + i * nx],
                           {static_cast<f32>(j) * stepX - rx / 2, 0, rz / 2 - static_cast<f32>(i) * stepZ},
                           {0, 1, 0});
    m_Flags |= Flags_Changed;
}

void CPlugVisualGrid::SetGridVertices(u32 nx, u32 nz, CPlugVertex* vertices)
{
    // When the visual's own array is passed back, only the count changes, clamped to the capacity.
    // Any other array is taken over whole.
    if (vertices != m_Vertices.GetData())
        SetVertexArray(nx * nz, vertices);
    else
        m_Vertices.SetCount(std::min(nx * nz, m_Vertices.GetCapacity()));
    m_NbPointX = nx;
    m_NbPointZ = nz;
    m_Flags |= Flags_Changed;
    UpdateBBox();
}

void CPlugVisualGrid::SetCylinder(u32 segments, u32 rows, f32 radius, f32 height)
{
    // There are segments + 1 columns, so the seam is doubled: column 0 at 2π and the last column
    // at 0 share positions. Column i of ring j is vertex i + j × nx.
    const u32 nx = segments + 1;
    m_NbPointX = nx;
    m_NbPointZ = rows + 1;
    SetVertexCount(nx * (rows + 1));
    m_BBox.m_Center.Set(0, 0, 0);
    m_BBox.m_HalfSize.Set(radius, height / 2, radius);
    for (u32 i = 0; i <= segments; ++i)
    {
        const f32 theta = 2 * Pi * (1 - static_cast<f32>(i) / static_cast<f32>(segments));
        const f32 c = std::cos(theta), s = std::sin(theta);
        // The rings run from height -h/2 up to +h/2, and each normal is the radial direction (cos,
        // 0, sin).
        for (u32 j = 0; j <= rows; ++j)
            SetPlainVertex(
                m_Vertices[i + j * nx],
                {radius * c, height * (static_cast<f32>(j) / static_cast<f32>(rows) - 0.5f), radius * s},
                {c, 0, s});
    }
    m_Flags |= Flags_Changed;
}

void CPlugVisualGrid::SetSkinnedCylinder(u32 segments, u32 rows, f32 radius, f32 height)
{
    SetCylinder(segments, rows, radius, height);
    constexpr u32 TwoBones = 2;
    constexpr u32 RecordBytes = SkinRecordBytes[TwoBones];
    SetSkinCode(TwoBones);
    const u32 nx = segments + 1;
    for (u32 i = 0; i <= segments; ++i)
        for (u32 j = 0; j <= rows; ++j)
        {
            // Each vertex's skin record starts zeroed, names bones 0 and 1 in its first two bytes
            // and stores a float at byte 4. That float rises from 0 on the bottom ring to 1 on the
            // top ring.
            u8* record = &m_SkinData[(i + j * nx) * RecordBytes];
            std::fill_n(record, RecordBytes, u8{0});
            record[0] = 0;
            record[1] = 1;
            GmStoreF32(record + 4, static_cast<f32>(j) / static_cast<f32>(rows));
        }
    // Both bones are bound at the identity, one bind location per bone named in the records.
    m_SkinBindLocations.SetCount(2);
    m_SkinBindLocations[0].SetIdentity();
    m_SkinBindLocations[1].SetIdentity();
}

void CPlugVisualGrid::Courbificateur()
{
    const u32 n = m_Vertices.GetCount();
    // Each height comes from the vertex index, not its position: y = sin(i / n × Courbifiant ×
    // 6.28) × Courbifiant2. For example, with n = 100 and Courbifiant 1, vertex 25 gets about
    // Courbifiant2. x and z are kept.
    for (u32 i = 0; i < n; ++i)
        m_Vertices[i].m_Position.y =
            std::sin(static_cast<f32>(i) / static_cast<f32>(n) * m_Courbifiant * CurvingPeriod) *
            m_Courbifiant2;
    m_Flags |= Flags_Changed;
}
