// CVisionViewportDx8: the end-of-frame update of the dynamic bitmaps queued
// while the frame was drawn (copies, blends, locked updates, render and
// shader-render textures, specular maps) and the drawing of a shader over
// the whole of a texture.
//
// The copy takes, for an entry giving both rectangles and points, the
// smaller of the two counts, and cuts an entry at the end of the shared
// lists, so no entry reads another's rectangles or past the lists. The
// locked update hands its callback a texture that the bitmap's whole image
// fits in from the locked texel on; otherwise it is skipped with one log
// line per bitmap. A cube render texture with a save request is exported to
// a DDS file after its update, and the request dropped whether the file could
// be written or not.
#include "foundation/base/Log.h"
#include "platform/render/RenderTypes.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileDds.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Updates one dynamic bitmap at the end of the frame, choosing the work by the bitmap's dynamic
// kind and going through the texture record kept in its m_RendererData. A copy runs the queued
// CopyRects and then empties the queue. A blend draws one full-target quad, into further mip
// levels when the device allows. A locked update has the frame callback write into a system copy
// and then uploads it with UpdateTexture. Camera and shader renders draw into the render-target
// levels, and a cube texture can be exported as DDS. Each update that has a record ends by
// clearing the render view noted on it.
CRenderTexture* AsTexture(CRenderBaseTexture* texture)
{
    return texture != nullptr && texture->GetFaceCount() == 1 ? static_cast<CRenderTexture*>(texture)
                                                              : nullptr;
}

// Logs at most once per record, since the flag is only ever set here.
void LogSkippedUpdate(CDx8TextureKeeper& record, const char* text)
{
    if (record.m_IsLockedUpdateLogged)
        return;
    record.m_IsLockedUpdateLogged = true;
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// (1 - f) x 255 truncated into 0..255 (a factor that is not a number gives 0).
u32 BlendAlpha(f32 factor)
{
    // A factor of 0 gives 255 and 0.4 gives 153; factors of 1 or more, and NaN, fail the test and
    // give 0.
    const f32 a = (1.f - factor) * 255.f;
    if (!(a > 0.f))
        return 0;
    return a >= 255.f ? 255u : static_cast<u32>(a);
}

// A rectangle of source texels as (u0, v0, u1, v1): left, bottom, right, top.
void BlendCoordinates(const SPlugBitmapRect& r, f32 w, f32 h, f32 out[4])
{
    // Texel edges become fractions of the source size (x0 = 64 with w = 256 gives 0.25); y1 comes
    // before y0, flipping v.
    out[0] = static_cast<f32>(r.m_X0) / w;
    out[1] = static_cast<f32>(r.m_Y1) / h;
    out[2] = static_cast<f32>(r.m_X1) / w;
    out[3] = static_cast<f32>(r.m_Y0) / h;
}

// The dirty rectangles of a locked-update record: the count in the first
// word, at most the capacity of the third word, four words each in the
// record's buffer.
u32 DirtyRectCount(const SPlugBitmapVideo& video)
{
    return video.m_FrameBuffer ? std::min(video.m_Reserved0, video.m_Reserved1) : 0;
}
SPlugBitmapRect DirtyRect(const SPlugBitmapVideo& video, u32 i)
{
    SPlugBitmapRect r;
    // The rectangle is copied out with memcpy, so the buffer needs no alignment; i must stay below
    // DirtyRectCount.
    std::memcpy(&r, video.m_FrameBuffer.get() + size_t(i) * sizeof(SPlugBitmapRect), sizeof(r));
    return r;
}
} // namespace

CDx8TextureKeeper* CVisionViewportDx8::GetTextureRecord(const CPlugBitmap* bitmap)
{
    // nullptr for a null bitmap and for a bitmap not yet registered with the renderer.
    return bitmap != nullptr ? static_cast<CDx8TextureKeeper*>(bitmap->m_RendererData) : nullptr;
}

