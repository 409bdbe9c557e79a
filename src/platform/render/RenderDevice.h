// The render layer's Direct3D object and device: the calls the renderer
// makes, shaped by the Direct3D 8 programming model (adapter 0, the hardware
// device type), answered by a backend (the recording backend now).
//
// Results: RenderOk, success codes above 0, RenderErr_NotAvailable (the
// caller tries its next candidate), other failures below 0 (RenderResult.h).
// Objects come back through CRenderRef handles that own one reference.
#pragma once

#include "platform/WindowHandle.h"
#include "platform/render/RenderRecords.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResources.h"
#include "platform/render/RenderResult.h"

#include <cstdint>

class CRenderDevice;

// A recorded or captured set of states, applied in one call.
class CRenderStateBlock : public CRenderCounted
{
};

// The Direct3D object: what the adapter offers, and the device factory.
class CRenderSystem : public CRenderCounted
{
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual RenderResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                              SRenderAdapterIdentifier& id) = 0;
    // Capabilities of the hardware (RenderDevice_Hal) or reference (RenderDevice_Ref) device.
    virtual RenderResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SRenderCaps& caps) = 0;
    virtual RenderResult GetAdapterDisplayMode(uint32_t adapter, SRenderDisplayMode& mode) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual RenderResult EnumAdapterModes(uint32_t adapter, uint32_t index, SRenderDisplayMode& mode) = 0;
    // usage 0, RenderUsage_RenderTarget or RenderUsage_DepthStencil; resourceType a surface,
    // texture, cube texture or volume texture.
    virtual RenderResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                           uint32_t usage, uint32_t resourceType, uint32_t format) = 0;
    virtual RenderResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                         uint32_t backBufferFormat, uint32_t windowed) = 0;
    virtual RenderResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                                uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;
    // multiSampleType 2..16.
    virtual RenderResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType,
                                                    uint32_t surfaceFormat, uint32_t windowed,
                                                    uint32_t multiSampleType) = 0;
    // behaviourFlags: RenderCreate_*; the present parameters may be adjusted
    // (a windowed back buffer of size 0 takes the window's size).
    virtual RenderResult CreateDevice(uint32_t adapter, uint32_t deviceType, PlatformWindowHandle focusWindow,
                                      uint32_t behaviourFlags, SRenderPresentParameters& params,
                                      CRenderRef<CRenderDevice>& device) = 0;

    // Video memory by capability mask (RenderVidMem_*): total and free bytes.
    virtual RenderResult GetAvailableVidMem(uint32_t mask, uint32_t& total, uint32_t& free) = 0;
    // The runtime's version: 0 (none), 0x800 or 0x801.
    virtual uint32_t GetRuntimeVersion() = 0;
};

class CRenderDevice : public CRenderCounted
{
public:
    // ---- Device life ----
    // RenderOk, RenderErr_DeviceLost while it cannot be reset, RenderErr_DeviceNotReset when it can.
    virtual RenderResult TestCooperativeLevel() = 0;
    virtual RenderResult Reset(SRenderPresentParameters& params) = 0;
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual RenderResult GetDeviceCaps(SRenderCaps& caps) = 0;
    virtual RenderResult GetDisplayMode(SRenderDisplayMode& mode) = 0;
    virtual RenderResult SetGammaRamp(uint32_t flags, const SRenderGammaRamp& ramp) = 0;
    virtual RenderResult GetGammaRamp(SRenderGammaRamp& ramp) = 0;

