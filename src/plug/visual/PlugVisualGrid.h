// CPlugVisualGrid: a regular grid of NbPointX x NbPointZ vertices drawn as
// quads split into two triangles. Vertex (column j, row i) is j + i *
// NbPointX; a cell's diagonal runs from (j, i) to (j + 1, i + 1). Builders
// lay the grid flat in the xz plane, wrap it into a (skinned) cylinder or take
// a ready vertex array; the Courbificateur action bends it into a sine wave.
//
// Everything that walks the grid by its counts first checks them against the
// vertices (HasValidCounts): counts below 2, or more points than vertices
// (counts read from a file), make those walks answer 0 or do nothing.
#pragma once

#include "plug/visual/PlugVisual3D.h"

#include <algorithm>

class CPlugVisualGrid : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualGrid, 0x0903B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugVisual3D, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_NbPointX = ClassId,
        Member_NbPointZ,
        Member_RangeX,
        Member_RangeZ,
        Member_Courbificateur,
        Member_Courbifiant,
        Member_Courbifiant2,
    };
    static constexpr u32 MinPoints = 2;
    static constexpr f32 MinRange = 0.001f;

    CPlugVisualGrid();
    // The 3-D copy with the point counts, ranges and curving values.
    CPlugVisualGrid(const CPlugVisualGrid& src);
    ~CPlugVisualGrid() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    u32 BuildEdgeList() override;
    void CopyEdges(u16* destination) override;
    void Inverse() override;
    void GetTexCoordsCopy(GmVec2*& out, u32 choice) override;
    void GetVertexNeighbours(u16 vertex, CFastBuffer<u16>& list) override;
    virtual void Build(u32 nx, u32 nz, f32 rx, f32 rz);

    // Takes the array of nx * nz vertices (allocated with new[]); the grid's
    // own current array is kept as it is.
    void SetGridVertices(u32 nx, u32 nz, CPlugVertex* vertices);
    void SetCylinder(u32 segments, u32 rows, f32 radius, f32 height);
    // The cylinder skinned to two bones: the top row follows bone 0, the
    // bottom row bone 1.
    void SetSkinnedCylinder(u32 segments, u32 rows, f32 radius, f32 height);
    u32 GetQuadIndexCount() const;
    void CopyQuadIndices(u16* destination) const;
    // Bends the grid: vertex i of N gets y = sin(i / N * Courbifiant * 6.28) * Courbifiant2.
    void Courbificateur();

    // Both counts at least 2 and no more points than vertices.
    bool HasValidCounts() const;
    // The rows drawn, from the first: a visual that grows row by row (a
    // trail) draws only the rows it filled. All rows unless set; Build
    // draws all rows again. Never written to a file.
    void SetRowsInUse(u32 rows) { m_RowsInUse = rows; }
    u32 GetRowsInUse() const { return std::min(m_RowsInUse, m_NbPointZ); }
    u32 GetNbPointX() const { return m_NbPointX; }
    u32 GetNbPointZ() const { return m_NbPointZ; }
    f32 GetRangeX() const { return m_RangeX; }
    f32 GetRangeZ() const { return m_RangeZ; }
    f32 GetCourbifiant() const { return m_Courbifiant; }
    f32 GetCourbifiant2() const { return m_Courbifiant2; }
    void SetCourbifiant(f32 periods, f32 amplitude)
    {
        m_Courbifiant = periods;
        m_Courbifiant2 = amplitude;
    }

protected:
    // Calls cell(a, b) for every cell, row by row: a its corner (j, i + 1), b
    // its corner (j, i); nothing when the counts do not fit the vertices.
    template <class Cell>
    void ForEachCell(Cell cell) const;
    // A set of one of the four layout members: at least `minimum`, and a
    // rebuild only when the value changes.
    template <class T>
    u32 SetLayoutMember(CMwMemberPath* path, const void* value, T& field, T minimum);

    f32 m_Courbifiant;
    f32 m_Courbifiant2;
    u32 m_NbPointX;
    u32 m_NbPointZ;
    f32 m_RangeX;
    f32 m_RangeZ;
    u32 m_RowsInUse = AllRows;

private:
    static constexpr u32 AllRows = 0xFFFFFFFFu;
    // The rows the index walks cover.
    u32 DrawnRows() const { return GetRowsInUse(); }
};