// Specular bitmaps are rebuilt without a record. A record without a plain texture resource takes
// the cube path, where a pending save request is dropped whether or not the export is written.
void CVisionViewportDx8::UpdateDynamicBitmap(CPlugBitmap* bitmap)
{
    const u32 kind = bitmap->GetDynamicKind();
    if (kind == CPlugBitmap::Kind_Specular)
    {
        RebuildSpecularBitmap(bitmap);
        return;
    }
    CDx8TextureKeeper* record = GetTextureRecord(bitmap);
    if (record == nullptr)
        return;
    if (record->m_ResourceType == RenderResource_Texture)
    {
        switch (kind)
        {
        case CPlugBitmap::Kind_Copy:
            UpdateCopyBitmap(*bitmap, *record);
            break;
        case CPlugBitmap::Kind_Blend:
            UpdateBlendBitmap(*bitmap, *record);
            break;
        case CPlugBitmap::Kind_Video:
            UpdateLockedBitmap(*bitmap, *record);
            break;
        case CPlugBitmap::Kind_RenderTarget:
            if (record->GetTexture() != nullptr && m_EnableTextureRender != 0)
                RenderCameraTexture(bitmap);
            break;
        case CPlugBitmap::Kind_Shader:
            if (const SPlugBitmapShaderRender* shader = bitmap->GetShaderRecord())
                RenderShaderTexture(shader->m_Shader.Get(), bitmap);
            break;
        default:
            break;
        }
    }
    else
    {
        if (record->GetTexture() != nullptr && m_EnableTextureRender != 0)
            RenderCubeTexture(bitmap);
        // A save request is served at most once, written or not.
        SPlugBitmapRender* settings = bitmap->GetRenderRecord();
        record = GetTextureRecord(bitmap);
        if (settings != nullptr && settings->m_SaveRequest)
        {
            if (record != nullptr && record->GetTexture() != nullptr && record->m_Width != 0)
            {
                // K x K texels of 3 bytes, compressed as opaque DXT1.
                CMwNodRef<CPlugFileDds> dds(new CPlugFileDds);
                // The cube's edge length is used as both width and height of the DDS image.
                dds->SetData(record->m_Width, record->m_Width, 3, CPlugFileImg::DXT1, nullptr, 0, false,
                             false, true, nullptr, false);
                ExportCubeTexture(*record, *dds, settings->m_SaveRequest->m_FileName);
            }
            settings->m_SaveRequest.reset();
        }
    }
    // The view noted while drawing is this frame's only.
    record = GetTextureRecord(bitmap);
    if (record != nullptr)
    {
        record->m_RenderZone = nullptr;
        record->m_RenderCamera = nullptr;
        record->m_RenderCorpus = nullptr;
        record->m_RenderAddress = nullptr;
    }
}

