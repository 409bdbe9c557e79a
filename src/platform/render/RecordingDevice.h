// The recording backend: a headless Direct3D object and device that keep
// their resources in CPU memory, record every call with its arguments and
// result, keep the whole device state, and answer from a capability profile
// (RenderProfile.h), injected failures included. Draws are recorded with the
// state they were made in, not rasterised; Clear fills the colour and depth
// memory of the target so that captures and depth reads see known bytes.
//
// The call log keeps at most CRenderCallLog::Limit calls and the draw list
// RecordingDrawLimit draws (later ones are dropped), so that a long headless
// run stays bounded; a count of the accepted draws is kept without limit.
#pragma once

#include "platform/render/RenderDevice.h"
#include "platform/render/RenderProfile.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

constexpr size_t RecordingDrawLimit = 4096;

class CRecordingDevice;

class CRecordingSystem : public CRenderSystem
{
public:
    explicit CRecordingSystem(const SRenderProfile& profile);

    uint32_t GetAdapterCount() override { return 1; }
    RenderResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                      SRenderAdapterIdentifier& id) override;
    RenderResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, SRenderCaps& caps) override;
    RenderResult GetAdapterDisplayMode(uint32_t adapter, SRenderDisplayMode& mode) override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    RenderResult EnumAdapterModes(uint32_t adapter, uint32_t index, SRenderDisplayMode& mode) override;
    RenderResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                   uint32_t usage, uint32_t resourceType, uint32_t format) override;
    RenderResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                 uint32_t backBufferFormat, uint32_t windowed) override;
    RenderResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                        uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
    RenderResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                            uint32_t windowed, uint32_t multiSampleType) override;
    RenderResult CreateDevice(uint32_t adapter, uint32_t deviceType, PlatformWindowHandle focusWindow,
                              uint32_t behaviourFlags, SRenderPresentParameters& params,
                              CRenderRef<CRenderDevice>& device) override;
    RenderResult GetAvailableVidMem(uint32_t mask, uint32_t& total, uint32_t& free) override;
    uint32_t GetRuntimeVersion() override { return m_Profile.m_RuntimeVersion; }

    // The profile answered; tests may change it (faults included) at any time.
    SRenderProfile m_Profile;
    CRenderCallLog m_Log;
    // The last device made (not held).
    CRecordingDevice* m_LastDevice = nullptr;

protected:
    friend class CRecordingDevice;
    // Makes the device CreateDevice answers once the parameters are checked;
    // null when the backend cannot make it (CreateDevice then fails).
    virtual CRecordingDevice* MakeDevice(uint32_t behaviourFlags, const SRenderPresentParameters& params);
    // Checks present parameters against the profile; fills a windowed size of 0.
    RenderResult CheckPresentParameters(SRenderPresentParameters& params);
    void Log(const char* name, std::initializer_list<uint64_t> args, RenderResult result);
};

// The device state a recording device keeps.
struct SRecordedState
{
    struct SStream
    {
        CRenderRef<CRenderVertexBuffer> m_Buffer;
        uint32_t m_Stride = 0;
    };

    std::array<uint32_t, RenderStateCount> m_RenderStates{};
    std::array<std::array<uint32_t, RenderStageStateCount>, RenderMaxStages> m_StageStates{};
    std::array<CRenderRef<CRenderBaseTexture>, RenderMaxStages> m_Textures;
    std::map<uint32_t, SRenderMatrix> m_Transforms;
    std::map<uint32_t, SRenderLight> m_Lights;
    std::map<uint32_t, bool> m_LightEnabled;
    SRenderMaterial m_Material{};
    SRenderViewport m_Viewport{};
    bool m_HasScissor = false;
    SRenderRect m_Scissor{};
    std::array<std::array<float, 4>, 6> m_ClipPlanes{};
    uint32_t m_VertexShader = 0;
    uint32_t m_PixelShader = 0;
    std::vector<std::array<float, 4>> m_VertexConstants;
    std::vector<std::array<float, 4>> m_PixelConstants;
    std::array<SStream, 16> m_Streams;
    CRenderRef<CRenderIndexBuffer> m_Indices;
    uint32_t m_BaseVertexIndex = 0;
    CRenderRef<CRenderSurface> m_RenderTarget;
    CRenderRef<CRenderSurface> m_DepthStencil;
    uint32_t m_CurrentPalette = 0xFFFF;
};

// One recorded draw: the call, its numbers and the state it was made in.
struct SRecordedDraw
{
    const char* m_Name;
    uint32_t m_PrimitiveType;
    uint32_t m_PrimitiveCount;
    uint32_t m_StartVertex; // or start index
    uint32_t m_VertexCount;
    uint32_t m_Stride; // DrawPrimitiveUP and DrawIndexedPrimitiveUP
    SRecordedState m_State;
};

class CRecordingDevice : public CRenderDevice
{
public:
    CRecordingDevice(CRecordingSystem* system, uint32_t behaviourFlags,
                     const SRenderPresentParameters& params);
    ~CRecordingDevice() override;

