// CPlugVisualIndexed: the abstract 3-D visual with a 16-bit index buffer (a
// triangle list, a strip or line pairs by class), with vertex welding.
#pragma once

#include "plug/visual/PlugVisual3D.h"

class CPlugVisualIndexed : public CPlugVisual3D
{
    MW_DECLARE_CLASS(CPlugVisualIndexed, 0x0906A000)
    MW_CHUNK_LIST(CPlugVisual3D, {ClassId, MwChunk_ReadWrite})

public:
    // Older index chunks, read by this class whichever subclass lists them.
    static constexpr u32 ChunkTrianglesOld = 0x0901E000;
    static constexpr u32 ChunkStripOld = 0x0902A000;
    static constexpr u32 ChunkLinesOld = 0x09009000;

    CPlugVisualIndexed();
    CPlugVisualIndexed(const CPlugVisualIndexed& src);
    ~CPlugVisualIndexed() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;

    void GetIndexBuffer(u32& count, u16*& indices) override;
    bool HasGeometry() const override;
    void ClearGeometry() override;
    u32 WeldVertices(f32 position, f32 angle, f32 color, f32 texture) override;
    void RemapVertices(u32 count, const SPlugRemap* records) override;

    // Takes both arrays (allocated with new[]); flags untouched.
    void SetGeometry(u32 vertexCount, CPlugVertex* vertices, u32 indexCount, u16* indices);
    // Whether vertices e and f may be merged; may copy a zero normal over.
    bool CanWeld(f32 position, f32 angle, f32 color, f32 texture, u32 e, u32 f);

    CFastBuffer<u16>& GetIndices() { return m_Indices; }

protected:
    // Removes what refers to vertices beyond the vertex count (indices come
    // from files); answers the number of entries removed.
    virtual u32 DropIndicesBeyondVertices();

    CFastBuffer<u16> m_Indices;
};
