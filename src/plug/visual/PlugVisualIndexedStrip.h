// CPlugVisualIndexedStrip: an indexed triangle strip. Triangle i (i >= 2) is
// formed by strip entries i - 2, i - 1, i with alternating winding; as a
// triangle list it gives its non-degenerate triangles.
#pragma once

#include "plug/visual/PlugVisualIndexed.h"

class CPlugVisualIndexedStrip : public CPlugVisualIndexed
{
    MW_DECLARE_CLASS(CPlugVisualIndexedStrip, 0x0902A000)
    MW_CHUNK_LIST(CPlugVisualIndexed, {ClassId, MwChunk_Read})

public:
    CPlugVisualIndexedStrip() = default;
    CPlugVisualIndexedStrip(const CPlugVisualIndexedStrip& src) = default;

    u32 GetKind() const override;
    CPlugVisual* CreateCopy() const override;
    u32 GetIndexCount(u16** indices) override;
    void CopyIndices(u16* destination) override;
    void Inverse() override;

protected:
    u32 DropIndicesBeyondVertices() override;

private:
    // Walks the strip's non-degenerate triangles; writes them when out is
    // given; answers their count.
    u32 StripToList(u16* out) const;
};
