// CPlugVisual2D: least form, kept until the 2D visuals' own work completes it
// in place. The abstract base of the flat visuals of menus and overlays:
// vertices with two coordinates, a corner direction and a colour, offered to
// the renderer as 2D blocks. Its chunk and the other 2D kinds come with that
// work.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "geometry/GmVec2.h"
#include "plug/visual/PlugVisual.h"

// One 2D vertex, 32 bytes.
struct CPlugVertex2D
{
    GmVec2 m_Position;
    GmVec2 m_CornerDir; // quads: (+-s, +-s), s = 1/sqrt(2)
    f32 m_Color[4];     // r, g, b, a
};
static_assert(sizeof(CPlugVertex2D) == 32, "CPlugVertex2D is 32 bytes");

class CPlugVisual2D : public CPlugVisual
{
    MW_DECLARE_CLASS(CPlugVisual2D, 0x0904A000)

public:
    CPlugVisual2D();
    ~CPlugVisual2D() override;

    s32 Vertex2DBlocksBegin() override;
    void Vertex2DBlocksNext(s32& cursor, u32& count, CPlugVertex2D*& data) override;
    u32 GetVertexCount() const override;
    u32 GetTexCoordEntryCount() const override;
    bool HasGeometry() const override;
    // The base's texture-coordinate and change bookkeeping, then the vertex
    // array (new vertices are not initialised).
    void SetVertexCount(u32 count) override;

    const CPlugVertex2D& GetVertex2D(u32 index) const { return m_Vertices2D[index]; }

protected:
    CFastBuffer<CPlugVertex2D> m_Vertices2D;
};