// Copies level 0 of each of the six faces into an image surface of the same format, reads it as
// RGB rows, and compresses the faces one by one before saving. A face that cannot be fetched or
// copied is written as zeros. Returns false on any setup failure or when the save fails.
bool CVisionViewportDx8::ExportCubeTexture(CDx8TextureKeeper& record, CPlugFileDds& dds,
                                           const CFastString& fileName)
{
    CRenderBaseTexture* texture = record.GetTexture();
    const u32 edge = record.m_Width;
    if (texture == nullptr || texture->GetFaceCount() != 6 || edge == 0 || !m_Device)
        return false;
    auto* cube = static_cast<CRenderCubeTexture*>(texture);
    SRenderSurfaceDesc desc{};
    CRenderRef<CRenderSurface> image;
    if (!RenderSucceeded(cube->GetLevelDesc(0, desc)) ||
        !RenderSucceeded(m_Device->CreateImageSurface(edge, edge, desc.m_Format, image)))
        return false;
    if (!dds.CompressBegin())
        return false;
    const u32 options = CPlugFileDds::GetCompressFormat();
    // One face of RGB rows; an edge of 256 needs 196,608 bytes.
    std::vector<u8> rows(size_t(edge) * edge * 3);
    const SRenderRect whole{0, 0, s32(edge), s32(edge)};
    const SRenderPoint origin{0, 0};
    for (u32 face = 0; face < 6; ++face)
    {
        CRenderRef<CRenderSurface> surface;
        std::fill(rows.begin(), rows.end(), u8(0));
        if (RenderSucceeded(cube->GetCubeMapSurface(face, 0, surface)) &&
            RenderSucceeded(m_Device->CopyRects(surface.Get(), &whole, 1, image.Get(), &origin)))
            ReadSurfaceRgb(image.Get(), rows.data(), false);
        // The face surface is released before the next face is fetched.
        surface = nullptr;
        dds.CompressFace(rows.data(), edge, edge, 3, options, 0);
    }
    // The row buffer is freed before compression ends and the file is saved.
    std::vector<u8>().swap(rows);
    dds.CompressEnd();
    if (dds.Save(fileName))
        return true;
    LogLine.Clear();
    LogLine << "Cube texture can't be saved to " << fileName.GetText() << "\r\n";
    LogFlush();
    return false;
}

// Each source entry takes the next m_RectCount rectangles and m_PointCount points from the shared
// lists, in order. The queue is emptied at the end even when the destination surface cannot be
// had, so a queued copy runs at most once.
void CVisionViewportDx8::UpdateCopyBitmap(CPlugBitmap& bitmap, CDx8TextureKeeper& record)
{
    SPlugBitmapCopy* copy = bitmap.GetCopyRecord();
    CRenderTexture* texture = AsTexture(record.GetTexture());
    if (copy == nullptr || copy->m_Sources.GetCount() == 0 || texture == nullptr || !m_Device)
        return;
    CRenderRef<CRenderSurface> destination;
    if (RenderSucceeded(texture->GetSurfaceLevel(0, destination)))
    {
        const u32 rectTotal = copy->m_Rects.GetCount();
        const u32 pointTotal = copy->m_Points.GetCount();
        u32 r = 0;
        u32 p = 0;
        std::vector<SRenderRect> rects;
        std::vector<SRenderPoint> points;
        for (u32 e = 0; e < copy->m_Sources.GetCount(); ++e)
        {
            const SPlugBitmapCopySource entry = copy->m_Sources[e];
            const u32 rectFirst = r;
            const u32 pointFirst = p;
            // An entry is cut at the end of the list; with 5 rectangles and entries asking for 3
            // and 4, the second gets only rectangles 3 and 4.
            r = rectFirst + std::min(entry.m_RectCount, rectTotal - rectFirst);
            p = pointFirst + std::min(entry.m_PointCount, pointTotal - pointFirst);
            const u32 rectCount = r - rectFirst;
            const u32 pointCount = p - pointFirst;
            const bool hasRects = entry.m_RectCount != 0;
            const bool hasPoints = entry.m_PointCount != 0;
            // An entry with 3 rectangles and 2 points copies 2 pairs. An entry with neither list
            // reaches CopyRects with null arrays and a count of 0.
            const u32 m = hasRects && hasPoints ? std::min(rectCount, pointCount)
                          : hasRects            ? rectCount
                                                : pointCount;
            // An entry cut to nothing at the end of its list copies nothing.
            if ((hasRects || hasPoints) && m == 0)
                continue;
            CPlugBitmap* source = entry.m_Source;
            if (source == nullptr)
                continue;
            // A source bitmap that was never registered is registered here on demand.
            if (source->m_RendererData == nullptr)
                BitmapAdd(source);
            CDx8TextureKeeper* sourceRecord = GetTextureRecord(source);
            CRenderTexture* sourceTexture =
                sourceRecord != nullptr ? AsTexture(sourceRecord->GetTexture()) : nullptr;
            CRenderRef<CRenderSurface> sourceSurface;
            if (sourceTexture == nullptr ||
                !RenderSucceeded(sourceTexture->GetSurfaceLevel(0, sourceSurface)))
                continue;
            // When an entry lacks one of the two lists, that side falls back to the whole source
            // image at the origin.
            rects.assign(m, SRenderRect{0, 0, s32(source->m_ImageWidth), s32(source->m_ImageHeight)});
            points.assign(m, SRenderPoint{0, 0});
            for (u32 i = 0; hasRects && i < m; ++i)
            {
                const SPlugBitmapRect& from = copy->m_Rects[rectFirst + i];
                rects[i] = {s32(from.m_X0), s32(from.m_Y0), s32(from.m_X1), s32(from.m_Y1)};
            }
            for (u32 i = 0; hasPoints && i < m; ++i)
                points[i] = {s32(copy->m_Points[pointFirst + i].m_X),
                             s32(copy->m_Points[pointFirst + i].m_Y)};
            m_Device->CopyRects(sourceSurface.Get(), m != 0 ? rects.data() : nullptr, m, destination.Get(),
                                m != 0 ? points.data() : nullptr);
        }
    }
    copy->m_Sources.SetCount(0);
    copy->m_Rects.SetCount(0);
    copy->m_Points.SetCount(0);
}

