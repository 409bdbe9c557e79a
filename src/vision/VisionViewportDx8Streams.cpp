// CVisionViewportDx8: the vertex stream of a visual before its draw: static
// buffers, camera-facing sprites (point sprites, rotated quads, sorted back
// to front), thick lines as camera-facing strips, software skinning per
// instance and the per-frame upload of dynamic geometry.
#include "foundation/base/RadixSorter.h"
#include "geometry/GmFrustum.h"
#include "platform/render/RenderTypes.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualIndexedLines.h"
#include "plug/visual/PlugVisualSprite.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8StaticVB.h"
#include "vision/Dx8VertexShaderVariants.h"
#include "vision/Dx8VisualRecord.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Prepares the vertex stream (and, for thick lines, the indices) of one visual before its draw,
// filling m_DrawState and binding stream 0. PrepareVisual chooses the processing slot, calls
// PrepareStreams, applies any vertex-shader program, then calls PrepareIndices. It skips all of
// this when the same visual and program were already prepared this frame. PrepareStreams
// dispatches by kind: static buffers to BindStaticVertices, sprites to PrepareSprites, non-indexed
// lines to WriteThickLines, software-skinned visuals to SkinInstance, and other dynamic geometry
// to UploadDynamic. Point sprites and thick lines are written in chunks tracked by m_ChunkNext and
// m_ChunkTotal.
constexpr u32 FillMode_LineWired = 2;
// What one draw of thick lines takes: 6 indices a segment within the dynamic
// index buffer's 65,536, 4 vertices a segment within 16-bit indices.
constexpr u32 ThickLineChunk = 65536 / 6;

// Copies the bytes and returns the position just past them, so writes can be chained.
u8* Put(u8* out, const void* data, u32 bytes)
{
    std::memcpy(out, data, bytes);
    return out + bytes;
}
// Writes three floats, 12 bytes.
u8* PutVec3(u8* out, const GmVec3& v)
{
    const f32 f[3] = {v.x, v.y, v.z};
    return Put(out, f, 12);
}
u8* PutF32(u8* out, f32 value)
{
    return Put(out, &value, 4);
}
u8* PutU32(u8* out, u32 value)
{
    return Put(out, &value, 4);
}

// The local-to-camera transform of the drawn visual (top of the transform stack).
GmIso4 LocalToCamera(CHmsViewport& viewport)
{
    // Identity is used when no model is on the stack.
    const CHmsModelState* top = viewport.GetTopModel();
    return top != nullptr ? top->m_CameraLocation : GmIso4Identity;
}

// The camera position in the visual's space: -Rᵀ t.
GmVec3 CameraPosition(const GmIso4& m)
{
    GmVec3 p;
    p.SetRotated(m.m_Trans, m);
    return p * -1.f;
}
} // namespace

// Slot 1 selects the software-processed slot buffer and any other slot the hardware one. The first
// match is returned, or null if none exists.
SDx8DynamicBuffer* CVisionViewportDx8::GetDynamicVertexBuffer(u32 slot)
{
    for (SDx8DynamicBuffer& buffer : m_DynamicVertexBuffers)
        if (buffer.m_Use == SDx8DynamicBuffer::Use_Slot && buffer.m_IsSoftware == (slot == 1))
            return &buffer;
    return nullptr;
}

SDx8DynamicBuffer* CVisionViewportDx8::GetPointSpriteBuffer()
{
    for (SDx8DynamicBuffer& buffer : m_DynamicVertexBuffers)
        if (buffer.m_Use == SDx8DynamicBuffer::Use_PointSprites)
            return &buffer;
    return nullptr;
}

// Unlike the vertex buffers, index buffers are matched on the software flag alone.
SDx8DynamicBuffer* CVisionViewportDx8::GetDynamicIndexBuffer(u32 slot)
{
    for (SDx8DynamicBuffer& buffer : m_DynamicIndexBuffers)
        if (buffer.m_IsSoftware == (slot == 1))
            return &buffer;
    return nullptr;
}

// Half the frustum's slope range per pixel of the last view rectangle's width. For example, slopes
// -1..1 over 800 pixels give 0.00125. A width of 0 counts as 1; with no frustum or view rectangle
// the result is 0.
f32 CVisionViewportDx8::GetCameraPixelSize() const
{
    const GmFrustum* frustum = GetTopFrustum();
    if (frustum == nullptr || m_ViewRects.empty())
        return 0.f;
    const u32 pixels = std::max<u32>(m_ViewRects.back().m_Width, 1);
    return 0.5f * (frustum->m_MaxSlopeX - frustum->m_MinSlopeX) / static_cast<f32>(pixels);
}

