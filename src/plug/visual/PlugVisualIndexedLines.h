// CPlugVisualIndexedLines: line segments as index pairs into the vertex
// array. With a non-zero mode every vertex carries a half width in the first
// float of its Normal slot and the lines are drawn with width.
#pragma once

#include "plug/visual/PlugVisualIndexed.h"

class CPlugVisualIndexedLines : public CPlugVisualIndexed
{
    MW_DECLARE_CLASS(CPlugVisualIndexedLines, 0x09009000)
    MW_CHUNK_LIST(CPlugVisualIndexed, {ChunkLinesOld, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite})

public:
    CPlugVisualIndexedLines() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;

    u32 GetKind() const override;
    void AdaptShader(CPlugShader* shader) override;
    CPlugVisual* CreateCopy() const override;
    u32 GetTexCoordEntryCount() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    void Inverse() override;
    void Transform(const GmIso4& m) override;
    bool RayIntersect(const GmVec3& origin, const GmVec3& direction, bool oneSided, f32& distance,
                      GmVec3* normal, SPlugRayHit* hit) override;
    void UpdateBBox() override;

    // Sets the mode and both changed bits when it differs.
    void SetMode(u32 mode);
    u32 GetMode() const { return m_Mode; }
    void AddLine(const GmVec3& p0, const GmVec3& p1, const f32 (&c0)[4], const f32 (&c1)[4], f32 w0, f32 w1,
                 f32 x0, f32 x1);
    void AddPoint(u16 from, const GmVec3& p, const f32 (&color)[4], f32 w, f32 x);
    void ContinueLine(const GmVec3& p, const f32 (&color)[4], f32 w, f32 x);
    void BuildBoxOutline(const GmBox& box, const f32 (&color)[4]);
    void BuildOrientedBoxOutline(const GmIso4& m, const GmVec3& halfExtents);

protected:
    // Segments naming a vertex beyond the vertex count are removed.
    u32 DropIndicesBeyondVertices() override;

private:
    u32 m_Mode = 0;
};
