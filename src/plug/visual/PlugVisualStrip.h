// CPlugVisualStrip: two rows of n vertices joined into a band of triangles.
// The rows may lie anywhere in the vertex array; seen from outside, row A
// comes first and row B after. The row fields exist at run time only.
#pragma once

#include "plug/visual/PlugVisual3D.h"

class CPlugVisualStrip : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualStrip, 0x09016000)

public:
    CPlugVisualStrip() = default;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    s32 Vertex3DBlocksBegin() override;
    void Vertex3DBlocksNext(s32& cursor, u32& count, CPlugVertex*& data) override;
    u32 GetVertexCount() const override;
    u32 GetTexCoordEntryCount() const override;
    u32 CopyVertices(CPlugVertex* destination) const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    void Inverse() override;
    void TransformRigid(const GmIso4& m) override;
    void Transform(const GmIso4& m) override;
    void UpdateBBox() override;

    // A tube of `segments` sides and the given radius from a to b.
    void SetCylinder(u32 segments, f32 radius, const GmVec3& a, const GmVec3& b, const f32 (&colorA)[4],
                     const f32 (&colorB)[4]);
    void SetRows(u32 rowLength, u32 firstRowStart, u32 secondRowStart);
    u32 GetRowLength() const { return m_RowLength; }
    u32 GetFirstRowStart() const { return m_FirstRowStart; }
    u32 GetSecondRowStart() const { return m_SecondRowStart; }

private:
    // Whether both rows lie inside the vertex array.
    bool RowsFit() const;

    u32 m_RowLength = 0;
    u32 m_FirstRowStart = 0;
    u32 m_SecondRowStart = 0;
};