// Gathers the records of every visual in m_Visuals that has one and merges their static geometry
// in a single call.
void CVisionViewportDx8::OptimizeStaticGeometry()
{
    std::vector<Dx8VisualRecord*> records;
    records.reserve(m_Visuals.size());
    for (CMwNod* visual : m_Visuals)
        if (Dx8VisualRecord* record = FindVisualRecord(visual))
            records.push_back(record);
    Dx8OptimizeStaticGeometry(*this, records);
}

// Returns whether m_DrawState is ready for the draw.
bool CVisionViewportDx8::PrepareVisual(Dx8VisualRecord* record, const void* instance, u32 fillMode,
                                       CMwNod* program, u32 subVisualIndex, u32 fogMode)
{
    if (record == nullptr || !m_Device)
        return false;
    CPlugVisual* visual = record->m_Visual;
    // Reuse compares only visual, program and frame. fillMode, instance, subVisualIndex and
    // fogMode are not checked.
    if (m_PreparedVisual == visual && m_PreparedProgram == program && m_PreparedFrame == m_FrameCount &&
        m_DrawState.m_IsReady)
        return true;
    // Cleared first, so a preparation that fails leaves nothing for the reuse test above.
    m_PreparedVisual = nullptr;
    m_DrawState = {};
    record->m_EdgeMode = fillMode == FillMode_LineWired ? 1 : 0;

    // A deferred static buffer exists only as a size until the merge makes it.
    for (const Dx8VisualRecord::SStaticSlot& slot : record->m_StaticSlots)
        if (slot.m_Buffer != nullptr && !slot.m_Buffer->m_Buffer)
        {
            // Any deferred slot triggers one merge for all visuals; the loop stops at the first
            // one.
            OptimizeStaticGeometry();
            break;
        }

    Dx8VertexShaderVariants* variants = program != nullptr ? FindVertexShaderVariants(program) : nullptr;
    // In mixed mode, slot 1 (software) is chosen in two cases. First, a program or point sprites
    // need shaders the device lacks. Second, the visual is skinned, m_IsSkinningDoneByKernova is 0
    // and its bones exceed the hardware blend-matrix index.
    if (m_VertexProcessing == Processing_Mixed)
    {
        const bool needsShaderEmulation =
            (variants != nullptr || record->HasKindFlag(Dx8VisualRecord::KindFlag_PointSprites)) &&
            !m_AreVertexShadersSupported;
        const bool bonesInSoftware =
            record->HasKindFlag(Dx8VisualRecord::KindFlag_Skinned) && m_IsSkinningDoneByKernova == 0 &&
            m_DeviceCaps.m_HalCaps.m_MaxVertexBlendMatrixIndex < record->GetBoneCount();
        record->m_Slot = needsShaderEmulation || bonesInSoftware ? 1 : 0;
        // The software-processing state follows the chosen slot.
        Dx8StateCache::SetRenderState(State_SoftwareVertexProcessing, record->m_Slot);
    }

    m_DrawState.m_IsReady = true;
    PrepareStreams(*record, instance, variants != nullptr, subVisualIndex);
    // The program is applied only if the streams were prepared.
    if (variants != nullptr && m_DrawState.m_IsReady)
    {
        // Software variants are used when the software-processing state is on, or when the device
        // has no vertex-shader support.
        const bool software = Dx8StateCache::GetRenderState(State_SoftwareVertexProcessing) != 0 ||
                              !m_AreVertexShadersSupported;
        if (!variants->Apply(m_Device.Get(), m_DrawState.m_ElementMask, fogMode, software))
        {
            // Drawn without the program: the fixed-function layout.
            if (m_DrawState.m_Fvf != 0)
                m_Device->SetVertexShader(m_DrawState.m_Fvf);
            else if (!Dx8DeclarationCache::SetDeclarationShader(m_Device.Get(), m_DrawState.m_ElementMask,
                                                                m_VertexProcessing == Processing_Software))
                m_DrawState.m_IsReady = false;
        }
    }
    if (m_DrawState.m_IsReady)
        PrepareIndices(*record, subVisualIndex);
    // Only single-sub-visual visuals that are not software-skinned and not drawn in chunks are
    // kept for reuse. For the others, the result depends on instance, sub-visual or chunk.
    const bool keep =
        !record->IsSoftwareSkinned() && visual->GetSubVisuals().GetCount() <= 1 && m_ChunkTotal == 0;
    if (keep && m_DrawState.m_IsReady)
    {
        m_PreparedVisual = visual;
        m_PreparedProgram = program;
        m_PreparedFrame = m_FrameCount;
    }
    return m_DrawState.m_IsReady;
}