// Draws one quad over the target that samples the source through rectangles A and B on two stages,
// with vertex alpha (1 - weight) x 255 under the blend state set. Fog is forced off and locked for
// the draw. Further mip levels are drawn only when the device supports a mip LOD bias and m_Last
// is -1.
void CVisionViewportDx8::UpdateBlendBitmap(CPlugBitmap& bitmap, CDx8TextureKeeper& record)
{
    SPlugBitmapBlend* blend = bitmap.GetBlendRecord();
    CRenderTexture* texture = AsTexture(record.GetTexture());
    if (blend == nullptr || blend->m_Source == nullptr || texture == nullptr ||
        SetRenderTargetTexture(&bitmap, 0, false) == 0)
        return;
    SetRenderStateCached(RenderState_FogEnable, 0);
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);

    CPlugBitmap* source = blend->m_Source;
    // Zero sizes count as 1 so the coordinate division never divides by zero.
    const f32 w = source->m_ImageWidth != 0 ? static_cast<f32>(source->m_ImageWidth) : 1.f;
    const f32 h = source->m_ImageHeight != 0 ? static_cast<f32>(source->m_ImageHeight) : 1.f;
    f32 uvA[4];
    f32 uvB[4];
    BlendCoordinates(blend->m_RectA, w, h, uvA);
    BlendCoordinates(blend->m_RectB, w, h, uvB);
    const u32 color = BlendAlpha(blend->m_Weight) << 24 | 0xFFFFFFu;
    const auto drawQuad = [&]()
    {
        if (BeginQuads(1) == 0)
            return;
        constexpr f32 rect[4] = {-1.f, -1.f, 1.f, 1.f};
        SetQuadUV2(AddQuad(color, rect, 0.f, 1.f, uvA), uvB);
        SetTexture(source, 0);
        SetTexture(source, 1);
        FlushQuads(&m_StateSets[StateSet_Blend]);
    };
    drawQuad();
    const u32 rasterCaps = m_ActiveCaps != nullptr ? m_ActiveCaps->m_RasterCaps : 0;
    if ((rasterCaps & RasterCaps_MipMapLodBias) != 0 && blend->m_Last == -1 && texture->GetLevelCount() > 1)
        for (u32 level = 1; level < texture->GetLevelCount(); ++level)
            if (SetRenderTargetTexture(&bitmap, level, false) != 0)
                drawQuad();
    // Queued again only once the factor is set anew.
    blend->m_Weight = -1.f;
    // Releases the fog lock taken before drawing.
    UnlockRenderState(RenderState_FogEnable);
}