    RenderResult TestCooperativeLevel() override;
    // Refused (invalid call, with a report) while the caller holds default-pool
    // resources it made; the device's bindings and those of the recorded draws
    // are dropped first.
    RenderResult Reset(SRenderPresentParameters& params) override;
    uint32_t GetAvailableTextureMem() override;
    RenderResult GetDeviceCaps(SRenderCaps& caps) override;
    RenderResult GetDisplayMode(SRenderDisplayMode& mode) override;
    RenderResult SetGammaRamp(uint32_t flags, const SRenderGammaRamp& ramp) override;
    RenderResult GetGammaRamp(SRenderGammaRamp& ramp) override;

    RenderResult GetRenderTarget(CRenderRef<CRenderSurface>& surface) override;
    RenderResult GetDepthStencilSurface(CRenderRef<CRenderSurface>& surface) override;
    RenderResult SetRenderTarget(CRenderSurface* target, CRenderSurface* depthStencil) override;
    RenderResult GetBackBuffer(uint32_t index, uint32_t type, CRenderRef<CRenderSurface>& surface) override;
    RenderResult GetFrontBuffer(CRenderSurface* destination) override;
    RenderResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                           uint32_t multiSampleType,
                                           CRenderRef<CRenderSurface>& surface) override;
    RenderResult CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t multiSampleType, uint32_t lockable,
                                    CRenderRef<CRenderSurface>& surface) override;
    RenderResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format,
                                    CRenderRef<CRenderSurface>& surface) override;
    RenderResult CopyRects(CRenderSurface* source, const SRenderRect* rects, uint32_t count,
                           CRenderSurface* destination, const SRenderPoint* points) override;

    RenderResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               uint32_t format, uint32_t pool, CRenderRef<CRenderTexture>& texture) override;
    RenderResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                   uint32_t pool, CRenderRef<CRenderCubeTexture>& texture) override;
    RenderResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                    CRenderRef<CRenderVertexBuffer>& buffer) override;
    RenderResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                   CRenderRef<CRenderIndexBuffer>& buffer) override;
    RenderResult UpdateTexture(CRenderBaseTexture* source, CRenderBaseTexture* destination) override;

    RenderResult CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t& handle,
                                    uint32_t usage) override;
    RenderResult DeleteVertexShader(uint32_t handle) override;
    RenderResult SetVertexShader(uint32_t handleOrFvf) override;
    RenderResult SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
    RenderResult CreatePixelShader(const uint32_t* function, uint32_t& handle) override;
    RenderResult DeletePixelShader(uint32_t handle) override;
    RenderResult SetPixelShader(uint32_t handle) override;
    RenderResult SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) override;

    RenderResult SetRenderState(uint32_t state, uint32_t value) override;
    RenderResult GetRenderState(uint32_t state, uint32_t& value) override;
    RenderResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    RenderResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) override;
    RenderResult SetTexture(uint32_t stage, CRenderBaseTexture* texture) override;
    RenderResult SetMaterial(const SRenderMaterial& material) override;
    RenderResult SetTransform(uint32_t type, const SRenderMatrix& matrix) override;
    RenderResult GetTransform(uint32_t type, SRenderMatrix& matrix) override;
    RenderResult SetPaletteEntries(uint32_t slot, const SRenderPaletteEntry* entries) override;
    RenderResult SetCurrentTexturePalette(uint32_t slot) override;
    RenderResult SetViewport(const SRenderViewport& viewport) override;
    RenderResult GetViewport(SRenderViewport& viewport) override;
    RenderResult SetScissorRect(const SRenderRect* rect) override;
    RenderResult SetLight(uint32_t index, const SRenderLight& light) override;
    RenderResult LightEnable(uint32_t index, uint32_t enable) override;
    RenderResult SetClipPlane(uint32_t index, const float* plane) override;
    RenderResult SetStreamSource(uint32_t stream, CRenderVertexBuffer* buffer, uint32_t stride) override;
    RenderResult SetIndices(CRenderIndexBuffer* buffer, uint32_t baseVertexIndex) override;
    RenderResult ValidateDevice(uint32_t& passes) override;

    RenderResult BeginStateBlock() override;
    RenderResult EndStateBlock(CRenderRef<CRenderStateBlock>& block) override;
    RenderResult CreateStateBlock(uint32_t type, CRenderRef<CRenderStateBlock>& block) override;
    RenderResult CaptureStateBlock(CRenderStateBlock* block) override;
    RenderResult ApplyStateBlock(CRenderStateBlock* block) override;

    RenderResult BeginScene() override;
    RenderResult EndScene() override;
    RenderResult Present(const SRenderRect* source, const SRenderRect* destination,
                         PlatformWindowHandle window) override;
    RenderResult Clear(uint32_t count, const SRenderRect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) override;
    RenderResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    RenderResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t startIndex, uint32_t primitiveCount) override;
    RenderResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;
    RenderResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                        const void* vertices, uint32_t stride) override;

    // ---- For tests ----
    const CRenderCallLog& GetLog() const { return m_Shared->m_Log; }
    CRenderCallLog& GetLog() { return m_Shared->m_Log; }
    const SRecordedState& GetState() const { return m_State; }
    const std::vector<SRecordedDraw>& GetDraws() const { return m_Draws; }
    // Every draw the device accepted since it was made, kept or not.
    uint64_t GetDrawCount() const { return m_DrawCount; }
    // Off: draws are checked, counted and logged but not kept with their
    // state (a benchmark that times the callers, not the copies).
    void SetKeepsDraws(bool keep) { m_KeepsDraws = keep; }
    void ClearRecords()
    {
        m_Shared->m_Log.Clear();
        m_Draws.clear();
    }
    uint32_t GetBehaviourFlags() const { return m_BehaviourFlags; }
    const SRenderPresentParameters& GetPresentParameters() const { return m_Params; }
    bool IsLost() const { return m_IsLost; }
    bool IsInScene() const { return m_IsInScene; }
    uint32_t GetPresentCount() const { return m_PresentCount; }
    // No-overwrite buffer locks that reached bytes written since the buffer's
    // last discard in the same frame (a frame ends with Present).
    uint32_t GetOverwriteLocks() const { return m_Shared->m_OverwriteLocks; }
    const SRenderGammaRamp& GetGamma() const { return m_Gamma; }
    // The palette kept in a slot; null when never set.
    const std::array<SRenderPaletteEntry, 256>* GetPalette(uint32_t slot) const;
    // Bytes the device's default- and managed-pool resources hold.
    uint64_t GetVideoBytesUsed() const { return m_Shared->m_VideoBytesUsed; }

