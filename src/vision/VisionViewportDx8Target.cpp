// CVisionViewportDx8: the stack of render targets (the back buffer, textures,
// cube faces), switching between them with a depth buffer of the right size,
// the cache of those depth buffers, and the clear flags of a camera.
#include "foundation/base/Log.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "vision/Dx8Format.h"
#include "vision/Dx8RenderMatrix.h"
#include "vision/Dx8TextureKeeper.h"
#include "vision/VisionViewportDx8.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace
{
// Tested against the device's raster caps in ApplyRenderTarget, so that m_HasDepthBuffer can be
// true even when the target has no depth surface.
constexpr u32 RasterCaps_NoDepthBufferNeeded = 0x8000;

// Depth formats tried for a target, by the colour format's size.
constexpr u32 s_DepthFor32Bit[] = {RenderFormat_D24S8,      RenderFormat_D24X4S4, RenderFormat_D32,
                                   RenderFormat_D24X8,      RenderFormat_D16,     RenderFormat_D15S1,
                                   RenderFormat_D16Lockable};
constexpr u32 s_DepthFor16Bit[] = {RenderFormat_D16,   RenderFormat_D15S1,   RenderFormat_D16Lockable,
                                   RenderFormat_D24S8, RenderFormat_D24X4S4, RenderFormat_D32,
                                   RenderFormat_D24X8};

// The level surface of one face of the bitmap's device texture, or none.
CRenderSurface* BitmapSurface(CPlugBitmap* bitmap, u32 face, u32 level)
{
    // A bitmap with no renderer data has no device texture, so it yields no surface.
    if (bitmap == nullptr || bitmap->m_RendererData == nullptr)
        return nullptr;
    // m_RendererData is read as the bitmap's CDx8TextureKeeper record.
    const auto* record = static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
    return record->GetTexture() != nullptr ? record->GetTexture()->GetSurface(face, level) : nullptr;
}

// The bitmap of an address, or none.
CPlugBitmap* AddressBitmap(const CMwNodRef<CPlugBitmapAddress>& address)
{
    return address ? address->GetBitmap() : nullptr;
}

// The device texture record of a bitmap that has a device texture, or none.
const CDx8TextureKeeper* DeviceTexture(const CPlugBitmap* bitmap)
{
    // Works like BitmapSurface, but hands back the record itself so callers can read its size,
    // stencil and pixel layout.
    if (bitmap == nullptr || bitmap->m_RendererData == nullptr)
        return nullptr;
    const auto* record = static_cast<const CDx8TextureKeeper*>(bitmap->m_RendererData);
    return record->GetTexture() != nullptr ? record : nullptr;
}

// Depth bits of a texture format, kept in bits 24-29 of the pixel layout.
u32 DepthBits(const CDx8TextureKeeper& texture)
{
    // Gives 0..63; for example, a layout of 0x18000000 gives 24.
    return (texture.m_PixelLayout >> 24) & 0x3F;
}

// Passed for both U and V of each shadow texture made in CreateShadowTextures.
constexpr u32 ShadowAddressMode = 2; // clamp
} // namespace