// Rebuilds the static buffer when the geometry changed or the slot has none, then binds it to
// stream 0 with the slot's start as base vertex.
bool CVisionViewportDx8::BindStaticVertices(Dx8VisualRecord& record)
{
    CPlugVisual* visual = record.m_Visual;
    Dx8VisualRecord::SStaticSlot* slot = &record.m_StaticSlots[record.m_Slot];
    if (visual->HasFlag(CPlugVisual::Flag_GeometryChanged) || slot->m_Buffer == nullptr)
    {
        record.ReleaseVertexBuffers();
        record.ComputeLayout();
        record.CreateStaticVB(false);
        // The slot pointer is taken again after the rebuild rather than reusing the earlier one.
        slot = &record.m_StaticSlots[record.m_Slot];
        m_DrawState.m_Fvf = record.m_Fvf;
        m_DrawState.m_ElementMask = record.m_ElementMask;
    }
    // The buffer object can exist without a device buffer; that case is not drawable.
    if (slot->m_Buffer == nullptr || !slot->m_Buffer->m_Buffer)
        return false;
    m_DrawState.m_BaseVertex = slot->m_StartVertex;
    Dx8StateCache::SetStreamSource(0, slot->m_Buffer->m_Buffer.Get(), slot->m_Buffer->m_Stride);
    return true;
}

void CVisionViewportDx8::PrepareStreams(Dx8VisualRecord& record, const void* instance, bool ownShader,
                                        u32 subVisualIndex)
{
    CPlugVisual* visual = record.m_Visual;
    // Chunk counters are reset so that only the chunked paths below set them.
    m_ChunkNext = m_ChunkTotal = 0;
    m_DrawState.m_VertexCount = visual->GetVertexCount();
    m_DrawState.m_Fvf = record.m_Fvf;
    m_DrawState.m_ElementMask = record.m_ElementMask;
    const u32 kind = record.GetKind();
    const bool isStatic = visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic);

    if (kind == EPlugVisualKind_Sprite)
    {
        // Point sprites keep the vertex shader as it was; their format is set
        // here, with their stream.
        if (isStatic && record.HasKindFlag(Dx8VisualRecord::KindFlag_PointSprites))
        {
            m_DrawState.m_IsReady = BindStaticVertices(record);
            if (m_DrawState.m_IsReady && !ownShader)
                m_Device->SetVertexShader(record.m_Fvf);
            return;
        }
        // PrepareSprites fills and binds point sprites itself. Rotated quads go on to the format
        // setting at the end.
        PrepareSprites(record);
        if (!m_DrawState.m_IsReady || record.HasKindFlag(Dx8VisualRecord::KindFlag_PointSprites))
        {
            if (m_DrawState.m_IsReady && !ownShader)
                m_Device->SetVertexShader(record.m_Fvf);
            return;
        }
    }
    else if (kind == EPlugVisualKind_IndexedLines && !record.HasKindFlag(Dx8VisualRecord::KindFlag_Indexed))
    {
        if (visual->HasFlag(CPlugVisual::Flag_GeometryChanged))
        {
            record.ReleaseVertexBuffers();
            record.ComputeLayout();
            visual->ClearChangedFlags(CPlugVisual::Flag_GeometryChanged);
        }
        u32 indexCount = 0;
        u16* indices = nullptr;
        visual->GetIndexBuffer(indexCount, indices);
        // Each segment takes two indices; with no index array there is nothing to draw.
        m_ChunkTotal = indices != nullptr ? indexCount / 2 : 0;
        // Chunks are written from segment 0 until one yields vertices or all segments are used. A
        // chunk of invalid segments comes out empty.
        WriteThickLines(record, 0);
        while (!m_DrawState.m_IsReady && m_ChunkNext < m_ChunkTotal)
            WriteThickLines(record, m_ChunkNext);
        if (m_DrawState.m_IsReady && !ownShader)
            m_Device->SetVertexShader(record.m_Fvf);
        return;
    }
    else if (record.IsSoftwareSkinned())
    {
        if (visual->HasFlag(CPlugVisual::Flag_GeometryChanged))
        {
            record.ReleaseVertexBuffers();
            record.ComputeLayout();
            record.CreateStaticVB(false);
            visual->ClearChangedFlags(CPlugVisual::Flag_GeometryChanged);
        }
        m_DrawState.m_Fvf = record.m_Fvf;
        m_DrawState.m_ElementMask = record.m_ElementMask;
        // Geometry changes rebuild the static buffer, but drawing uses the per-instance buffer
        // that SkinInstance fills.
        SkinInstance(record, instance);
    }
    else
    {
        if (isStatic)
            m_DrawState.m_IsReady = BindStaticVertices(record);
        else
            UploadDynamic(record, ownShader);
        if (!m_DrawState.m_IsReady)
            return;
        // Sub-visuals: the selected entry's vertices.
        const CExactArray<CPlugSubVisual>& subVisuals = visual->GetSubVisuals();
        const u32 subCount = subVisuals.GetCount();
        // With several sub-visuals, only the selected one's vertices are drawn; an out-of-range
        // index or first vertex stops the draw.
        if (subCount > 1)
        {
            if (subVisualIndex >= subCount)
            {
                m_DrawState.m_IsReady = false;
                return;
            }
            const CPlugSubVisual& entry = subVisuals.GetData()[subVisualIndex];
            const u32 total = m_DrawState.m_VertexCount;
            if (entry.m_FirstVertex >= total)
            {
                m_DrawState.m_IsReady = false;
                return;
            }
            m_DrawState.m_BaseVertex += entry.m_FirstVertex;
            // The vertices are split evenly when the total divides by the count; otherwise the
            // selected entry takes the rest. For example, 300 vertices in 3 sub-visuals give 100
            // each; 301 vertices with first vertex 200 give 101.
            m_DrawState.m_VertexCount =
                total % subCount == 0 ? total / subCount : total - entry.m_FirstVertex;
        }
    }
    // With its own program, the format was set by the caller.
    if (!m_DrawState.m_IsReady || ownShader)
        return;
    // A nonzero FVF is used directly; otherwise a declaration is built from the element mask.
    if (m_DrawState.m_Fvf != 0)
        m_Device->SetVertexShader(m_DrawState.m_Fvf);
    else if (!Dx8DeclarationCache::SetDeclarationShader(m_Device.Get(), m_DrawState.m_ElementMask,
                                                        m_VertexProcessing == Processing_Software))
        m_DrawState.m_IsReady = false;
}

