// CPlugVisual2D: the abstract base of the flat visuals of menus, the in-race
// display and text: vertices with two coordinates, a corner direction and a
// colour, offered to the renderer as one 2D block and no 3D block. The
// vertices are archived in chunk 0x0904A000 after the visual's own chunks.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "geometry/GmIso3.h"
#include "geometry/GmVec2.h"
#include "plug/visual/PlugVisual.h"

// One 2D vertex, 32 bytes in memory and in files (archived field by field).
struct CPlugVertex2D
{
    GmVec2 m_Position;
    GmVec2 m_CornerDir; // quads: (+-s, +-s), s = 1/sqrt(2); lines: (1, 1)
    f32 m_Color[4];     // r, g, b, a

    static constexpr u32 Bytes = 32;
};
static_assert(sizeof(CPlugVertex2D) == CPlugVertex2D::Bytes, "CPlugVertex2D is 32 bytes");

class CPlugVisual2D : public CPlugVisual
{
    MW_DECLARE_CLASS(CPlugVisual2D, 0x0904A000)
    MW_CHUNK_LIST(CPlugVisual, {ClassId, MwChunk_ReadWrite})

public:
    // The corner direction component of quads: 1/sqrt(2) as a float.
    static constexpr f32 CornerDir = 0.70710677f;

    CPlugVisual2D();
    ~CPlugVisual2D() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Generic shaders lose their lighting and become double-sided.
    void AdaptShader(CPlugShader* shader) override;
    s32 Vertex3DBlocksBegin() override;
    void Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data) override;
    s32 Vertex2DBlocksBegin() override;
    void Vertex2DBlocksNext(s32& cursor, u32& count, CPlugVertex2D*& data) override;
    u32 GetVertexCount() const override;
    u32 GetTexCoordEntryCount() const override;
    // (x, y, 0), normal (0, 0, -1) and the colour of each vertex.
    u32 CopyVertices(CPlugVertex* destination) const override;
    void Inverse() override;
    void CopyGeometryFrom(const CPlugVisual* src, const u16* remap) override;
    void TransformRigid(const GmIso4& m) override;
    void Transform(const GmIso4& m) override;
    bool HasGeometry() const override;
    // Over the triangles of the indices, lifted to z = 0; the normal is
    // (0, 0, -1) hit or not.
    bool RayIntersect(const GmVec3& origin, const GmVec3& direction, bool oneSided, f32& distance,
                      GmVec3* normal, SPlugRayHit* hit) override;
    // The base's texture-coordinate and change bookkeeping, then the vertex
    // array (new vertices are not initialised).
    void SetVertexCount(u32 count) override;
    // A visual without vertices keeps its box.
    void UpdateBBox() override;

    // Positions (x, y) become R (x, y) + t, corner directions R (dx, dy).
    virtual void Transform2D(const GmIso3& m);

    // Takes the array (allocated with new[], n vertices) as its own; no flag
    // and no texture-coordinate set changes.
    void SetVertexArray(u32 count, CPlugVertex2D* vertices);

    const CPlugVertex2D& GetVertex2D(u32 index) const { return m_Vertices2D[index]; }

protected:
    // Appends a vertex, growing as SetVertexCount does, with no other change.
    void AppendVertex(const GmVec2& position, const GmVec2& cornerDir, const f32 (&color)[4]);

    CFastBuffer<CPlugVertex2D> m_Vertices2D;

private:
    void ArchiveVertices(CClassicArchive& ar);
};