u32 CVisionViewportDx8::ApplyRenderTarget(SDx8RenderTarget& target)
{
    if (!m_Device || !target.m_Color)
        return 0;
    // The bottom of the stack is taken as the back buffer; with an empty stack the target is
    // compared with itself, so the size check below never fires.
    const SDx8RenderTarget& back = m_RenderTargets.empty() ? target : m_RenderTargets.front();
    SRenderSurfaceDesc desc{};
    if (RenderFailed(target.m_Color->GetDesc(desc)))
        return 0;
    target.m_Width = desc.m_Width;
    target.m_Height = desc.m_Height;
    target.m_ColorFormat = desc.m_Format;
    // A depth shared with the back buffer reuses the back buffer's format without asking the
    // surface for it.
    if (target.m_Depth.Get() == back.m_Depth.Get())
        target.m_DepthFormat = back.m_DepthFormat;
    else if (target.m_Depth && RenderSucceeded(target.m_Depth->GetDesc(desc)))
        target.m_DepthFormat = desc.m_Format;
    else
        target.m_DepthFormat = 0;

    // A texture drawn with the back buffer's depth needs a depth buffer of its own size.
    if (target.m_Color.Get() != back.m_Color.Get() && target.m_Depth.Get() == back.m_Depth.Get() &&
        (target.m_Width != back.m_Width || target.m_Height != back.m_Height))
    {
        // Only 4 bytes per pixel selects the 32-bit list; any other size uses the 16-bit list.
        const bool wide = Dx8FormatBytesPerPixel(target.m_ColorFormat) == 4;
        const u32* const candidates = wide ? s_DepthFor32Bit : s_DepthFor16Bit;
        constexpr u32 count = std::size(s_DepthFor32Bit);
        // Used when no candidate passes both device checks; for a 16-bit colour that fallback is
        // D24X8.
        u32 format = candidates[count - 1];
        // The first candidate the device accepts both as a depth-stencil surface and as a match
        // for this colour format wins.
        for (u32 i = 0; i < count; ++i)
            if (m_D3D->CheckDeviceFormat(m_Adapter, m_DeviceType, m_DisplayFormat, RenderUsage_DepthStencil,
                                         RenderResource_Surface, candidates[i]) == RenderOk &&
                m_D3D->CheckDepthStencilMatch(m_Adapter, m_DeviceType, m_DisplayFormat, target.m_ColorFormat,
                                              candidates[i]) == RenderOk)
            {
                format = candidates[i];
                break;
            }
        // Returns 0 before binding anything if neither the cache nor the budget yields a buffer.
        CRenderSurface* depth = GetDepthBuffer(target.m_Width, target.m_Height, format);
        if (depth == nullptr)
            return 0;
        target.m_Depth = CRenderRef<CRenderSurface>(depth);
        target.m_DepthFormat = format;
    }

    if (RenderFailed(m_Device->SetRenderTarget(target.m_Color.Get(), target.m_Depth.Get())))
        return 0;
    // Z is off without a depth surface; with one, the value is 2 when the device uses a w-buffer
    // and 1 otherwise.
    SetRenderStateCached(State_ZEnable, !target.m_Depth ? 0 : m_DeviceInfo.m_UseWBuffer ? 2 : 1);
    m_DeviceInfo.m_Width = target.m_Width;
    m_DeviceInfo.m_Height = target.m_Height;
    m_HasDepthBuffer =
        target.m_Depth || (m_DeviceCaps.m_HalCaps.m_RasterCaps & RasterCaps_NoDepthBufferNeeded) != 0;
    return 1;
}

// Looks for an exact match of width, height and format among the cached buffers. Otherwise it
// creates one only if the video budget covers it, and then charges the budget and the texture
// counters.
CRenderSurface* CVisionViewportDx8::GetDepthBuffer(u32 width, u32 height, u32 format)
{
    for (const SDx8DepthBuffer& buffer : m_DepthBuffers)
        if (buffer.m_Width == width && buffer.m_Height == height && buffer.m_Format == format)
            return buffer.m_Surface.Get();
    // Refused by the budget before the device is asked; a budget below zero refuses.
    const s64 bytes = static_cast<s64>(width) * Dx8FormatBytesPerPixel(format) * height;
    // The size is computed in 64 bits, so it cannot wrap; for example, 1024x1024 at 4 bytes is
    // 4194304 bytes, refused if m_VideoByteFree is smaller.
    if (m_VideoByteFree < bytes || !m_Device)
        return nullptr;
    SDx8DepthBuffer buffer;
    // Both a failed result and a null surface count as failure, and nothing is cached.
    if (RenderFailed(m_Device->CreateDepthStencilSurface(width, height, format, 0, buffer.m_Surface)) ||
        !buffer.m_Surface)
        return nullptr;
    LogLine.Clear();
    LogLine.AppendFormat("ViewportDx8 : %ux%u depth buffer created.", width, height);
    LogLine << "\r\n";
    LogFlush();
    buffer.m_Width = width;
    buffer.m_Height = height;
    buffer.m_Bytes = bytes;
    buffer.m_Format = format;
    m_DepthBuffers.push_back(buffer);
    // These three counters are exactly what FreeDepthBuffers gives back per buffer.
    m_VideoByteFree = static_cast<s32>(m_VideoByteFree - bytes);
    ++m_UsedTextureCount;
    m_BytesUsedByTextures += static_cast<u32>(bytes);
    return m_DepthBuffers.back().m_Surface.Get();
}

// Returns every cached buffer's bytes to the budget and empties the cache, so the next request of
// any size creates a new surface.
void CVisionViewportDx8::FreeDepthBuffers()
{
    for (const SDx8DepthBuffer& buffer : m_DepthBuffers)
    {
        m_VideoByteFree = static_cast<s32>(m_VideoByteFree + buffer.m_Bytes);
        --m_UsedTextureCount;
        m_BytesUsedByTextures -= static_cast<u32>(buffer.m_Bytes);
    }
    m_DepthBuffers.clear();
}