// Orders the sprites, then writes them either as point sprites or as four-corner quads facing the
// camera.
void CVisionViewportDx8::PrepareSprites(Dx8VisualRecord& record)
{
    auto* sprites = static_cast<CPlugVisualSprite*>(record.m_Visual);
    const u32 count = sprites->GetVertexCount();
    const CPlugVertex* vertices = sprites->GetVertices();
    const GmIso4 camera = LocalToCamera(*this);

    m_SpriteOrder.resize(count);
    if (sprites->IsSortBackToFront())
    {
        // Key: the distance along the view direction, negated: farthest first.
        const GmVec3 eye = CameraPosition(camera);
        // The negated third rotation row serves as the view direction in the visual's space.
        const GmVec3 back = camera.m_Rot.GetRow(2) * -1.f;
        m_SpriteKeys.resize(count);
        for (u32 i = 0; i < count; ++i)
            m_SpriteKeys[i] = (vertices[i].m_Position - eye).Dot(back);
        // The sorter is static and shared by every call; its ranks are copied as the drawing
        // order.
        static CRadixSorter s_Sorter;
        s_Sorter.SortReals(m_SpriteKeys.data(), count);
        std::copy_n(s_Sorter.GetRanks(), count, m_SpriteOrder.begin());
    }
    else
        for (u32 i = 0; i < count; ++i)
            m_SpriteOrder[i] = i;

    if (sprites->HasFlag(CPlugVisual::Flag_GeometryChanged))
    {
        record.ReleaseVertexBuffers();
        record.ComputeLayout();
        sprites->ClearChangedFlags(CPlugVisual::Flag_GeometryChanged);
    }
    if (record.HasKindFlag(Dx8VisualRecord::KindFlag_PointSprites))
    {
        m_ChunkTotal = count;
        WritePointSprites(record, 0);
        return;
    }

    // Rotated quads.
    SDx8DynamicBuffer* buffer = GetDynamicVertexBuffer(record.m_Slot);
    u32 start = 0;
    // The count limit keeps 4 * count within 32 bits: 0x3FFFFFFF * 4 = 0xFFFFFFFC.
    u8* out = buffer != nullptr && count <= 0x3FFFFFFF
                  ? buffer->Append(m_Device.Get(), 4 * count, record.m_Stride, start)
                  : nullptr;
    if (out == nullptr)
    {
        m_DrawState.m_IsReady = false;
        return;
    }
    const GmVec3 axisX = camera.m_Rot.GetRow(0);
    const GmVec3 axisY = camera.m_Rot.GetRow(1);
    const GmVec3 axisZ = camera.m_Rot.GetRow(2);
    for (u32 n = 0; n < count; ++n)
    {
        const CPlugVertex& v = vertices[m_SpriteOrder[n]];
        // The vertex normal carries the sprite's size, rotation angle and width-to-height ratio.
        const f32 size = v.m_Normal.x;
        const f32 angle = v.m_Normal.y;
        const f32 ratio = v.m_Normal.z;
        // Half extents: s along the camera's Y axis and t along X, scaled by ratio. For example,
        // size 2 and ratio 0.5 give s of length 1 and t of length 0.5.
        GmVec3 s = axisY * (0.5f * size);
        GmVec3 t = axisX * (0.5f * size * ratio);
        if (angle != 0.f)
        {
            // Turned about the camera's third axis.
            const f32 c = std::cos(angle);
            const f32 sn = std::sin(angle);
            // Turns s and t about axisZ. Since both lie across axisZ, no term along the axis is
            // needed.
            const GmVec3 s2 = s * c + axisZ.Cross(s) * sn;
            const GmVec3 t2 = t * c + axisZ.Cross(t) * sn;
            s = s2;
            t = t2;
        }
        const u32 color = Dx8ColorBytes(v.m_Color);
        // Corner order matches the uv table: (−s,+t) at (0,0), (−s,−t) at (1,0), (+s,+t) at (0,1)
        // and (+s,−t) at (1,1).
        const GmVec3 corners[4] = {v.m_Position - s + t, v.m_Position - s - t, v.m_Position + s + t,
                                   v.m_Position + s - t};
        const f32 uv[4][2] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};
        // Each quad vertex is 24 bytes: position, colour, u and v.
        for (u32 k = 0; k < 4; ++k)
        {
            out = PutVec3(out, corners[k]);
            out = PutU32(out, color);
            out = PutF32(out, uv[k][0]);
            out = PutF32(out, uv[k][1]);
        }
    }
    buffer->Unlock();
    // Four vertices per sprite, drawn from the start of this append.
    m_DrawState.m_VertexCount = 4 * count;
    m_DrawState.m_BaseVertex = start;
    Dx8StateCache::SetStreamSource(0, buffer->m_Vertices.Get(), record.m_Stride);
}

