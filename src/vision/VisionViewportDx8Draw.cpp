// CVisionViewportDx8: the indices of a visual (static, dynamic, shared
// quads, grids and edges) and its draw call, with the user clip planes
// beyond the device's drawn through an alpha-tested stage.
#include "foundation/base/Log.h"
#include "platform/render/RenderTypes.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisualGrid.h"
#include "vision/Dx8PixelShaderRecord.h"
#include "vision/Dx8ShadowPass.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstring>

namespace
{
// Builds, binds and draws the index data of a visual. PrepareIndices picks one of three index
// sources: the two shared quad buffers, built on first use; a managed buffer per record and slot,
// rebuilt when the visual's indexation changes; or a dynamic buffer per slot, refilled with a
// discard lock on every call. It stores the bound range in m_DrawState and clears m_IsReady when
// nothing can be bound. GetIndexList sizes the list and FillIndexList writes it, with grids
// written as one triangle strip. DrawVisual does nothing unless m_DrawState is ready; it applies
// the clip planes, emulating planes past the device's limit in a free texture stage, and then
// draws according to the visual's kind.
constexpr u32 QuadIndexCount = 6 * CVisionViewportDx8::SharedQuadCount;
// Quad q uses vertices 4q to 4q+3, so with the 16,384 shared quads the largest index is 65535, the
// top of a u16; one binding of the shared indices reaches no further than this span.
constexpr u32 QuadVertexSpan = 4 * CVisionViewportDx8::SharedQuadCount;

// Accepts a grid only if it has at least one column and two rows, and its used points fit both in
// its vertex count and in 0x10000, so every generated index fits in a u16. The products are taken
// in u64 so they cannot wrap: 300 x 300 = 90,000 is rejected.
bool IsGridShapeValid(CPlugVisualGrid& grid)
{
    const u64 columns = grid.GetNbPointX();
    const u64 rows = grid.GetRowsInUse();
    return columns >= 1 && rows >= 2 && columns * rows <= grid.GetVertexCount() && columns * rows <= 0x10000;
}
} // namespace

// Looks the file up only; it returns nullptr when no variants are cached and never creates an
// entry.
Dx8VertexShaderVariants* CVisionViewportDx8::FindVertexShaderVariants(CMwNod* file) const
{
    const auto it = m_VertexShaderRecords.find(file);
    return it == m_VertexShaderRecords.end() ? nullptr : it->second;
}

// Like FindVertexShaderVariants: a pure lookup that returns nullptr on a miss.
Dx8PixelShaderRecord* CVisionViewportDx8::FindPixelShaderRecord(CMwNod* file) const
{
    const auto it = m_PixelShaderRecords.find(file);
    return it == m_PixelShaderRecords.end() ? nullptr : it->second;
}

// Drops everything tied to the device: the shared quad buffers (GetSharedQuadIndices rebuilds them
// when next asked), the declaration cache, each shader record's objects and each visual record's
// buffers. It then forgets the prepared visual and resets m_DrawState, so no stale count or
// binding survives.
void CVisionViewportDx8::ReleaseVisualDeviceBuffers()
{
    for (auto& quads : m_SharedQuadIndices)
        quads.reset();
    Dx8DeclarationCache::Clear();
    for (auto& [file, variants] : m_VertexShaderRecords)
        variants->Clear(m_Device.Get());
    for (auto& [file, record] : m_PixelShaderRecords)
        record->Release(m_Device.Get());
    for (auto& [visual, record] : m_VisualRecords)
        record->OnDeviceLost();
    m_PreparedVisual = nullptr;
    m_DrawState = {};
}

