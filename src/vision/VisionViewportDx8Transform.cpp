// CVisionViewportDx8: the device form of the view records (model, view and
// projection matrices), the viewport rectangle in pixels and back, the depth
// read at a screen point, and the cached state setters.
#include "geometry/GmFrustum.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The model record keeps its world location as a transposed matrix and is flagged as changed, so
// later code can tell the matrix was rebuilt.
void CVisionViewportDx8::UpdateModel(CHmsModelState& model)
{
    model.m_Matrix.SetIso4Transposed(model.m_WorldLocation);
    model.m_IsChanged = true;
}

void CVisionViewportDx8::UpdateView(CHmsView& view)
{
    // The view matrix comes from the inverse location, which maps world space into the camera's
    // space.
    view.m_Matrix.SetIso4Transposed(view.m_InverseLocation);
    view.m_IsChanged = true;
}

void CVisionViewportDx8::UpdateProjection(CHmsProjectionMatrix& projection, const CHmsFrustum& frustum)
{
    GmMat4& matrix = projection.m_Matrix;
    // After the projection is built, a mirror flag negates its first row (X) or second row (Y),
    // elements m[0..3] or m[4..7], which flips the image on that axis.
    matrix.SetProjection(frustum.m_Frustum, true);
    for (u32 row = 0; row < 2; ++row)
        if (row == 0 ? m_ProjectionMirrorX : m_ProjectionMirrorY)
            for (u32 column = 0; column < 4; ++column)
                matrix.m[4 * row + column] = -matrix.m[4 * row + column];
    // The transposed copy is rebuilt after mirroring so that the two forms stay equal.
    projection.m_Transposed.SetTranspose(matrix);
    projection.m_IsChanged = true;
}

void CVisionViewportDx8::RectToPixels(CHmsViewRect& rect)
{
    const s64 width = m_DeviceInfo.m_Width;
    const s64 height = m_DeviceInfo.m_Height;
    // The left edge comes from X1 because of the 1 - X1 term. With width 640: X1 = 1 gives 0, and
    // X1 = 0 gives floor(639 / 2) = 319. X1 above 1 would go negative, so it is held at 0.
    const s64 left = std::max<s64>(static_cast<s64>(std::floor((1.f - rect.m_X1) * (width - 1) / 2.f)), 0);
    const s64 top = std::max<s64>(static_cast<s64>(std::floor((1.f - rect.m_Y1) * (height - 1) / 2.f)), 0);
    // Size rounds up. For X1 = 1, X0 = -1 and width 640: ceil(2 * 640 / 2) = 640.
    const s64 wide = static_cast<s64>(std::ceil((rect.m_X1 - rect.m_X0) * width / 2.f));
    const s64 high = static_cast<s64>(std::ceil((rect.m_Y1 - rect.m_Y0) * height / 2.f));
    // Left and top are capped at the device size. Width and height are clamped to what remains, so
    // the rectangle never passes the device edge, and a negative extent becomes 0.
    rect.m_Left = static_cast<u32>(std::min(left, width));
    rect.m_Top = static_cast<u32>(std::min(top, height));
    rect.m_Width = static_cast<u32>(std::clamp<s64>(wide, 0, width - rect.m_Left));
    rect.m_Height = static_cast<u32>(std::clamp<s64>(high, 0, height - rect.m_Top));
    rect.m_MinDepth = rect.m_ZMin;
    rect.m_MaxDepth = rect.m_ZMax;
    rect.m_IsChanged = true;
}

void CVisionViewportDx8::PixelsToRect(CHmsViewRect& rect)
{
    const f32 width = static_cast<f32>(m_DeviceInfo.m_Width);
    const f32 height = static_cast<f32>(m_DeviceInfo.m_Height);
    // This reverses RectToPixels: Left 0 gives X1 = 1, and Left 319 with width 640 gives about
    // 0.0016. Because of the floor, a round trip need not give back the exact input.
    rect.m_X1 = 1.f - 2.f * static_cast<f32>(rect.m_Left) / (width - 1.f);
    rect.m_Y1 = 1.f - 2.f * static_cast<f32>(rect.m_Top) / (height - 1.f);
    // Width 640 pixels on a 640-wide device gives X0 = X1 - 2, the full range.
    rect.m_X0 = rect.m_X1 - 2.f * static_cast<f32>(rect.m_Width) / width;
    rect.m_Y0 = rect.m_Y1 - 2.f * static_cast<f32>(rect.m_Height) / height;
}

f32 CVisionViewportDx8::ReadDepthAt(f32 x, f32 y)
{
    // Any miss returns 1, the far depth. A NaN coordinate fails these comparisons, so it also
    // returns 1.
    if (!(x >= -1.f && x <= 1.f && y >= -1.f && y <= 1.f) || m_RenderTargets.empty() || !m_IsDepthReadable)
        return 1.f;
    const SDx8RenderTarget& back = m_RenderTargets.front();
    if (!back.m_Depth || back.m_Width == 0 || back.m_Height == 0)
        return 1.f;
    // The point in the back buffer's pixels: the depth surface is its size.
    const s32 column = static_cast<s32>((0.5f - 0.5f * x) * static_cast<f32>(back.m_Width - 1));
    const s32 row = static_cast<s32>((0.5f - 0.5f * y) * static_cast<f32>(back.m_Height - 1));
    const SRenderRect pixel = {column, row, column + 1, row + 1};
    SRenderLockedRect locked{};
    // Only the single pixel is locked, read-only. A failed lock returns the far depth.
    if (RenderFailed(back.m_Depth->LockRect(locked, &pixel, RenderLock_ReadOnly)))
        return 1.f;
    u16 value = 0;
    // The first 16 bits are read as an unsigned depth and scaled to 0..1: 65535 gives 1 and 32768
    // gives about 0.5.
    std::memcpy(&value, locked.m_Bits, sizeof(value));
    back.m_Depth->UnlockRect();
    return static_cast<f32>(value) * (1.f / 65535.f);
}

// These setters forward to the shared Dx8StateCache, so the state is held there and not in this
// viewport.
void CVisionViewportDx8::SetRenderStateCached(u32 state, u32 value)
{
    Dx8StateCache::SetRenderState(state, value);
}

void CVisionViewportDx8::UnlockRenderState(u32 state)
{
    Dx8StateCache::UnlockRenderState(state);
}

void CVisionViewportDx8::SetTextureStageStateCached(u32 stage, u32 state, u32 value)
{
    Dx8StateCache::SetStageState(stage, state, value);
}