// Writes up to one buffer's worth of point sprites, starting at first in the sprite order. Each is
// 20 bytes: position, size and colour.
void CVisionViewportDx8::WritePointSprites(Dx8VisualRecord& record, u32 first)
{
    SDx8DynamicBuffer* buffer = GetPointSpriteBuffer();
    const u32 total = m_ChunkTotal;
    // For example, a 40,000-byte buffer holds 2,000 point sprites per chunk.
    const u32 room = buffer != nullptr ? buffer->m_Size / 20 : 0;
    // A first value past the total gives 0, which ends the chunks.
    const u32 count = std::min(total - std::min(first, total), room);
    u32 start = 0;
    // The point-sprite buffer is never made again: what does not fit is
    // drawn by the next chunk.
    u8* out = count != 0 ? buffer->Append(m_Device.Get(), count, 20, start, false) : nullptr;
    // With nothing to write or a failed append, every chunk is marked done so the caller stops.
    if (out == nullptr)
    {
        m_DrawState.m_IsReady = false;
        m_ChunkNext = total;
        return;
    }
    // m_SpriteOrder must already hold at least first + count entries, as PrepareSprites fills it.
    const CPlugVertex* vertices = static_cast<CPlugVisual3D*>(record.m_Visual)->GetVertices();
    for (u32 n = 0; n < count; ++n)
    {
        const CPlugVertex& v = vertices[m_SpriteOrder[first + n]];
        out = PutVec3(out, v.m_Position);
        out = PutF32(out, v.m_Normal.x);
        out = PutU32(out, Dx8ColorBytes(v.m_Color));
    }
    buffer->Unlock();
    m_DrawState.m_VertexCount = count;
    m_DrawState.m_BaseVertex = start;
    m_ChunkNext = first + count;
    Dx8StateCache::SetStreamSource(0, buffer->m_Vertices.Get(), 20);
}