// Only the low bit of slot picks the buffer, and slot 1 is created for software processing. If
// creating or locking fails, the slot stays empty and the next call tries again. Each quad q
// becomes the triangles (4q, 4q+1, 4q+2) and (4q+1, 4q+3, 4q+2); quad 2 gives 8, 9, 10, 9, 11, 10.
Dx8IndexBuffer* CVisionViewportDx8::GetSharedQuadIndices(u32 slot)
{
    std::unique_ptr<Dx8IndexBuffer>& quads = m_SharedQuadIndices[slot & 1];
    if (quads)
        return quads.get();
    auto made = std::make_unique<Dx8IndexBuffer>();
    const u32 usage = slot == 1 ? u32{RenderUsage_SoftwareProcessing} : 0u;
    if (!made->Create(m_Device.Get(), QuadIndexCount, usage, RenderPool_Managed))
        return nullptr;
    u16* indices = nullptr;
    if (RenderFailed(made->m_Buffer->Lock(0, made->m_Bytes, reinterpret_cast<u8**>(&indices), 0)) ||
        indices == nullptr)
        return nullptr;
    for (u32 q = 0; q < SharedQuadCount; ++q)
    {
        const u16 base = static_cast<u16>(4 * q);
        const u16 pattern[6] = {base,
                                static_cast<u16>(base + 1),
                                static_cast<u16>(base + 2),
                                static_cast<u16>(base + 1),
                                static_cast<u16>(base + 3),
                                static_cast<u16>(base + 2)};
        std::memcpy(indices + 6 * q, pattern, sizeof(pattern));
    }
    made->m_Buffer->Unlock();
    // The buffer is stored only once it is fully written, so a half-filled buffer is never cached.
    quads = std::move(made);
    return quads.get();
}

// Returns the index count. Through *data it returns ready-made indices only in the plain indexed
// case; a null *data tells FillIndexList to produce the list itself. A grid's count is 2c for the
// first pair of rows, plus 2 joining indices and 2c more for each further row; c = 3, r = 4 gives
// 2 * (3 + 2 * 4) = 22.
u32 CVisionViewportDx8::GetIndexList(Dx8VisualRecord& record, u16** data)
{
    *data = nullptr;
    CPlugVisual* visual = record.m_Visual;
    if (record.m_EdgeMode != 0)
        return visual->BuildEdgeList();
    if (!record.HasKindFlag(Dx8VisualRecord::KindFlag_Grid))
    {
        u32 count = 0;
        visual->GetIndexBuffer(count, *data);
        // A visual without index data counts as 0, which PrepareIndices treats as nothing to bind.
        return *data != nullptr ? count : 0;
    }
    auto* grid = static_cast<CPlugVisualGrid*>(visual);
    if (!IsGridShapeValid(*grid))
        return 0;
    const u32 c = grid->GetNbPointX();
    const u32 r = grid->GetRowsInUse();
    return 2 * (c + (r - 2) * (c + 1));
}

// out must hold count u16 values. Its tests run in the same order as GetIndexList's, so the list
// written here has the length that function reported.
void CVisionViewportDx8::FillIndexList(Dx8VisualRecord& record, u32 count, const u16* data, u16* out)
{
    CPlugVisual* visual = record.m_Visual;
    if (data != nullptr)
        std::memcpy(out, data, static_cast<size_t>(count) * 2);
    else if (record.m_EdgeMode != 0)
        visual->CopyEdges(out);
    else if (record.HasKindFlag(Dx8VisualRecord::KindFlag_Grid))
    {
        // One strip: the rows joined by a degenerate pair.
        const u32 c = static_cast<CPlugVisualGrid*>(visual)->GetNbPointX();
        const u32 r = static_cast<CPlugVisualGrid*>(visual)->GetRowsInUse();
        u32 n = 0;
        // The first two rows alternate row 1 and row 0 by column; c = 3 gives 3, 0, 4, 1, 5, 2.
        for (u32 i = 0; i < c; ++i)
        {
            out[n++] = static_cast<u16>(c + i);
            out[n++] = static_cast<u16>(i);
        }
        // Each further row starts by repeating the last index and then the new row's first index.
        // This gives zero-area triangles that join the strips. With c = 3 and k = 1 the sequence
        // goes on 2, 6, then 6, 3, 7, 4, 8, 5.
        for (u32 k = 1; k + 1 < r; ++k)
        {
            const u16 last = out[n - 1];
            out[n++] = last;
            out[n++] = static_cast<u16>((k + 1) * c);
            for (u32 i = 0; i < c; ++i)
            {
                out[n++] = static_cast<u16>((k + 1) * c + i);
                out[n++] = static_cast<u16>(k * c + i);
            }
        }
    }
    else
        visual->CopyIndices(out);
}