// Works only on system-copy storage with a fill texture. The callback writes into the locked fill
// texture, and UpdateTexture then copies it to the device texture, either whole when m_Refresh is
// set or rectangle by rectangle from the dirty list.
void CVisionViewportDx8::UpdateLockedBitmap(CPlugBitmap& bitmap, CDx8TextureKeeper& record)
{
    SPlugBitmapVideo* video = bitmap.GetVideoRecord();
    CRenderTexture* fill = AsTexture(record.GetFillTexture());
    CRenderBaseTexture* texture = record.GetTexture();
    if (video == nullptr || video->m_FrameFunc == nullptr ||
        record.m_StorageMode != CDx8TextureKeeper::Storage_SystemCopy || fill == nullptr ||
        texture == nullptr || !m_Device)
        return;
    const bool wholeDirty = video->m_Refresh != 0;
    const u32 rectCount = DirtyRectCount(*video);
    if (!wholeDirty && rectCount == 0)
        return;
    // The low byte is bytes per texel and bits 8 to 11 flag alpha; 0x104 means 4 bytes with alpha.
    const u32 bytesPerTexel = record.m_PixelLayout & 0xFF;
    const bool hasAlpha = ((record.m_PixelLayout >> 8) & 0xF) != 0;
    SRenderSurfaceDesc level{};
    fill->GetLevelDesc(0, level);
    // The callback writes the whole image, three bytes a texel and a
    // fourth with alpha, from the texel it is given.
    if (bytesPerTexel < (hasAlpha ? 4u : 3u))
    {
        LogSkippedUpdate(record, "Locked texture update skipped: texels too small for the frame callback");
        return;
    }
    const auto fits = [&](u32 x, u32 y) {
        // The sums are taken in u64, so a huge x cannot wrap and slip under the level's width.
        return u64(x) + bitmap.m_ImageWidth <= level.m_Width &&
               u64(y) + bitmap.m_ImageHeight <= level.m_Height;
    };
    if (!fits(0, 0))
    {
        LogSkippedUpdate(record, "Locked texture update skipped: the image is larger than its texture");
        return;
    }
    SRenderLockedRect locked{};
    if (wholeDirty)
    {
        // The rectangles stay listed for a later update.
        video->m_Refresh = 0;
        if (RenderSucceeded(fill->LockRect(0, locked, nullptr, 0)))
        {
            video->m_FrameFunc(video->m_Video, &bitmap, bytesPerTexel, hasAlpha,
                               static_cast<u8*>(locked.m_Bits), u32(locked.m_Pitch));
            fill->UnlockRect(0);
        }
        m_Device->UpdateTexture(fill, texture);
        return;
    }
    // Each dirty rectangle is locked and filled on its own; empty or ill-fitting ones are skipped,
    // and only the first skip is logged.
    for (u32 i = 0; i < rectCount; ++i)
    {
        const SPlugBitmapRect r = DirtyRect(*video, i);
        if (!fits(r.m_X0, r.m_Y0) || r.m_X0 >= r.m_X1 || r.m_Y0 >= r.m_Y1)
        {
            LogSkippedUpdate(record,
                             "Locked texture update skipped: a rectangle the image does not fit from");
            continue;
        }
        const SRenderRect rect{s32(r.m_X0), s32(r.m_Y0), s32(r.m_X1), s32(r.m_Y1)};
        if (!RenderSucceeded(fill->LockRect(0, locked, &rect, 0)))
            continue;
        video->m_FrameFunc(video->m_Video, &bitmap, bytesPerTexel, hasAlpha, static_cast<u8*>(locked.m_Bits),
                           u32(locked.m_Pitch));
        fill->UnlockRect(0);
    }
    m_Device->UpdateTexture(fill, texture);
    // The dirty count is reset only on this path; a whole refresh leaves the list for a later
    // call.
    video->m_Reserved0 = 0;
}