// Turns up to ThickLineChunk segments from first into one triangle strip of camera-facing quads.
// Consecutive segments that share an endpoint share its vertex pair; other segments are joined
// through degenerate indices.
void CVisionViewportDx8::WriteThickLines(Dx8VisualRecord& record, u32 first)
{
    auto* lines = static_cast<CPlugVisualIndexedLines*>(record.m_Visual);
    const u32 vertexCount = lines->GetVertexCount();
    const CPlugVertex* vertices = lines->GetVertices();
    const u16* pairs = lines->GetIndices().GetData();
    const u32 total = m_ChunkTotal;
    const u32 segments = std::min(total - std::min(first, total), ThickLineChunk);
    SDx8DynamicBuffer* buffer = GetDynamicVertexBuffer(record.m_Slot);
    SDx8DynamicBuffer* indexBuffer = GetDynamicIndexBuffer(record.m_Slot);
    // Marked done and not ready in advance, so each early return stops the caller's chunk loop.
    m_ChunkNext = total;
    m_DrawState.m_IsReady = false;
    if (segments == 0 || buffer == nullptr || indexBuffer == nullptr || !indexBuffer->m_Indices)
        return;
    u32 start = 0;
    u8* out = buffer->Append(m_Device.Get(), 4 * segments, 24, start);
    if (out == nullptr)
        return;
    u16* indices = nullptr;
    // Twelve bytes, six 16-bit indices, are reserved per segment; at most five are written for
    // each.
    if (RenderFailed(indexBuffer->m_Indices->Lock(0, 12 * segments, reinterpret_cast<u8**>(&indices),
                                                  RenderLock_Discard)) ||
        indices == nullptr)
    {
        buffer->Unlock();
        return;
    }

    const GmIso4 camera = LocalToCamera(*this);
    const GmVec3 axisZ = camera.m_Rot.GetRow(2);
    // In mode 2, widths scale with depth through the pixel size, so lines keep a steady width on
    // screen.
    const bool screenWidth = lines->GetMode() == 2;
    const f32 pixelSize = screenWidth ? GetCameraPixelSize() : 0.f;
    auto valid = [&](u32 s)
    { return s < total && pairs[2 * s] < vertexCount && pairs[2 * s + 1] < vertexCount; };
    auto sideOf = [&](u32 s)
    {
        // Unit vector across the segment and the camera's third axis, or zero for a segment seen
        // end-on or of zero length.
        GmVec3 side = axisZ.Cross(vertices[pairs[2 * s + 1]].m_Position - vertices[pairs[2 * s]].m_Position);
        const f32 squared = side.Dot(side);
        return squared <= 1e-10f ? GmVec3{0.f, 0.f, 0.f} : side * (1.f / std::sqrt(squared));
    };
    u32 written = 0;
    u32 indexCount = 0;
    auto writePair = [&](u32 point, const GmVec3& side)
    {
        const CPlugVertex& v = vertices[point];
        f32 width = v.m_Normal.x;
        if (screenWidth)
        {
            const f32 depth = axisZ.Dot(v.m_Position) + camera.m_Trans.z;
            // For example, width 2 at depth 10 with pixel size 0.00125 gives 0.025; points behind
            // the camera get width 0.
            width *= std::max(0.f, depth) * pixelSize;
        }
        const u32 color = Dx8ColorBytes(v.m_Color);
        const f32 texV = v.m_Normal.y;
        for (f32 sign : {-1.f, 1.f})
        {
            out = PutVec3(out, v.m_Position + side * (sign * width));
            out = PutU32(out, color);
            // The u coordinate runs 0 to 1 across the line; v comes from the vertex.
            out = PutF32(out, sign < 0.f ? 0.f : 1.f);
            out = PutF32(out, texV);
        }
        indices[indexCount++] = static_cast<u16>(written);
        indices[indexCount++] = static_cast<u16>(written + 1);
        written += 2;
    };
    // -1 means no previous end, so the next valid segment opens a new vertex pair.
    s32 previousEnd = -1;
    for (u32 s = first; s < first + segments; ++s)
    {
        if (!valid(s))
        {
            previousEnd = -1;
            continue;
        }
        const u32 a = pairs[2 * s];
        const u32 b = pairs[2 * s + 1];
        const GmVec3 side = sideOf(s);
        if (static_cast<s32>(a) != previousEnd)
        {
            if (written != 0)
            {
                // Joining indices: the strip goes on through a degenerate pair.
                indices[indexCount++] = static_cast<u16>(written - 1);
                indices[indexCount++] = static_cast<u16>(written);
            }
            writePair(a, side);
        }
        GmVec3 sideB = side;
        // When the next segment starts at b, b's pair uses the normalised sum of both sides, so
        // the two quads meet on one edge.
        if (s + 1 < first + segments && valid(s + 1) && pairs[2 * (s + 1)] == b)
        {
            sideB = side + sideOf(s + 1);
            const f32 squared = sideB.Dot(sideB);
            sideB = squared <= 1e-10f ? GmVec3{0.f, 0.f, 0.f} : sideB * (1.f / std::sqrt(squared));
        }
        writePair(b, sideB);
        previousEnd = static_cast<s32>(b);
    }
    indexBuffer->m_Indices->Unlock();
    buffer->Unlock();
    // The next call resumes after the last segment taken, valid or not.
    m_ChunkNext = first + segments;
    m_DrawState.m_IndexCount = indexCount;
    m_DrawState.m_VertexCount = written;
    m_DrawState.m_BaseVertex = start;
    m_DrawState.m_IsReady = written != 0;
    Dx8StateCache::SetStreamSource(0, buffer->m_Vertices.Get(), 24);
    // The strip indices count from this chunk's first vertex, so start is passed as the index
    // base.
    m_Device->SetIndices(indexBuffer->m_Indices.Get(), start);
}

