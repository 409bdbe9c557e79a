// Dx8ShadowResources: what the shadow-receiver, projector and fog-plane
// passes draw with, kept by the viewport: the built-in state sets (plain
// with one to eight stages, smooth-plain, vertex-program, smooth,
// smooth-lod, overlay and fog-plane), the programs (the built-in vertex
// program and the two pixel programs, made from the texts below; the
// shadow-smooth and projector vertex programs of system files 30 and 31),
// the depth ramp and the fog ramp.
//
// Build makes only what is missing, so the viewport calls it after every
// device creation and restore. Release (deviceLostOnly) drops the built-in
// vertex program's device shader and the projector program; a full release
// also drops the shadow-smooth program, both pixel programs and the
// smooth-plain, vertex-program, smooth, smooth-lod and overlay sets, which
// the next Build makes again. The plain sets and the fog-plane set stay.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "plug/image/PlugBitmap.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8StateSet.h"

class CVisionViewportDx8;

struct Dx8ShadowResources
{
    static constexpr u32 MaxPlainSets = Dx8StateCache::StageCount;
    // The generated depth ramp: 512 x 1 texels.
    static constexpr u32 RampWidth = 512;
    static constexpr u32 FogRampWidth = 256;
    // The built-in system files of the shadow-smooth and projector programs.
    static constexpr u32 SystemFile_ShadowSmooth = 30;
    static constexpr u32 SystemFile_Projector = 31;
    static constexpr const char* RampFileName = "ShadowGrayShade.Texture.Knv";
    static constexpr const char* FogRampFileName = "FogScale1.Texture.Knv";

    // The texts of the built-in programs, byte for byte ("def" lines are
    // comments: the passes set c0 to c3 themselves).
    static const char* const VertexProgramText;
    static const char* const SmoothPixelText;
    static const char* const SmoothLodPixelText;

    // Makes what is missing for the viewport's device: the programs (vertex
    // programs only with vertex-shader emulation or hardware vertex
    // processing, pixel programs only with pixel shaders), then the sets not
    // yet closed.
    void Build(CVisionViewportDx8& viewport);
    void Release(CVisionViewportDx8& viewport, bool deviceLostOnly);

    // The depth ramp, loaded or generated on first use and kept.
    CPlugBitmap* GetRamp();
    // The fog ramp, loaded on first use (the generated default otherwise) and kept.
    CPlugBitmap* GetFogRamp();
    // A 512 x 1 ramp: grey (1 - cos(i / 511 x pi / 2)) x 255, alpha 255;
    // texel 0 white with alpha 0.
    static CPlugBitmap* MakeGeneratedRamp();
    // The default fog ramp: 256 x 1 white texels whose alpha rises from 0 to 255.
    static CPlugBitmap* MakeDefaultFogRamp();

    // The plain set whose last stage is lastStage (0 to MaxPlainSets - 1).
    CDx8StateSet& GetPlain(u32 lastStage) { return m_Plain[lastStage < MaxPlainSets ? lastStage : 0]; }

    CDx8StateSet m_Plain[MaxPlainSets];
    u32 m_PlainCount = 0;
    CDx8StateSet m_SmoothPlain;
    CDx8StateSet m_VertexProgramSet;
    CDx8StateSet m_Smooth;
    CDx8StateSet m_SmoothLod;
    CDx8StateSet m_Overlay;
    CDx8StateSet m_FogPlane;

    CMwNodRef<CPlugFileVsh> m_VertexProgram;
    CMwNodRef<CPlugFileVsh> m_ShadowSmoothProgram;
    CMwNodRef<CPlugFileVsh> m_ProjectorProgram;
    CMwNodRef<CPlugFilePsh> m_SmoothPixel;
    CMwNodRef<CPlugFilePsh> m_SmoothLodPixel;
    CMwNodRef<CPlugBitmap> m_Ramp;
    CMwNodRef<CPlugBitmap> m_FogRamp;

private:
    void RecordSets(CVisionViewportDx8& viewport);
};
