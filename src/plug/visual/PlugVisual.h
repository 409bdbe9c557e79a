// CPlugVisual: the abstract base of every drawable geometry resource. It holds
// what all geometry shares (box, identifier, sub-visual ranges, skin data and
// bone bind transforms, texture-coordinate sets, the flags word, the link to
// an animating function) and declares the interface through which trees, the
// merger, generators and the renderer use any visual.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/PlugVertex.h"
#include "plug/base/Plug.h"

#include <memory>

class CFuncVisual;
class CPlugVisual;
class CPlugShader;
struct CPlugVertex2D;
struct GmRect;
struct GmFrustum;

enum EPlugVisualKind : u32
{
    EPlugVisualKind_Grid = 0,
    EPlugVisualKind_IndexedLines = 1,
    EPlugVisualKind_IndexedTriangles = 2,
    EPlugVisualKind_IndexedStrip = 3,
    EPlugVisualKind_Lines = 4,
    EPlugVisualKind_Quads = 6,
    EPlugVisualKind_Sprite = 7,
    EPlugVisualKind_Strip = 8,
    EPlugVisualKind_Triangles = 9,
    EPlugVisualKind_Vertexs = 10,
    EPlugVisualKind_Default = 11,
    EPlugVisualKind_Lines2D = 12,
    EPlugVisualKind_Quads2D = 13,
    EPlugVisualKind_IndexedTriangles2D = 15,
};

// A range of the geometry: vertices from FirstVertex to the next record's,
// triangle indices FirstIndex .. FirstIndex + IndexCount.
struct CPlugSubVisual
{
    u32 m_FirstVertex;
    u32 m_FirstIndex;
    u32 m_IndexCount;
    static constexpr u32 Bytes = 12;
};
static_assert(sizeof(CPlugSubVisual) == CPlugSubVisual::Bytes, "CPlugSubVisual is three u32");

// Remap record: record i's source is the old vertex that becomes new vertex
// i; record j's target is the new index of old vertex j.
struct SPlugRemap
{
    u32 m_Source;
    u32 m_Target;
};
static_assert(sizeof(SPlugRemap) == 8, "SPlugRemap is two u32");

// Hit record of RayIntersect: the corners and the weights of corners 1 and 2.
struct SPlugRayHit
{
    u16 m_Corner[3];
    f32 m_U;
    f32 m_V;
};

// Link to the animating function, with the undeformed rest copy.
// The triangles of a visual as vertex triples: the count, then for triangle i
// its three vertices.
struct SPlugTriangleExport
{
    u32 m_Word0 = 0;
    u32 m_TriangleCount = 0;
    u32 m_Word2 = 0;
    struct STriangle
    {
        CPlugVertex m_Vertices[3];
    };
    std::unique_ptr<STriangle[]> m_Triangles;
};

struct CPlugVisualFuncLink
{
    CMwNodRef<CFuncVisual> m_FuncVisual;
    CMwNodRef<CPlugVisual> m_RestCopy;
    u32 m_LastStamp = 0;
};

class CPlugVisual : public CPlug
{
    MW_DECLARE_CLASS(CPlugVisual, 0x09006000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite},
                  {ClassId + 4, MwChunk_ReadWrite}, {ClassId + 5, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Flag_SkinCode = 0x7,
        Flag_IsGeometryStatic = 1u << 3,
        Flag_GeometryChanged = 1u << 4,
        Flag_IsIndexationStatic = 1u << 5,
        Flag_IndexationChanged = 1u << 6,
        Flag_UseNormal = 1u << 7,
        Flag_UseColorVertex = 1u << 8,
        // The vertices of dynamic geometry changed since the renderer last uploaded them.
        Flag_DynamicVerticesChanged = 1u << 9,
        NewFlags = 0xF0,
        Flags_Changed = Flag_GeometryChanged | Flag_IndexationChanged,
    };
    enum : u32
    {
        Member_Inverse = ClassId,
        Member_IsGeometryStatic,
        Member_IsIndexationStatic,
        Member_VertexCount,
        Member_UseNormal,
        Member_UseColorVertex,
        Member_TexCoordCount,
        Member_SkinIndexCount,
        Member_SubVisualCount,
        Member_FuncVisual,
    };
    static constexpr u32 MaxSkinCode = 4;
    // Bytes of one skin record by skin code.
    static constexpr u32 SkinRecordBytes[MaxSkinCode + 1] = {0, 1, 8, 12, 16};

