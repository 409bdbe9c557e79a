// CPlugVisualLines: a line list, vertices 2k and 2k + 1 forming segment k,
// drawn unlit.
#pragma once

#include "plug/visual/PlugVisual3D.h"

class CPlugVisualLines : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualLines, 0x09013000)

public:
    CPlugVisualLines() = default;

    u32 GetKind() const override;
    void AdaptShader(CPlugShader* shader) override;
    CPlugVisual* CreateCopy() const override;
    u32 GetTexCoordEntryCount() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;

    // Appends from and to with normal (1, 1, 1) and the colour.
    void AddLine(const GmVec3& from, const GmVec3& to, const f32 (&color)[4]);
    void AddLineVertices(const CPlugVertex& first, const CPlugVertex& second);
    // Vertex first (a vertex index) and first + 1, which must exist, get the
    // positions and the colour; normals stay.
    void SetLine(u32 first, const GmVec3& from, const GmVec3& to, const f32 (&color)[4]);
    // 2n vertices; the new ones are left for SetLine.
    void SetLineCount(u32 n);
    void ClearLines();
    // The segment nearest to p (the lower one on ties); false with no segment.
    bool FindNearestLine(const GmVec3& p, u32& index) const;
    void SetTestLine();
};