// Keeps one dynamic buffer per instance and slot, and refills it at most once per frame with
// vertices skinned on the CPU from m_SkeletonBones.
void CVisionViewportDx8::SkinInstance(Dx8VisualRecord& record, const void* instance)
{
    auto* visual = static_cast<CPlugVisual3D*>(record.m_Visual);
    const u32 count = visual->GetVertexCount();
    const u32 stride = record.m_Stride;
    m_DrawState.m_IsReady = false;
    // Rejects empty visuals and sizes above 2^31 - 1 bytes before any buffer is touched.
    if (count == 0 || static_cast<u64>(count) * stride > 0x7FFFFFFF)
        return;
    Dx8VisualRecord::SInstance* entry = nullptr;
    // If several entries match, the last one is used.
    for (Dx8VisualRecord::SInstance& candidate : record.m_Instances)
        if (candidate.m_Key == instance && candidate.m_Slot == record.m_Slot)
            entry = &candidate;
    if (entry == nullptr)
    {
        Dx8VisualRecord::SInstance made;
        made.m_Buffer = std::make_unique<SDx8DynamicBuffer>();
        made.m_Buffer->m_Usage = record.SlotUsage(record.m_Slot) & ~RenderUsage_Points;
        made.m_Slot = record.m_Slot;
        made.m_Key = instance;
        // A stamp one frame behind forces the new buffer to be filled this frame.
        made.m_FrameStamp = m_FrameCount - 1;
        record.m_Instances.push_back(std::move(made));
        entry = &record.m_Instances.back();
    }
    SDx8DynamicBuffer& buffer = *entry->m_Buffer;
    // A size change reallocates the buffer and resets its stamp, so the new buffer is filled.
    if (!buffer.m_Vertices || buffer.m_Size != count * stride)
    {
        if (!buffer.Reallocate(m_Device.Get(), count * stride))
            return;
        entry->m_FrameStamp = m_FrameCount - 1;
    }
    if (entry->m_FrameStamp != m_FrameCount)
    {
        entry->m_FrameStamp = m_FrameCount;
        // M(i): the bind matrix, then the bone's world matrix, then back into
        // the placement's space.
        const CExactArray<GmIso4>& binds = visual->GetSkinBindLocations();
        // Only bones present in both the bind list and the skeleton are usable; a higher index
        // invalidates the vertex.
        const u32 bones = std::min<u32>(binds.GetCount(), static_cast<u32>(m_SkeletonBones.size()));
        GmIso4 toPlacement = GmIso4Identity;
        // The inverse of the first model's world location brings skinned vertices back into the
        // placement's space; with no models, identity is used.
        if (!m_Models.empty())
            toPlacement.SetInverse(m_Models.front().m_WorldLocation);
        std::vector<GmIso4> matrices(bones);
        for (u32 i = 0; i < bones; ++i)
        {
            matrices[i].SetProduct(binds.GetData()[i], m_SkeletonBones[i]);
            matrices[i].SetProduct(matrices[i], toPlacement);
        }
        u8* out = nullptr;
        if (RenderFailed(buffer.m_Vertices->Lock(0, count * stride, &out, RenderLock_Discard)) ||
            out == nullptr)
            return;
        // s is the number of bone influences per vertex, clamped to MaxSkinCode.
        const u32 s = std::min(visual->GetSkinCode(), CPlugVisual::MaxSkinCode);
        const u32 recordBytes = CPlugVisual::SkinRecordBytes[s];
        const u8* skin = visual->GetSkinData();
        const u32 skinBytes = visual->GetSkinDataBytes();
        const CPlugVertex* vertices = visual->GetVertices();
        const auto& tangents = visual->GetTangents();
        const u32 stored = visual->CPlugVisual3D::GetVertexCount();
        const u32 entries = visual->GetTexCoordEntryCount();
        for (u32 i = 0; i < count; ++i)
        {
            // The stored vertex drawn as vertex i (strips: row by row per column).
            const u32 v = record.SourceIndex(i);
            // Stops at the first drawn vertex whose source index lies past the stored vertices.
            if (v >= stored)
                break;
            // The skin record: index bytes first, then s - 1 weights; the last
            // weight is 1 minus the others.
            u32 boneIndex[4] = {};
            f32 weight[4] = {};
            // Skinning needs skin data, at least one influence and a whole record within the data.
            bool valid = skin != nullptr && s > 0 && (static_cast<u64>(v) + 1) * recordBytes <= skinBytes;
            if (valid)
            {
                const u8* rec = skin + static_cast<size_t>(v) * recordBytes;
                f32 rest = 1.f;
                for (u32 k = 0; k < s; ++k)
                {
                    boneIndex[k] = rec[k];
                    // Any influence naming a missing bone invalidates the whole vertex.
                    valid = valid && boneIndex[k] < bones;
                    if (k + 1 < s)
                    {
                        // Weights start at byte 4, after the index bytes. For example, with s = 3
                        // the indices are rec[0..2], weights are read at bytes 4 and 8, and the
                        // third weight is 1 - w0 - w1.
                        std::memcpy(&weight[k], rec + 4 + 4 * k, 4);
                        rest -= weight[k];
                    }
                }
                weight[s - 1] = rest;
            }
            const CPlugVertex& source = vertices[v];
            GmVec3 position = source.m_Position;
            GmVec3 normal = source.m_Normal;
            GmVec3 tangent = v < tangents.GetCount() ? tangents.GetData()[v] : GmVec3{0.f, 0.f, 0.f};
            if (valid)
            {
                // A vertex naming a bone the skeleton lacks keeps its bind pose.
                GmVec3 p{0.f, 0.f, 0.f}, n{0.f, 0.f, 0.f}, t{0.f, 0.f, 0.f};
                for (u32 k = 0; k < s; ++k)
                {
                    GmVec3 q;
                    q.SetTransformed(source.m_Position, matrices[boneIndex[k]]);
                    p = p + q * weight[k];
                    // Normals and tangents go through the inverse rotation only; positions get the
                    // full transform.
                    q.SetInverseRotated(source.m_Normal, matrices[boneIndex[k]]);
                    n = n + q * weight[k];
                    q.SetInverseRotated(tangent, matrices[boneIndex[k]]);
                    t = t + q * weight[k];
                }
                position = p;
                normal = n;
                tangent = t;
            }
            // Vertex layout: position, normal, optional colour, each texture coordinate set,
            // optional tangent. It must match m_Stride.
            u8* at = out + static_cast<size_t>(i) * stride;
            at = PutVec3(at, position);
            at = PutVec3(at, normal);
            if (record.m_Layout & Dx8VisualRecord::Layout_Color)
                at = PutU32(at, Dx8ColorBytes(source.m_Color));
            const u32 sets = record.GetSetCount();
            for (u32 k = 0; k < sets; ++k)
            {
                const GmVec2* set = visual->GetTexCoordSet(k);
                // Missing sets or vertices beyond the set entries get (0, 0).
                const GmVec2 uv = set != nullptr && v < entries ? set[v] : GmVec2{0.f, 0.f};
                at = PutF32(at, uv.x);
                at = PutF32(at, uv.y);
            }
            if (record.m_Layout & Dx8VisualRecord::Layout_Tangent)
                PutVec3(at, tangent);
        }
        buffer.m_Vertices->Unlock();
    }
    m_DrawState.m_BaseVertex = 0;
    m_DrawState.m_IsReady = true;
    Dx8StateCache::SetStreamSource(0, buffer.m_Vertices.Get(), stride);
}

