// CPlugVisual3D: the abstract base of the visuals whose vertices live in 3-D
// space. Owns the vertex array, the optional per-vertex tangents and the
// optional blend shapes, and implements on them the geometric operations of
// the visual interface (resizing, remaps, transforms, box, normals, ray
// picking, two-bone skinning).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "plug/visual/PlugVisual.h"

class CPlugBlendShapes;

class CPlugVisual3D : public CPlugVisual
{
    MW_DECLARE_CLASS(CPlugVisual3D, 0x0902C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugVisual, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_UseTgt = ClassId,
        Member_BlendShapes,
    };

    CPlugVisual3D();
    // Copies the vertex array on top of the base copy; no tangents, no blend
    // shapes.
    CPlugVisual3D(const CPlugVisual3D& src);
    ~CPlugVisual3D() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    s32 Vertex3DBlocksBegin() override;
    void Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data) override;
    u32 GetVertexCount() const override;
    u32 GetTexCoordEntryCount() const override;
    u32 CopyVertices(CPlugVertex* destination) const override;
    void CopyGeometryFrom(const CPlugVisual* src, const u16* remap) override;
    void RemapVertices(u32 count, const SPlugRemap* records) override;
    void TransformRigid(const GmIso4& m) override;
    void Transform(const GmIso4& m) override;
    bool HasGeometry() const override;
    bool RayIntersect(const GmVec3& origin, const GmVec3& direction, bool oneSided, f32& distance,
                      GmVec3* normal, SPlugRayHit* hit) override;
    void SetVertexCount(u32 count) override;
    void UpdateBBox() override;
    void ComputeNormals() override;
    void ClearGeometry() override;

    // Frees the current array and takes this one (count = capacity).
    virtual void SetVertexArray(u32 count, CPlugVertex* vertices);
    virtual void GetVertexNeighbours(u16 vertex, CFastBuffer<u16>& list);
    // Tangents from set `set` part by part; false (tangents dropped) without
    // that set.
    virtual bool UpdateTangents(u32 set, bool weld);

    // Tangents of one part: its vertices first .. first + count - 1, its
    // triangles the index entries firstIndex .. firstIndex + indexCount - 1
    // of `indices`, relative to `first`.
    void ComputeTangents(u32 set, bool weld, u32 first, u32 count, const u16* indices, u32 firstIndex,
                         u32 indexCount);
    void InterpolateVertex(CPlugVertex& out, f32 w1, f32 w2, u32 i0, u32 i1, u32 i2) const;
    // Two-bone skinning of the vertices (skin code 2 only) into out, six
    // floats per vertex (position, normal) every `stride` bytes.
    void SkinVertices(u8* out, u32 stride, const GmIso4* bones, u32 boneCount) const;

    CPlugVertex* GetVertices() { return m_Vertices.GetData(); }
    const CPlugVertex* GetVertices() const { return m_Vertices.GetData(); }
    u32 GetVertexCapacity() const { return m_Vertices.GetCapacity(); }
    bool HasTangents() const { return m_Tangents.GetCount() != 0; }
    const CExactArray<GmVec3>& GetTangents() const { return m_Tangents; }
    CExactArray<GmVec3>& GetTangents() { return m_Tangents; }
    void FreeTangents() { m_Tangents.SetCount(0); }
    CPlugBlendShapes* GetBlendShapes() const { return m_BlendShapes.Get(); }
    // Takes the blend shapes as this visual's own; false (nothing taken) when
    // another visual owns them.
    bool SetBlendShapes(CPlugBlendShapes* shapes);

protected:
    CFastBuffer<CPlugVertex> m_Vertices;
    CExactArray<GmVec3> m_Tangents;
    CMwNodRef<CPlugBlendShapes> m_BlendShapes;

private:
    void ArchiveVertices(CClassicArchive& ar);
    void ArchiveBlendShapes(CClassicArchive& ar);
};