// A visual that is neither indexed, gridded, shared-quad nor in edge mode returns at once and
// leaves m_DrawState untouched. Every other path either binds a buffer with a non-zero count or
// clears m_IsReady. When there are several sub-visuals, subVisualIndex narrows the range to that
// sub-visual's part of the list.
void CVisionViewportDx8::PrepareIndices(Dx8VisualRecord& record, u32 subVisualIndex)
{
    CPlugVisual* visual = record.m_Visual;
    const bool sharedQuads = record.HasKindFlag(Dx8VisualRecord::KindFlag_SharedQuads);
    if (!record.HasKindFlag(Dx8VisualRecord::KindFlag_Indexed) &&
        !record.HasKindFlag(Dx8VisualRecord::KindFlag_Grid) && !sharedQuads && record.m_EdgeMode == 0)
        return;
    const u32 slot = record.m_Slot;
    CRenderIndexBuffer* bound = nullptr;
    u32 indexCount = 0;
    if (sharedQuads)
    {
        // A sprite takes one quad per visual vertex; other shared-quad visuals take four prepared
        // vertices per quad, so 10 vertices give 2 quads and the last 2 vertices are unused.
        const u32 quads = record.GetKind() == EPlugVisualKind_Sprite ? visual->GetVertexCount()
                                                                     : m_DrawState.m_VertexCount / 4;
        Dx8IndexBuffer* buffer = GetSharedQuadIndices(slot);
        bound = buffer != nullptr ? buffer->m_Buffer.Get() : nullptr;
        // A quad count whose 6x would overflow gives 0 indices, which marks the state not ready
        // below.
        indexCount = quads <= 0x7FFFFFFF / 6 ? 6 * quads : 0;
        m_DrawState.m_SharedQuadCount = quads;
    }
    else if (visual->HasFlag(CPlugVisual::Flag_IsIndexationStatic))
    {
        std::unique_ptr<Dx8IndexBuffer>& entry =
            record.m_EdgeMode != 0 ? record.m_EdgeIndexBuffers[slot] : record.m_IndexBuffers[slot];
        // A changed indexation discards the old buffer and takes its bytes off the counters; the
        // min keeps the byte total from wrapping below zero.
        if (entry && visual->HasFlag(CPlugVisual::Flag_IndexationChanged))
        {
            if (entry->m_Buffer)
            {
                --m_UsedIBCount;
                m_BytesUsedByIndexation -= std::min(m_BytesUsedByIndexation, entry->m_Bytes);
            }
            entry.reset();
        }
        if (!entry)
        {
            u16* data = nullptr;
            const u32 count = GetIndexList(record, &data);
            auto made = std::make_unique<Dx8IndexBuffer>();
            visual->ClearChangedFlags(CPlugVisual::Flag_IndexationChanged);
            u16* out = nullptr;
            // Counts above 0x3FFFFFFF are refused, which keeps the byte size of the buffer within
            // a u32.
            if (count != 0 && count <= 0x3FFFFFFF &&
                made->Create(m_Device.Get(), count, record.SlotUsage(slot) & ~RenderUsage_Points,
                             RenderPool_Managed))
            {
                ++m_UsedIBCount;
                m_BytesUsedByIndexation += made->m_Bytes;
                if (RenderSucceeded(made->m_Buffer->Lock(0, 0, reinterpret_cast<u8**>(&out), 0)) &&
                    out != nullptr)
                {
                    FillIndexList(record, count, data, out);
                    made->m_Buffer->Unlock();
                }
                entry = std::move(made);
            }
        }
        bound = entry ? entry->m_Buffer.Get() : nullptr;
        indexCount = entry ? entry->m_Count : 0;
    }
    else
    {
        u16* data = nullptr;
        const u32 count = GetIndexList(record, &data);
        // Non-static indexation is rebuilt from the visual on every call into the slot's shared
        // dynamic buffer.
        SDx8DynamicBuffer* buffer = GetDynamicIndexBuffer(slot);
        if (buffer != nullptr && count != 0 && count <= 0x3FFFFFFF)
        {
            // m_Size is in bytes, two per index; 5,000 indices need 10,000 bytes.
            if (buffer->m_Size < count * 2)
            {
                // Longer than the buffer: made again to the needed size.
                LogLine.Clear();
                LogLine.AppendFormat("Dx8DynamicIB Warning : reallocating index buffer up to %u indices\r\n",
                                     count);
                LogFlush();
                buffer->m_Indices = nullptr;
                buffer->m_Size = count * 2;
                // If the create fails, m_Indices stays null and this call binds nothing.
                if (RenderFailed(m_Device->CreateIndexBuffer(buffer->m_Size, buffer->m_Usage,
                                                             RenderFormat_Index16, RenderPool_Default,
                                                             buffer->m_Indices)))
                    buffer->m_Indices = nullptr;
            }
            u16* out = nullptr;
            // The discard lock lets the previous contents go rather than waiting on draws that
            // still use them.
            if (buffer->m_Indices &&
                RenderSucceeded(buffer->m_Indices->Lock(0, count * 2, reinterpret_cast<u8**>(&out),
                                                        RenderLock_Discard)) &&
                out != nullptr)
            {
                FillIndexList(record, count, data, out);
                buffer->m_Indices->Unlock();
                bound = buffer->m_Indices.Get();
                indexCount = count;
            }
        }
    }
    // A not-ready state makes DrawVisual skip this visual.
    if (bound == nullptr || indexCount == 0)
    {
        m_DrawState.m_IsReady = false;
        return;
    }
    m_DrawState.m_IndexCount = indexCount;
    m_DrawState.m_StartIndex = 0;
    const CExactArray<CPlugSubVisual>& subVisuals = visual->GetSubVisuals();
    // The sub-visual's range must lie inside the bound list, and the sum is taken in u64 so it
    // cannot wrap. For example, first 90 and count 20 against 100 indices is refused.
    if (subVisuals.GetCount() > 1)
    {
        const CPlugSubVisual* entry =
            subVisualIndex < subVisuals.GetCount() ? &subVisuals.GetData()[subVisualIndex] : nullptr;
        if (entry == nullptr || u64{entry->m_FirstIndex} + entry->m_IndexCount > indexCount)
        {
            m_DrawState.m_IsReady = false;
            return;
        }
        m_DrawState.m_StartIndex = entry->m_FirstIndex;
        m_DrawState.m_IndexCount = entry->m_IndexCount;
    }
    m_Device->SetIndices(bound, m_DrawState.m_BaseVertex);
}

