// The OpenGL backend's device: the recording device's state keeping and
// checks, with resources mirrored in OpenGL objects and draws rasterised.
//
// Resources keep their bytes in CPU memory (what locks hand out); textures
// and render targets also live in OpenGL, uploaded when their bytes changed
// (a writing lock, a copy) and read back before a lock or copy when a draw
// changed them. The back buffer and its depth surface are renderbuffers of
// the device's own framebuffer object; Present resolves them into the front
// picture and blits that into the window. Draws of vertex formats go
// through the CPU vertex stage and the fixed-function fragment pipeline
// (texture-env combine); vertex and pixel shaders are translated to GLSL
// when created and drawn as programs, either side alone beside the
// fixed-function other side.
#pragma once

#include "platform/render/RecordingDevice.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

struct SGlDeviceObjects;

// One vertex input OpenGL reads from a buffer (OpenGL's numbers).
struct SGlAttribute
{
    uint32_t m_Location;
    int32_t m_Size;
    uint32_t m_Type;
    bool m_Normalized;
    uint32_t m_Offset;
};

class CGlDevice : public CRecordingDevice
{
public:
    // window: the SDL window pictures are presented into (null: the
    // context's own hidden window).
    CGlDevice(CRecordingSystem* system, uint32_t behaviourFlags, const SRenderPresentParameters& params,
              void* window);
    ~CGlDevice() override;

    RenderResult Reset(SRenderPresentParameters& params) override;
    RenderResult SetGammaRamp(uint32_t flags, const SRenderGammaRamp& ramp) override;
    RenderResult GetFrontBuffer(CRenderSurface* destination) override;
    RenderResult CopyRects(CRenderSurface* source, const SRenderRect* rects, uint32_t count,
                           CRenderSurface* destination, const SRenderPoint* points) override;
    RenderResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               uint32_t format, uint32_t pool, CRenderRef<CRenderTexture>& texture) override;
    RenderResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                   uint32_t pool, CRenderRef<CRenderCubeTexture>& texture) override;
    RenderResult UpdateTexture(CRenderBaseTexture* source, CRenderBaseTexture* destination) override;
    RenderResult CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t& handle,
                                    uint32_t usage) override;
    RenderResult DeleteVertexShader(uint32_t handle) override;
    RenderResult SetVertexShader(uint32_t handleOrFvf) override;
    RenderResult CreatePixelShader(const uint32_t* function, uint32_t& handle) override;
    RenderResult DeletePixelShader(uint32_t handle) override;
    RenderResult SetPaletteEntries(uint32_t slot, const SRenderPaletteEntry* entries) override;
    RenderResult SetCurrentTexturePalette(uint32_t slot) override;
    RenderResult ValidateDevice(uint32_t& passes) override;
    RenderResult TestCooperativeLevel() override;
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

    // Brings a surface's CPU bytes up to date with what draws made of it.
    void SyncToCpu(CRenderSurface& surface);

private:
    struct SDrawSource;
    // Checks what a draw needs of this backend; a report (once per cause) and
    // a failure otherwise.
    RenderResult CheckDrawable(const char* call);
    // A draw, in steps: what it needs (the shaders, the vertex layout and the
    // program), the CPU stage's vertices when no program reads them, the
    // texture stages, the target, the render states, the program's
    // constants, then the draw itself.
    struct SDrawPlan;
    RenderResult Render(const SDrawSource& source);
    RenderResult PlanDraw(const SDrawSource& source, SDrawPlan& plan);
    // The program a draw goes through (none: the CPU vertex stage and the
    // fixed combiners); a failure when a shader's program does not build.
    RenderResult ChooseProgram(SDrawPlan& plan);
    RenderResult GatherVertices(const SDrawSource& source, SDrawPlan& plan);
    // The texture stages the fixed combiners draw with (up to the first
    // disabled or unrendered one; a report for the latter).
    uint32_t CountActiveStages(bool pixelProgram);
    void BindStages(uint32_t activeStages, bool pixelProgram);
    // Binds a stage's texture (uploading what changed, setting its sampler)
    // or the white one; answers the target it is bound to.
    unsigned BindStageTexture(uint32_t stage, const SRenderPaletteEntry* palette);
    void BindTarget(SDrawPlan& plan);
    void ApplyDrawStates(SDrawPlan& plan);
    void UseDrawProgram(const SDrawPlan& plan);
    RenderResult DrawProgramVertices(const SDrawSource& source, const SDrawPlan& plan);
    // Gathers the vertex a draw's i-th index names; null (after a report)
    // when it lies beyond the data.
    const uint8_t* VertexAt(const SDrawSource& source, uint32_t i, uint32_t size);
    void ApplyPresentation();
    void ClaimState();
    // Binds the draw framebuffer with these attachments (attached again only when they changed).
    void BindDrawTarget(CRenderSurface& target, CRenderSurface* depth);
    void UseProgram(unsigned program);
    // Enables the generic vertex arrays of these locations (a bit each), disables the others.
    void EnableArrays(uint32_t locations);
    // Draws with the vertices (and indices) in buffer objects: the draw's
    // buffers, or the caller's memory copied into the device's own; every
    // vertex named is checked to lie inside the data first.
    RenderResult DrawFromBuffers(const SDrawSource& source, uint32_t vertexSize,
                                 const std::vector<SGlAttribute>& attributes);
    void ReportOnce(const std::string& line);

    std::unique_ptr<SGlDeviceObjects> m_Gl;
    std::set<std::string> m_Reported;
    uint64_t m_PaletteVersion = 1;
};