// Duplicates the top target and the top view rect without a device call, since the surfaces are
// unchanged. The copy is marked so that PopRenderTarget also pops the view rect. Both stacks must
// be non-empty.
u32 CVisionViewportDx8::PushRenderTarget()
{
    if (m_RenderTargets.empty() || m_ViewRects.empty())
        return 0;
    SDx8RenderTarget copy = m_RenderTargets.back();
    copy.m_IsViewportPushed = true;
    m_RenderTargets.push_back(copy);
    PushViewRect(m_ViewRects.back());
    return 1;
}

// Pushes a copy of the top with new surfaces and no owner, binding only if the surfaces differ. If
// binding fails, nothing is pushed. The top view rect, or a default one when there are none, is
// converted to pixels and pushed.
u32 CVisionViewportDx8::PushRenderTargetSurfaces(CRenderSurface* color, CRenderSurface* depth)
{
    if (m_RenderTargets.empty())
        return 0;
    SDx8RenderTarget target = m_RenderTargets.back();
    target.m_Color = CRenderRef<CRenderSurface>(color);
    target.m_Depth = CRenderRef<CRenderSurface>(depth);
    target.m_Owner = nullptr;
    target.m_IsViewportPushed = true;
    if (!target.HasSameSurfaces(m_RenderTargets.back()) && ApplyRenderTarget(target) == 0)
        return 0;
    m_RenderTargets.push_back(target);
    CHmsViewRect rect = m_ViewRects.empty() ? CHmsViewRect() : m_ViewRects.back();
    RectToPixels(rect);
    PushViewRect(rect);
    return 1;
}

// Replaces the top of the stack in place rather than pushing. The top is overwritten only after
// binding succeeds, so a failure leaves it as it was. The owner is set even when the surfaces are
// unchanged, and the top view rect is reset to the whole target in pixels.
u32 CVisionViewportDx8::SetRenderTargetSurfaces(CRenderSurface* color, CRenderSurface* depth,
                                                const void* owner)
{
    if (m_RenderTargets.empty())
        return 0;
    SDx8RenderTarget& top = m_RenderTargets.back();
    SDx8RenderTarget target = top;
    target.m_Color = CRenderRef<CRenderSurface>(color);
    target.m_Depth = CRenderRef<CRenderSurface>(depth);
    if (!target.HasSameSurfaces(top))
    {
        if (ApplyRenderTarget(target) == 0)
            return 0;
        top = target;
    }
    top.m_Owner = owner;
    if (CHmsViewRect* rect = GetTopViewRect())
    {
        rect->SetWhole();
        RectToPixels(*rect);
    }
    return 1;
}

// Uses face 0 at the given level. With withDepth, the back buffer's depth is passed on, and
// ApplyRenderTarget swaps it for a cached one when the texture's size differs.
u32 CVisionViewportDx8::SetRenderTargetTexture(CPlugBitmap* bitmap, u32 level, bool withDepth)
{
    CRenderSurface* color = BitmapSurface(bitmap, 0, level);
    if (color == nullptr || m_RenderTargets.empty())
        return 0;
    return SetRenderTargetSurfaces(color, withDepth ? m_RenderTargets.front().m_Depth.Get() : nullptr,
                                   bitmap);
}

// Same as SetRenderTargetTexture, but for a cube face at level 0.
u32 CVisionViewportDx8::SetRenderTargetCubeFace(CPlugBitmap* bitmap, u32 face, bool withDepth)
{
    CRenderSurface* color = BitmapSurface(bitmap, face, 0);
    if (color == nullptr || m_RenderTargets.empty())
        return 0;
    return SetRenderTargetSurfaces(color, withDepth ? m_RenderTargets.front().m_Depth.Get() : nullptr,
                                   bitmap);
}

// The bottom entry is never popped. The new top is re-bound only if its surfaces differ, and a
// failed re-bind is ignored.
void CVisionViewportDx8::PopRenderTarget()
{
    if (m_RenderTargets.size() <= 1)
        return;
    const SDx8RenderTarget popped = m_RenderTargets.back();
    m_RenderTargets.pop_back();
    if (!m_RenderTargets.back().HasSameSurfaces(popped))
        ApplyRenderTarget(m_RenderTargets.back());
    // Only pushes that also pushed a view rect pop one; the rect uncovered is marked changed.
    if (popped.m_IsViewportPushed && !m_ViewRects.empty())
    {
        PopViewRect();
        if (CHmsViewRect* rect = GetTopViewRect())
            rect->m_IsChanged = true;
    }
}