// Mask bits below the device's clip-plane count go to hardware clipping. The lowest one or two of
// the remaining planes are emulated in the first texture stage after the last enabled one. That
// stage turns the camera-space position into plane distances used as (u, v) into m_ClipBitmap, and
// an alpha test against 0 drops the texels whose alpha is zero. Nothing is emulated when a pixel
// shader is bound or no stage is free, and planes past the second are not emulated.
void CVisionViewportDx8::ApplyClipPlanes(u32 mask)
{
    const u32 n = m_ActiveCaps != nullptr ? std::min(m_ActiveCaps->m_MaxUserClipPlanes, 32u) : 0;
    // Capping n at 32 avoids an undefined 32-bit shift; n = 6 gives 0x3F.
    const u32 deviceMask = n >= 32 ? ~0u : (1u << n) - 1;
    Dx8StateCache::SetRenderState(RenderState_ClipPlaneEnable, mask & deviceMask);
    // With n = 6, a mask of 0xC3 leaves 0xC0 to emulate.
    const u32 beyond = mask & ~deviceMask;
    if (beyond == 0 || Dx8StateCache::GetPixelShader() != nullptr)
        return;
    const u32 limit = Dx8StateCache::GetStageLimit();
    u32 stage = limit;
    // Walks down past the disabled stages at the top, so stage ends just after the highest enabled
    // stage; if the top stage is in use, stage equals limit.
    while (stage > 0 && Dx8StateCache::GetStageState(stage - 1, RenderStage_ColorOp) == RenderTop_Disable)
        --stage;
    if (stage >= limit)
        return; // no free stage
    // The two lowest set bits; for 0xC0, first is 6 and second is 7.
    const u32 first = static_cast<u32>(__builtin_ctz(beyond));
    const u32 rest = beyond & (beyond - 1);
    const s32 second = rest != 0 ? __builtin_ctz(rest) : -1;
    if (first >= ClipPlaneCount)
        return;

    // When blending or alpha testing is already on, the clip alpha is modulated with the current
    // alpha instead of replacing it.
    const bool blended = Dx8StateCache::GetRenderState(RenderState_AlphaBlendEnable) != 0 ||
                         Dx8StateCache::GetRenderState(RenderState_AlphaTestEnable) != 0;
    const u32 s = stage;
    Dx8StateCache::SetStageState(s, RenderStage_ColorOp, RenderTop_SelectArg2);
    Dx8StateCache::SetStageState(s, RenderStage_ColorArg2, RenderTa_Current);
    Dx8StateCache::SetStageState(s, RenderStage_AlphaArg1, RenderTa_Texture);
    Dx8StateCache::SetStageState(s, RenderStage_AlphaOp,
                                 blended ? u32{RenderTop_Modulate} : u32{RenderTop_SelectArg1});
    Dx8StateCache::SetStageState(s, RenderStage_AlphaArg2, RenderTa_Current);
    Dx8StateCache::SetStageState(s, RenderStage_MagFilter, RenderFilter_Point);
    Dx8StateCache::SetStageState(s, RenderStage_MinFilter, RenderFilter_Point);
    Dx8StateCache::SetStageState(s, RenderStage_MipFilter, RenderFilter_None);
    Dx8StateCache::SetStageState(s, RenderStage_AddressU, RenderAddress_Clamp);
    Dx8StateCache::SetStageState(s, RenderStage_AddressV, RenderAddress_Clamp);
    Dx8StateCache::SetStageState(s, RenderStage_TexCoordIndex, RenderTci_CameraSpacePosition | s);
    Dx8StateCache::SetStageState(s, RenderStage_TextureTransformFlags, RenderTtff_Count2);
    Dx8StateCache::SetRenderState(RenderState_AlphaTestEnable, 1);
    Dx8StateCache::SetRenderState(RenderState_AlphaRef, 0);
    Dx8StateCache::SetRenderState(RenderState_AlphaFunc, RenderCmp_NotEqual);
    if (m_ClipBitmap != nullptr)
        SetTexture(m_ClipBitmap, s);

    // u = P1 . (p, 1), v = P2 . (p, 1) (or 1) of the camera-space position.
    const CHmsView* view = GetTopView();
    const GmIso4 worldToCamera = view != nullptr ? view->m_InverseLocation : GmIso4Identity;
    auto toCamera = [&](u32 index, f32(&out)[4])
    {
        const f32* plane = m_ClipPlanes[index];
        GmVec3 normal;
        normal.SetInverseRotated({plane[0], plane[1], plane[2]}, worldToCamera);
        out[0] = normal.x;
        out[1] = normal.y;
        out[2] = normal.z;
        // The + 0.5 puts a point lying on the plane at coordinate 0.5 of the clip texture.
        out[3] = plane[3] - normal.Dot(worldToCamera.m_Trans) + 0.5f;
    };
    f32 p1[4];
    // With no second plane, v comes out as the position's w through (0, 0, 0, 1), which is a
    // constant 1.
    f32 p2[4] = {0.f, 0.f, 0.f, 1.f};
    toCamera(first, p1);
    if (second >= 0 && static_cast<u32>(second) < ClipPlaneCount)
        toCamera(static_cast<u32>(second), p2);
    SRenderMatrix matrix{};
    // The planes fill the first two columns, so the texture transform yields u from P1 and v from
    // P2.
    for (u32 row = 0; row < 4; ++row)
    {
        matrix.m[row * 4 + 0] = p1[row];
        matrix.m[row * 4 + 1] = p2[row];
    }
    m_Device->SetTransform(RenderTransform_Texture0 + s, matrix);
}