    CPlugVisual();
    // The source's flags with the skin code cleared and both changed bits
    // set; everything else empty.
    CPlugVisual(const CPlugVisual& src);
    CPlugVisual& operator=(const CPlugVisual&) = delete;
    ~CPlugVisual() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // The visual interface, in its order.
    virtual u32 GetKind() const;
    virtual void AdaptShader(CPlugShader* shader);
    virtual CPlugVisual* CreateCopy() const;
    virtual CPlugVisual* CreateReplacement(u32 value, u32 count);
    virtual s32 Vertex3DBlocksBegin();
    virtual void Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data);
    virtual s32 Vertex2DBlocksBegin();
    virtual void Vertex2DBlocksNext(s32& cursor, u32& count, CPlugVertex2D*& data);
    virtual u32 GetVertexCount() const;
    virtual u32 GetTexCoordEntryCount() const;
    virtual u32 CopyVertices(CPlugVertex* destination) const;
    virtual void GetIndexBuffer(u32& count, u16*& indices);
    virtual u32 GetIndexCount(u16** indices);
    virtual void CopyIndices(u16* destination);
    virtual u32 BuildEdgeList();
    virtual void CopyEdges(u16* destination);
    virtual bool FindTexTriangleInRect(const GmRect& rect, u32 set, u32& start, void* triangle);
    virtual bool FindTexTriangleAt(const GmVec2& point, u32 set, u32& start, void* hit);
    virtual bool GetVertexAtTexCoord(const GmVec2& point, CPlugVertex& vertex, u32 set, u32& start);
    virtual void Inverse();
    virtual u32 WeldVertices(f32 position, f32 angle, f32 color, f32 texture);
    virtual void CopyGeometryFrom(const CPlugVisual* src, const u16* remap);
    virtual void RemapVertices(u32 count, const SPlugRemap* records);
    virtual void TransformRigid(const GmIso4& m);
    virtual void Transform(const GmIso4& m);
    virtual bool HasGeometry() const;
    virtual bool RayIntersect(const GmVec3& origin, const GmVec3& direction, bool oneSided, f32& distance,
                              GmVec3* normal, SPlugRayHit* hit);
    virtual void SetVertexCount(u32 count);
    virtual void UpdateBBox();
    virtual void ComputeNormals();
    virtual void ClearGeometry();
    virtual void GetTexCoordsCopy(GmVec2*& out, u32 choice);
    virtual void AdaptToShader(CPlugShader*& shader, CPlugShader* fallback);
    virtual s32 AddTexCoords(f32 scaleU, f32 scaleV, f32 offsetU, f32 offsetV);
    virtual s32 AddTexCoordSet(GmVec2* set);
    virtual bool RemoveTexCoordSetPtr(GmVec2* set);
    virtual bool DetachTexCoordSetPtr(GmVec2* set);
    virtual bool DetachTexCoordSet(s32 index);
    virtual bool RemoveTexCoordSet(s32 index);
    virtual void RemoveAllTexCoords();
    virtual void DetachAllTexCoords();

    void SetUseColorVertex(bool on);
    void SetUseNormal(bool on);
    void SetIsGeometryStatic(bool on);
    void SetIsIndexationStatic(bool on);
    void SetVerticesColor(f32 r, f32 g, f32 b, f32 a);
    void SetFuncVisual(CFuncVisual* func);
    CFuncVisual* GetFuncVisual() const;
    // Duplicates the visual as its rest copy; 0 without a function link.
    u32 CreateRestCopy();
    CPlugVisual* GetRestCopy() const;
    // The function link (function, rest copy, scheduler tick of the last
    // deformation); null while the visual has no function.
    CPlugVisualFuncLink* GetFuncLink() const { return m_FuncLink.get(); }
    void GetTexCoordsAndCount(GmVec2*& out, u32& count);
    // Whether the bounding box moved by the location may lie in the frustum
    // (the far plane tested).
    bool IsInFrustum(const GmFrustum& frustum, const GmIso4& location) const;
    // Fills the count and a new array of the triangles' vertices; other
    // fields of the record are left as they are.
    void ExportTriangleRecords(SPlugTriangleExport& out);

    u32 GetFlags() const { return m_Flags; }
    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
    void AddFlags(u32 flags) { m_Flags |= flags; }
    // For the renderer: it clears the changed bits once it took the change.
    void ClearChangedFlags(u32 flags) { m_Flags &= ~(flags & (Flags_Changed | Flag_DynamicVerticesChanged)); }
    u32 GetSkinCode() const { return m_Flags & Flag_SkinCode; }
    // Sets the skin code and sizes the skin data to the vertex count.
    void SetSkinCode(u32 code);
    u8* GetSkinData() { return m_SkinData.GetData(); }
    u32 GetSkinDataBytes() const { return m_SkinData.GetCount(); }
    const GmBox& GetBBox() const { return m_BBox; }
    void SetBBox(const GmBox& box) { m_BBox = box; }
    u32 GetTexCoordSetCount() const { return m_TexCoordSets.GetCount(); }
    GmVec2* GetTexCoordSet(u32 i) const { return m_TexCoordSets[i]; }
    CExactArray<CPlugSubVisual>& GetSubVisuals() { return m_SubVisuals; }
    CExactArray<GmIso4>& GetSkinBindLocations() { return m_SkinBindLocations; }

protected:
    // The bones' bind translations turned by the rotation of m.
    void TransformBones(const GmIso4& m);
    // Sub-visual records that do not fit the loaded geometry are dropped.
    void CheckSubVisuals();
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // Sets or clears the flag; a change also sets `changed`.
    void SetFlagMarking(u32 flag, bool on, u32 changed);

    GmBox m_BBox;
    MwId m_Id;
    CExactArray<CPlugSubVisual> m_SubVisuals;
    CExactArray<GmIso4> m_SkinBindLocations;
    u32 m_Flags;
    CExactArray<u8> m_SkinData;
    CExactArray<GmVec2*> m_TexCoordSets;
    std::unique_ptr<CPlugVisualFuncLink> m_FuncLink;

private:
    void ArchiveGeometryHeader(CClassicArchive& ar);
    void ArchiveSubVisuals(CClassicArchive& ar);
    void FreeTexCoordSets();
};