// Writes the visual's vertices into the shared dynamic buffer, or reuses the copy written earlier
// when it is still valid.
void CVisionViewportDx8::UploadDynamic(Dx8VisualRecord& record, bool ownShader)
{
    CPlugVisual* visual = record.m_Visual;
    if (visual->HasFlag(CPlugVisual::Flag_GeometryChanged))
    {
        record.ReleaseVertexBuffers();
        record.ComputeLayout();
        visual->ClearChangedFlags(CPlugVisual::Flag_GeometryChanged);
        // Vertices written earlier in the frame are the old geometry's.
        for (Dx8VisualRecord::SDynamicMark& mark : record.m_DynamicMarks)
            mark = {};
    }
    u32 layout = record.m_Layout;
    u32 stride = record.m_Stride;
    if ((layout & Dx8VisualRecord::Layout_Tangent) && !ownShader)
    {
        // The tangent only serves programs the caller brings.
        layout &= ~Dx8VisualRecord::Layout_Tangent;
        // Removing the three-float tangent shortens each vertex by 12 bytes.
        stride -= 12;
        m_DrawState.m_ElementMask &= ~(1u << Dx8VisualRecord::Element_Tangent);
    }
    SDx8DynamicBuffer* buffer = GetDynamicVertexBuffer(record.m_Slot);
    const u32 count = m_DrawState.m_VertexCount;
    m_DrawState.m_IsReady = false;
    if (buffer == nullptr || count == 0 || static_cast<u64>(count) * stride > 0x7FFFFFFF)
        return;

    // One mark per slot records where the last write landed.
    Dx8VisualRecord::SDynamicMark& mark = record.m_DynamicMarks[record.m_Slot];
    const bool unchanged = !visual->HasFlag(CPlugVisual::Flag_DynamicVerticesChanged);
    // Reuse needs four things: no vertex change, the same discard generation of the buffer, the
    // same stride, and the old range still below the write position.
    if (unchanged && buffer->m_Vertices && mark.m_DiscardCount == buffer->m_DiscardCount &&
        mark.m_Stride == stride &&
        (static_cast<u64>(mark.m_StartVertex) + count) * stride <= buffer->m_WritePosition)
    {
        // Written earlier in this frame with this layout: drawn again from there.
        m_DrawState.m_BaseVertex = mark.m_StartVertex;
    }
    else
    {
        // The change flag is cleared before writing, so a later call this frame can reuse the
        // data.
        visual->ClearChangedFlags(CPlugVisual::Flag_DynamicVerticesChanged);
        u32 start = 0;
        u8* out = buffer->Append(m_Device.Get(), count, stride, start);
        if (out == nullptr)
            return;
        // Marks the new write with the buffer's discard count, start vertex and stride.
        mark = {buffer->m_DiscardCount, start, stride};
        record.WriteVertices(out, count, layout, stride);
        buffer->Unlock();
        m_DrawState.m_BaseVertex = start;
    }
    m_DrawState.m_IsReady = true;
    Dx8StateCache::SetStreamSource(0, buffer->m_Vertices.Get(), stride);
}