protected:
    SRenderFaults& Faults() { return m_System->m_Profile.m_Faults; }
    const SRenderProfile& Profile() const { return m_System->m_Profile; }
    void Log(const char* name, std::initializer_list<uint64_t> args, RenderResult result);
    SRenderDeviceShared& Shared() { return *m_Shared; }
    CRenderSurface* BackBuffer() const { return m_BackBuffers.front().Get(); }
    // Clear's argument checks against the current targets.
    bool IsClearValid(uint32_t count, const SRenderRect* rects, uint32_t flags) const;
    // Rectangle i of a clear (the whole viewport when there are none), cut to the viewport.
    SRenderRect ClearRect(uint32_t count, const SRenderRect* rects, uint32_t i) const;
    // False: draws are checked and logged but not kept (a backend that renders them).
    bool m_KeepsDraws = true;

private:
    struct SBlockEntry;
    class CBlock;

    // Makes the back buffer and the automatic depth surface; resets the state.
    void MakeSwapChain();
    void ResetState();
    // Drops the resources a state holds (textures, streams, indices, targets).
    static void ReleaseBindings(SRecordedState& state);
    // Leaves a resource's budget check: out of video memory when it does not fit.
    RenderResult CheckBudget(uint64_t bytes, uint32_t pool, const char* what);
    RenderResult CheckTextureSize(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, uint32_t supportPlain, uint32_t supportRt,
                                  uint32_t supportDs);
    void RecordDraw(const char* name, uint32_t type, uint32_t count, uint32_t start, uint32_t vertices,
                    uint32_t stride);
    // The setters' common part: recorded into a block while one is being
    // recorded, else applied. True when applied.
    bool Record(const SBlockEntry& entry);
    void ApplyEntry(const SBlockEntry& entry);
    SBlockEntry Capture(const SBlockEntry& entry) const;

    CRenderRef<CRecordingSystem> m_System;
    std::shared_ptr<SRenderDeviceShared> m_Shared;
    uint32_t m_BehaviourFlags;
    SRenderPresentParameters m_Params;
    SRecordedState m_State;
    std::vector<SRecordedDraw> m_Draws;
    uint64_t m_DrawCount = 0;
    std::vector<CRenderRef<CRenderSurface>> m_BackBuffers;
    CRenderRef<CRenderSurface> m_AutoDepth;
    std::vector<uint8_t> m_FrontImage; // A8R8G8B8, back-buffer size
    uint32_t m_FrontWidth = 0;
    uint32_t m_FrontHeight = 0;
    SRenderGammaRamp m_Gamma{};
    std::map<uint32_t, std::array<SRenderPaletteEntry, 256>> m_Palettes;
    std::map<uint32_t, std::vector<uint32_t>> m_VertexShaders; // handle -> declaration and function tokens
    std::map<uint32_t, std::vector<uint32_t>> m_PixelShaders;
    uint32_t m_NextShaderHandle = 0x10001;
    CBlock* m_RecordingBlock = nullptr;
    bool m_IsLost = false;
    bool m_IsInScene = false;
    uint32_t m_PresentCount = 0;
};
