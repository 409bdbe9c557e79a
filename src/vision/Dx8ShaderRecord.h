// CDx8ShaderRecord: the Direct3D record of a shader, made by the viewport's
// NewShaderRecord and built at once from the shader's settings, maps and
// passes into at most MaxPasses passes, each a closed state set plus the
// per-stage facts the draw code reads every frame. It is built again only
// when the shader reports a change; drawing never reads the shader's
// settings again.
#pragma once

#include "foundation/nod/MwNod.h"
#include "plug/image/PlugBitmapAddress.h"
#include "vision/Dx8ShaderPass.h"
#include "vision/VisionShaderRecord.h"

#include <memory>
#include <vector>

class CDx8StateSet;
class CPlugFileVsh;
class CPlugShader;
struct Dx8DrawContext;
class Dx8StageCursor;
class CVisionViewportDx8;
class IVisionShaderFile;

class CDx8ShaderRecord : public CVisionShaderRecord
{
public:
    // The record word keeps the pass count minus one in 3 bits.
    static constexpr u32 MaxPasses = 8;

    enum EKind : u32
    {
        Kind_Apply = 0,
        Kind_Material = 1,
        Kind_ParkSI = 2,
        Kind_ParkEnv = 3,
        Kind_Build = 4,
        Kind_Sprite = 5,
        Kind_SpritePath = 6,
        Kind_Count = 7,
    };
    enum : u32
    {
        Flag_Lit = 1u << 0,
        Flag_VertexShaderPass = 1u << 1,
        Flag_PixelShaderPasses = 1u << 2,
        Flag_TextureFactorColor = 1u << 3,
        Flag_CullPerDraw = 1u << 4,
        Flag_DoubleSidedLighting = 1u << 5,
    };
    // Class ids of the shader kinds, in kind order.
    static const u32 s_KindClassIds[Kind_Count];

    explicit CDx8ShaderRecord(CVisionViewportDx8* viewport);
    ~CDx8ShaderRecord() override;

    // Keeps the shader and builds the record (parameter: the visual).
    void Init(CMwNod* shader, void* parameter) override;
    // Marks the shader changed when one of the stages draws this bitmap.
    void OnBitmapChanged(CMwNod* shader, CPlugBitmap* bitmap) override;
    bool IsEqual(const CVisionShaderRecord& other) const override;

    // (Re)builds every pass.
    void Build(CPlugShader* shader, CMwNod* visual);
    // The device went (a reset or a loss): the passes, built for it, are
    // dropped and the record is no longer the one applied last; nothing is
    // drawn with it until RestoreDevice.
    void ReleaseDevice() override;
    // Builds the passes again from the owner shader for the device in use
    // (nothing for an owner that is not a shader).
    void RestoreDevice();
    // Applies pass 0 unless this record was the one applied last; when it
    // was not, a colour-only change of the shader is first patched into
    // pass 0 and the next Draw updates the dynamic textures of the stages.
    void ApplyFirstPass();

    // Draws the context's visual with every pass (the caller has applied
    // pass 0 with ApplyFirstPass).
    void Draw(Dx8DrawContext& context);
    // The same work one pass at a time: BeginPass sets the pass up, DrawPass
    // draws with it, EndPass restores what the pass changed.
    void BeginPass(u32 pass, Dx8DrawContext& context);
    void DrawPass(Dx8DrawContext& context);
    void EndPass();

    // Whether the record draws with the shader's pixel-shader passes.
    bool UsesPixelShaders() const { return (m_Flags & Flag_PixelShaderPasses) != 0; }
    // Whether one of the passes runs this pixel-shader file.
    bool UsesPixelShaderFile(const IVisionShaderFile* file) const;

    CVisionViewportDx8* GetViewportDx8() const { return m_ViewportDx8; }
    u32 GetKind() const { return m_Kind; }
    u32 GetFlags() const { return m_Flags; }
    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
    u32 GetPassCount() const { return static_cast<u32>(m_Passes.size()); }
    CDx8ShaderPass& GetPass(u32 index) const { return *m_Passes[index]; }
    const CPlugBitmapAddress* GetSpecularLightAddress() const { return m_SpecularLight.Get(); }
    // The bitmap address a stage resolves to (through the shader's maps when
    // it keeps a map index), or none.
    CPlugBitmapAddress* ResolveStage(const CPlugShader* shader, const SDx8ShaderStage& stage) const;

    // The shader drawn by the context (the record's own without one).
    CPlugShader* GetDrawnShader(const Dx8DrawContext& context) const;

    s32 m_CurrentPass = -1;
    f32 m_SavedMinZ = 0.f;
    f32 m_SavedMaxZ = 0.f;
    u32 m_SavedFogEnable = 0;
    u32 m_SavedFogVertexMode = 0;
    u32 m_SavedFogTableMode = 0;

private:
    friend class Dx8StageCursor;

    // The parts of drawing (Dx8ShaderRecordDraw.cpp).
    // Per frame: the dynamic bitmaps of the stages queued or rendered.
    void UpdateDynamicTextures(const CPlugShader& shader, const Dx8DrawContext& context) const;
    // A colour-only change of the shader written into pass 0.
    void PatchColors(CPlugShader& shader);
    // Culling, the front depth range of BiasZ 31 and the fog states saved.
    void SetUpDraw(const CPlugShader& shader);
    // The depth range and the fog modes back as they were.
    void RestoreDraw();
    // Animated values and texture matrices of the pass's stages.
    void SetStageValues(const CPlugShader& shader, u32 pass) const;
    // Prepares the context's visual for a draw with the program (none for fixed function).
    bool PrepareVisual(const CPlugShader& shader, Dx8DrawContext& context, CPlugFileVsh* program) const;
    void ChooseLights(const CPlugShader& shader, Dx8DrawContext& context) const;

    // The parts of Build (Dx8ShaderRecord.cpp).
    void AddWarnings(const CPlugShader& shader) const;
    void RegisterBitmaps(const CPlugShader& shader) const;
    void SetZBias(CDx8StateSet& set, u32 bias) const;
    void SetLighting(CDx8StateSet& set, const CPlugShader& shader, bool materialLit);
    void SetFixedLighting(CDx8StateSet& set, u32 emissiveSource);
    void BuildApply(Dx8StageCursor& cursor, CPlugShader& shader);
    void BuildMaterial(Dx8StageCursor& cursor, CPlugShader& shader);
    // BuildMaterial's light map stage, and the self-illumination added over
    // the stages or, with none, in a pass of its own.
    void AddMaterialLightMapStage(Dx8StageCursor& cursor, const CPlugBitmapAddress& lightMap,
                                  bool multiplyAdd);
    void AddMaterialSelfIllumStages(Dx8StageCursor& cursor, bool multiplyAdd);
    void BuildPark(Dx8StageCursor& cursor, CPlugShader& shader);
    void BuildPixelShaderPasses(Dx8StageCursor& cursor, CPlugShader& shader);
    void BuildCulling(const CPlugShader& shader);
    void BuildSolidWired(Dx8StageCursor& cursor, CPlugShader& shader);
    bool IsZBiasUsable() const;

    bool m_IsFramePending = false;
    bool m_IsDrawSetUp = false;
    bool m_IsDepthAtFront = false;
    CVisionViewportDx8* m_ViewportDx8;
    u32 m_Kind = Kind_Apply;
    u32 m_Flags = 0;
    CMwNodRef<CPlugBitmapAddress> m_SpecularLight;
    std::vector<std::unique_ptr<CDx8ShaderPass>> m_Passes;
};