// For example, with stencil bits and only clearStencil, the result is ZBuffer|Stencil; without
// stencil bits and only clearStencil, no depth or stencil flag is set.
u32 CVisionViewportDx8::GetClearFlags(bool clearColor, bool clearDepth, bool clearStencil) const
{
    u32 flags = clearColor ? u32(RenderClear_Target) : 0;
    // With stencil bits, depth and stencil are cleared together.
    if (m_StencilBits != 0 && (clearDepth || clearStencil))
        flags |= RenderClear_ZBuffer | RenderClear_Stencil;
    else if (m_StencilBits == 0 && clearDepth)
        flags |= RenderClear_ZBuffer;
    return flags;
}

// kind receives the clear flags for this level. It is set before the m_IsNoBind early return, so
// callers get it even when nothing is bound.
u32 CVisionViewportDx8::SetShadowRenderTarget(Dx8ShadowGroupRecord& record, u32 index, u32& kind)
{
    if (index >= Dx8ShadowGroupRecord::LevelCount)
        return 0;
    const CDx8TextureKeeper* color = DeviceTexture(AddressBitmap(record.m_ColorTextures[index]));
    if (color == nullptr)
        return 0;
    const CPlugBitmap* depthBitmap = AddressBitmap(record.m_DepthTextures[index]);
    const CDx8TextureKeeper* depth = DeviceTexture(depthBitmap);
    // Without a depth texture, only colour is cleared and the target is bound with no depth
    // surface.
    if (depth == nullptr)
        kind = RenderClear_Target;
    // Clearing the stencil of a format without stencil bits fails the whole
    // clear, so stencil is added only where there is one.
    else if (depthBitmap->GetMapStore() == CPlugBitmap::Depth && depth->GetStencilBits() != 0)
        kind = RenderClear_ZBuffer | RenderClear_Stencil;
    else
        kind = RenderClear_ZBuffer;
    if (record.m_IsNoBind)
        return 1;
    CRenderSurface* colorSurface = color->GetTexture()->GetSurface(0, 0);
    CRenderSurface* depthSurface = depth != nullptr ? depth->GetTexture()->GetSurface(0, 0) : nullptr;
    if (colorSurface == nullptr)
        return 0;
    // The record's address becomes the owner of the top target.
    return SetRenderTargetSurfaces(colorSurface, depthSurface, &record);
}

// A zero width or height is taken from the first shadow group, if there is one. Returns 0 if a
// size is still zero, or if the device refuses a bitmap. Each address is pointed at its new bitmap
// before that bitmap is added, so it stays set even on failure.
u32 CVisionViewportDx8::CreateShadowTextures(CPlugBitmapAddress* color, CPlugBitmapAddress* depth,
                                             CVisionViewportDx8& viewport, bool depthFlag, u32 width,
                                             u32 height)
{
    if (color == nullptr)
        return 0;
    CExactArray<CHmsShadowGroup>& groups = viewport.GetShadowGroups();
    if (width == 0 && groups.GetCount() != 0)
        width = groups[0].m_Width;
    if (height == 0 && groups.GetCount() != 0)
        height = groups[0].m_Height;
    if (width == 0 || height == 0)
        return 0;

    // The colour texture has a depth of its own unless a depth texture is made.
    CMwNodRef<CPlugBitmap> colorBitmap = new CPlugBitmap;
    colorBitmap->InitRenderImage(width, height, depth == nullptr ? 1 : 0, false, CPlugBitmap::Kind_Static);
    colorBitmap->SetWantedColorDepth(depth == nullptr ? 0 : depthFlag ? 2 : 1);
    bool registered = viewport.BitmapAdd(colorBitmap.Get()) != 0;
    // On refusal, the image is made again with its own depth off and added a second time after the
    // address is set.
    if (!registered)
        colorBitmap->InitRenderImage(width, height, 0, false, CPlugBitmap::Kind_Static);
    color->SetBitmap(colorBitmap.Get());
    color->SetTexAddress(ShadowAddressMode, ShadowAddressMode);
    if (!registered && viewport.BitmapAdd(colorBitmap.Get()) == 0)
        return 0;
    if (depth == nullptr)
        return 1;

    CMwNodRef<CPlugBitmap> depthBitmap = new CPlugBitmap;
    depthBitmap->InitDepthImage(width, height, depthFlag ? 2 : 1);
    depth->SetBitmap(depthBitmap.Get());
    depth->SetTexAddress(ShadowAddressMode, ShadowAddressMode);
    if (viewport.BitmapAdd(depthBitmap.Get()) == 0)
        return 0;
    // Each bitmap is linked to the other.
    colorBitmap->SetLinkedBitmap(depthBitmap.Get());
    depthBitmap->SetLinkedBitmap(colorBitmap.Get());
    return 1;
}