// Draws m_QuadTree with the shader into each level of the bitmap's texture, or into the current
// target when bitmap is null. Picking is turned off and drawing is immediate for the duration; the
// picking, deferred and mirror settings are restored at the end.
void CVisionViewportDx8::RenderShaderTexture(CPlugShader* shader, CPlugBitmap* bitmap)
{
    if (shader == nullptr || !m_QuadTree || !m_Device)
        return;
    CRenderBaseTexture* texture = nullptr;
    if (bitmap != nullptr)
    {
        if (bitmap->m_RendererData == nullptr)
            BitmapAdd(bitmap);
        const CDx8TextureKeeper* record = GetTextureRecord(bitmap);
        texture = record != nullptr ? record->GetTexture() : nullptr;
        if (texture == nullptr)
            return;
    }
    m_QuadTree->SetShader(shader);
    GetShaderRecord(shader, m_QuadTree->GetVisual());

    const u32 picking = m_IsPickingPossible;
    const bool mirrorY = m_ProjectionMirrorY;
    const u32 deferred = m_DeferredMode;
    m_IsPickingPossible = 0;
    m_DeferredMode = Deferred_DrawNow;
    m_ProjectionMirrorY = bitmap != nullptr;

    CRenderDevice* device = m_Device.Get();
    CHmsView& view = m_Views.SetOnly(GetDefaultView());
    UpdateView(view);
    device->SetTransform(RenderTransform_View, Dx8RenderMatrix(view.m_Matrix));
    view.m_IsChanged = false;
    const CHmsFrustum& frustum = m_Frustums.SetOnly(GetDefaultFrustum());
    // Mirrored in x, and in y into a texture.
    CHmsProjectionMatrix& projection = m_Projections.SetOnly(CHmsProjectionMatrix{});
    projection.m_Matrix.SetProjection(frustum.m_Frustum, true);
    // Row 0 (x) is always negated and row 1 (y) only when rendering into a texture. Each flipped
    // axis reverses triangle winding, so the two cases use opposite cull modes below.
    for (u32 row = 0; row < (bitmap != nullptr ? 2u : 1u); ++row)
        for (u32 column = 0; column < 4; ++column)
            projection.m_Matrix.m[4 * row + column] = -projection.m_Matrix.m[4 * row + column];
    projection.m_Transposed.SetTranspose(projection.m_Matrix);
    device->SetTransform(RenderTransform_Projection, Dx8RenderMatrix(projection.m_Transposed));
    projection.m_IsChanged = false;
    m_CullMode = bitmap != nullptr ? Cull_CCW : Cull_CW;
    m_OppositeCullMode = bitmap != nullptr ? Cull_CW : Cull_CCW;
    SetRenderStateCached(State_CullMode, m_CullMode);
    CHmsModelState& model = m_Models.SetOnly(CHmsModelState{});
    model.m_CameraLocation = view.m_InverseLocation;
    UpdateModel(model);

    SetRenderStateCached(RenderState_FogEnable, 0);
    Dx8StateCache::LockRenderState(RenderState_FogEnable, 0);
    if (texture != nullptr)
    {
        // On adapters from the listed vendor, each level is cleared before it is drawn.
        const bool clearFirst = m_DeviceCaps.m_AdapterIdentifier.m_VendorId == VendorWithClearedLevels;
        for (u32 level = 0; level < texture->GetLevelCount(); ++level)
        {
            // A level that cannot be set as the render target is skipped.
            if (SetRenderTargetTexture(bitmap, level, false) == 0)
                continue;
            if (clearFirst)
                device->Clear(0, nullptr, RenderClear_Target, ShaderTextureClearColor, 1.f, 0);
            RenderTree(m_QuadTree.Get());
        }
    }
    else
        RenderTree(m_QuadTree.Get());
    UnlockRenderState(RenderState_FogEnable);
    m_ProjectionMirrorY = mirrorY;
    m_IsPickingPossible = picking;
    m_DeferredMode = deferred;
}