    // ---- Surfaces and targets ----
    virtual RenderResult GetRenderTarget(CRenderRef<CRenderSurface>& surface) = 0;
    // RenderErr_NotFound without a depth surface.
    virtual RenderResult GetDepthStencilSurface(CRenderRef<CRenderSurface>& surface) = 0;
    // A null target keeps the current one; a null depth surface drops it.
    virtual RenderResult SetRenderTarget(CRenderSurface* target, CRenderSurface* depthStencil) = 0;
    virtual RenderResult GetBackBuffer(uint32_t index, uint32_t type,
                                       CRenderRef<CRenderSurface>& surface) = 0;
    // Copies the last presented image into an A8R8G8B8 system-memory surface.
    virtual RenderResult GetFrontBuffer(CRenderSurface* destination) = 0;
    virtual RenderResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                   uint32_t multiSampleType,
                                                   CRenderRef<CRenderSurface>& surface) = 0;
    virtual RenderResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                            uint32_t multiSampleType, uint32_t lockable,
                                            CRenderRef<CRenderSurface>& surface) = 0;
    virtual RenderResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format,
                                            CRenderRef<CRenderSurface>& surface) = 0;
    // rects null or count 0: the whole source at the origin (points null) or at points[0].
    virtual RenderResult CopyRects(CRenderSurface* source, const SRenderRect* rects, uint32_t count,
                                   CRenderSurface* destination, const SRenderPoint* points) = 0;

    // ---- Textures and buffers ----
    virtual RenderResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool,
                                       CRenderRef<CRenderTexture>& texture) = 0;
    virtual RenderResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                           uint32_t pool, CRenderRef<CRenderCubeTexture>& texture) = 0;
    virtual RenderResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                            CRenderRef<CRenderVertexBuffer>& buffer) = 0;
    virtual RenderResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                           CRenderRef<CRenderIndexBuffer>& buffer) = 0;
    // Copies a system-memory texture's levels into a default-pool texture of the same format.
    virtual RenderResult UpdateTexture(CRenderBaseTexture* source, CRenderBaseTexture* destination) = 0;

    // ---- Shaders ----
    // declaration and function: token streams ended by 0xFFFFFFFF (declaration:
    // 0xFFFFFFFF alone ends it, function: the end token 0x0000FFFF); handle out.
    virtual RenderResult CreateVertexShader(const uint32_t* declaration, const uint32_t* function,
                                            uint32_t& handle, uint32_t usage) = 0;
    virtual RenderResult DeleteVertexShader(uint32_t handle) = 0;
    // A vertex-shader handle from CreateVertexShader, or a vertex format (RenderFvf_*).
    virtual RenderResult SetVertexShader(uint32_t handleOrFvf) = 0;
    virtual RenderResult SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;
    virtual RenderResult CreatePixelShader(const uint32_t* function, uint32_t& handle) = 0;
    virtual RenderResult DeletePixelShader(uint32_t handle) = 0;
    // 0: no pixel shader.
    virtual RenderResult SetPixelShader(uint32_t handle) = 0;
    virtual RenderResult SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;

    // ---- States ----
    virtual RenderResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual RenderResult GetRenderState(uint32_t state, uint32_t& value) = 0;
    virtual RenderResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual RenderResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) = 0;
    virtual RenderResult SetTexture(uint32_t stage, CRenderBaseTexture* texture) = 0;
    virtual RenderResult SetMaterial(const SRenderMaterial& material) = 0;
    virtual RenderResult SetTransform(uint32_t type, const SRenderMatrix& matrix) = 0;
    virtual RenderResult GetTransform(uint32_t type, SRenderMatrix& matrix) = 0;
    virtual RenderResult SetPaletteEntries(uint32_t slot, const SRenderPaletteEntry* entries) = 0;
    virtual RenderResult SetCurrentTexturePalette(uint32_t slot) = 0;
    virtual RenderResult SetViewport(const SRenderViewport& viewport) = 0;
    virtual RenderResult GetViewport(SRenderViewport& viewport) = 0;
    // Draws only the pixels of the viewport within the rectangle (viewport
    // pixels, right and bottom excluded); nullptr draws the whole viewport
    // again. Clears are not limited by it.
    virtual RenderResult SetScissorRect(const SRenderRect* rect) = 0;
    virtual RenderResult SetLight(uint32_t index, const SRenderLight& light) = 0;
    virtual RenderResult LightEnable(uint32_t index, uint32_t enable) = 0;
    virtual RenderResult SetClipPlane(uint32_t index, const float* plane) = 0;
    virtual RenderResult SetStreamSource(uint32_t stream, CRenderVertexBuffer* buffer, uint32_t stride) = 0;
    virtual RenderResult SetIndices(CRenderIndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
    // passes: the number of passes the current states need.
    virtual RenderResult ValidateDevice(uint32_t& passes) = 0;

    // ---- State blocks ----
    virtual RenderResult BeginStateBlock() = 0;
    virtual RenderResult EndStateBlock(CRenderRef<CRenderStateBlock>& block) = 0;
    virtual RenderResult CreateStateBlock(uint32_t type, CRenderRef<CRenderStateBlock>& block) = 0;
    virtual RenderResult CaptureStateBlock(CRenderStateBlock* block) = 0;
    virtual RenderResult ApplyStateBlock(CRenderStateBlock* block) = 0;

    // ---- Frames and drawing ----
    virtual RenderResult BeginScene() = 0;
    virtual RenderResult EndScene() = 0;
    // RenderErr_DeviceLost: the device is lost.
    virtual RenderResult Present(const SRenderRect* source, const SRenderRect* destination,
                                 PlatformWindowHandle window) = 0;
    // flags: RenderClear_*; rects null: the whole viewport.
    virtual RenderResult Clear(uint32_t count, const SRenderRect* rects, uint32_t flags, uint32_t color,
                               float z, uint32_t stencil) = 0;
    virtual RenderResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual RenderResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                              uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual RenderResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                         uint32_t stride) = 0;
    virtual RenderResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                uint32_t primitiveCount, const void* indices,
                                                uint32_t indexFormat, const void* vertices,
                                                uint32_t stride) = 0;
};