// Builds the level's texture-coordinate transform: light view, then the receiver projection, then
// the texel matrix. The product is stored transposed in the colour address. For levels above 0 it
// also turns and sets the drawing view.
void CVisionViewportDx8::SetupShadowDepthMatrix(Dx8ShadowGroupRecord& record, u32 index)
{
    if (index >= Dx8ShadowGroupRecord::LevelCount || !record.m_ColorTextures[index])
        return;
    CPlugBitmapAddress& address = *record.m_ColorTextures[index];
    const CPlugBitmap* colorBitmap = address.GetBitmap();
    if (colorBitmap == nullptr)
        return;
    // The texture's size as the device made it, else the image's.
    u32 a = colorBitmap->m_ImageWidth;
    u32 b = colorBitmap->m_ImageHeight;
    if (const CDx8TextureKeeper* texture = DeviceTexture(colorBitmap))
    {
        a = texture->m_Width;
        b = texture->m_Height;
    }
    if (a == 0 || b == 0)
        return;
    // The depth bits default to 1 when there is no depth texture or its layout holds 0 bits.
    u32 c = 1;
    if (const CDx8TextureKeeper* depth = DeviceTexture(AddressBitmap(record.m_DepthTextures[index])))
        c = DepthBits(*depth) != 0 ? DepthBits(*depth) : 1;
    // d is 2^c − 1; for example, 24 bits gives 16777215 and 1 bit gives 1.
    const f32 d = static_cast<f32>(std::ldexp(1.0, static_cast<s32>(c)) - 1.0);
    const f32 fa = static_cast<f32>(a);
    const f32 fb = static_cast<f32>(b);

    // Light space to texels: x and y to 0..1 (flipped, half a texel in from
    // each border), depth to the depth texture's units less the bias.
    GmMat4 texel = GmMat4Identity;
    // For fa = 512, the row reads −0.498046875·x + 0.5009765625, so x = −1 maps to 511.5/512 and x
    // = 1 maps to 1.5/512.
    texel.SetRow(0, {-0.5f * (fa - 2.f) / fa, 0.f, 0.f, 0.5f + 0.5f / fa});
    texel.SetRow(1, {0.f, -0.5f * (fb - 2.f) / fb, 0.f, 0.5f + 0.5f / fb});
    // For fa = fb = 512, a bias factor of 1 and d = 16777215, the offset is −16777215/512 ≈
    // −32767.998.
    texel.SetRow(2, {0.f, 0.f, d, -d * m_ShadowDepthBiasFactor * 2.f / (fa + fb)});
    texel.SetRow(3, {0.f, 0.f, 0.f, 1.f});
    GmMat4 projection;
    projection.SetProjection(record.m_ReceiverVolume, true);

    // Levels 1 and 2 turn the light's view about its axis by the group's
    // rotation (in eighths of a turn); that view is drawn with too.
    GmIso4 view = record.m_LightInverse;
    CExactArray<CHmsShadowGroup>& groups = GetShadowGroups();
    if (index != 0 && record.m_GroupId >= 0 && static_cast<u32>(record.m_GroupId) < groups.GetCount())
    {
        // m_LodRotations[index − 1] serves level index; a value of 2 gives π/2. A negative or
        // out-of-range group id skips the turn entirely.
        const f32 angle = groups[record.m_GroupId].m_LodRotations[index - 1] * std::numbers::pi_v<f32> / 4.f;
        GmMat3 turn;
        turn.SetIdentity();
        turn.RotateZ(angle);
        GmIso4 location = record.m_LightLocation;
        // The rotation becomes the product of the turn and the light's rotation, while the light's
        // position is kept.
        location.m_Rot.SetProduct(turn, record.m_LightLocation.m_Rot);
        view.SetInverse(location);
        // With a top view, that view takes the turned location and its own matrix is sent to the
        // device; without one, the inverse is sent transposed.
        if (CHmsView* top = GetTopView())
        {
            top->m_Location = location;
            top->m_InverseLocation = view;
            UpdateView(*top);
            if (m_Device)
                m_Device->SetTransform(RenderTransform_View, Dx8RenderMatrix(top->m_Matrix));
        }
        else if (m_Device)
        {
            GmMat4 matrix;
            matrix.SetIso4Transposed(view);
            m_Device->SetTransform(RenderTransform_View, Dx8RenderMatrix(matrix));
        }
    }
    GmMat4 viewMatrix;
    viewMatrix.SetIso4(view);
    GmMat4 combined;
    combined.SetProduct(viewMatrix, projection);
    // combined = view × projection, then × texel, in SetProduct's order.
    combined.SetProduct(combined, texel);
    address.EnableUVTransfo(true, false);
    address.GetTexCoordTransfoMat4()->SetTranspose(combined);
}