// Draws from the state PrepareIndices left. The two lambdas skip zero counts and counts of
// 0x80000000 or more, which an underflowing subtraction would produce.
void CVisionViewportDx8::DrawVisual(Dx8VisualRecord* record, u32 clipPlaneMask)
{
    if (record == nullptr || !m_Device || !m_DrawState.m_IsReady)
        return;
    ApplyClipPlanes(clipPlaneMask);
    CRenderDevice* device = m_Device.Get();
    const SDx8DrawState& d = m_DrawState;
    const u32 kind = record->GetKind();
    const u32 i = d.m_IndexCount;
    const u32 v = d.m_VertexCount;
    auto drawIndexed = [&](u32 type, u32 start, u32 primitives)
    {
        if (primitives != 0 && primitives < 0x80000000u)
            device->DrawIndexedPrimitive(type, 0, v, start, primitives);
    };
    auto draw = [&](u32 type, u32 primitives)
    {
        if (primitives != 0 && primitives < 0x80000000u)
            device->DrawPrimitive(type, d.m_BaseVertex, primitives);
    };

    // Edge lists and indexed lines are line lists, two indices per line.
    if (record->m_EdgeMode != 0 ||
        (kind == EPlugVisualKind_IndexedLines && record->HasKindFlag(Dx8VisualRecord::KindFlag_Indexed)))
    {
        drawIndexed(RenderPrim_LineList, 0, i / 2);
        return;
    }
    switch (kind)
    {
    case EPlugVisualKind_Grid:
        if (m_GridPassRows.m_Count != 0 && record->HasKindFlag(Dx8VisualRecord::KindFlag_Grid))
        {
            // A shadow pass over some of the grid's rows of cells.
            u32 start = 0, primitives = 0;
            Dx8ShadowPass::GridStripPart(static_cast<CPlugVisualGrid*>(record->m_Visual)->GetNbPointX(),
                                         m_GridPassRows.m_First, m_GridPassRows.m_Count, start, primitives);
            // The shadow part is used only if it lies within the index list (a strip needs two
            // more indices than it has triangles); otherwise the whole grid is drawn.
            if (start + primitives + 2 <= i)
            {
                drawIndexed(RenderPrim_TriangleStrip, d.m_StartIndex + start, primitives);
                break;
            }
        }
        // A strip of i indices makes i - 2 triangles.
        drawIndexed(RenderPrim_TriangleStrip, d.m_StartIndex, i >= 3 ? i - 2 : 0);
        break;
    case EPlugVisualKind_IndexedStrip:
        drawIndexed(RenderPrim_TriangleStrip, d.m_StartIndex, i >= 3 ? i - 2 : 0);
        break;
    case EPlugVisualKind_IndexedLines:
    {
        // Thick lines are drawn with culling off, and the previous mode is restored afterwards.
        // The loop draws the current chunk and then has WriteThickLines prepare the next one until
        // m_ChunkNext reaches m_ChunkTotal, reading m_DrawState again each time because a new
        // chunk changes it.
        const u32 cull = Dx8StateCache::GetRenderState(RenderState_CullMode);
        Dx8StateCache::SetRenderState(RenderState_CullMode, RenderCull_None);
        for (;;)
        {
            if (m_DrawState.m_IsReady && m_DrawState.m_IndexCount >= 3)
                device->DrawIndexedPrimitive(RenderPrim_TriangleStrip, 0, m_DrawState.m_VertexCount, 0,
                                             m_DrawState.m_IndexCount - 2);
            if (m_ChunkNext >= m_ChunkTotal)
                break;
            WriteThickLines(*record, m_ChunkNext);
        }
        Dx8StateCache::SetRenderState(RenderState_CullMode, cull);
        break;
    }
    case EPlugVisualKind_IndexedTriangles:
    case EPlugVisualKind_Quads:
    case EPlugVisualKind_Quads2D:
    case EPlugVisualKind_Sprite:
        if (record->HasKindFlag(Dx8VisualRecord::KindFlag_PointSprites))
        {
            // Same chunk loop for point sprites, drawn as point lists from the base vertex.
            for (;;)
            {
                if (m_DrawState.m_IsReady && m_DrawState.m_VertexCount != 0)
                    device->DrawPrimitive(RenderPrim_PointList, m_DrawState.m_BaseVertex,
                                          m_DrawState.m_VertexCount);
                if (m_ChunkNext >= m_ChunkTotal)
                    break;
                WritePointSprites(*record, m_ChunkNext);
            }
        }
        else if (record->HasKindFlag(Dx8VisualRecord::KindFlag_SharedQuads) && i / 6 > SharedQuadCount)
        {
            // Beyond what the shared indices hold: chunks of 16,384 quads.
            const u32 start = kind == EPlugVisualKind_Sprite ? 0 : d.m_StartIndex;
            const CRenderIndexBuffer* quads = m_SharedQuadIndices[record->m_Slot & 1]
                                                  ? m_SharedQuadIndices[record->m_Slot & 1]->m_Buffer.Get()
                                                  : nullptr;
            // Each chunk binds the shared indices again with the base vertex advanced by 4 x done.
            // 40,000 quads draw as 16,384, 16,384 and 7,232 quads at vertex offsets 0, 65,536 and
            // 131,072. The start index applies only to the first chunk.
            for (u32 done = 0; done < i / 6; done += SharedQuadCount)
            {
                const u32 count = std::min(SharedQuadCount, i / 6 - done);
                const u32 firstVertex = 4 * done;
                if (firstVertex >= v)
                    break;
                device->SetIndices(const_cast<CRenderIndexBuffer*>(quads), d.m_BaseVertex + firstVertex);
                device->DrawIndexedPrimitive(RenderPrim_TriangleList, 0,
                                             std::min(v - firstVertex, QuadVertexSpan), done == 0 ? start : 0,
                                             2 * count);
            }
        }
        else
            drawIndexed(RenderPrim_TriangleList, kind == EPlugVisualKind_Sprite ? 0 : d.m_StartIndex, i / 3);
        break;
    case EPlugVisualKind_Lines:
    case EPlugVisualKind_Lines2D:
        // The non-indexed kinds draw straight from the base vertex: two vertices per line, one per
        // point, v - 2 strip triangles, three per triangle.
        draw(RenderPrim_LineList, v / 2);
        break;
    case EPlugVisualKind_Vertexs:
        draw(RenderPrim_PointList, v);
        break;
    case EPlugVisualKind_Strip:
        draw(RenderPrim_TriangleStrip, v >= 3 ? v - 2 : 0);
        break;
    case EPlugVisualKind_Triangles:
        draw(RenderPrim_TriangleList, v / 3);
        break;
    default:
        break;
    }
}
