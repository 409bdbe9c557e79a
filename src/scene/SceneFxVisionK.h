// CSceneFxVisionK: the vision screen effect. It greys the picture toward a
// tint, adds a glow that trails behind the bright parts of the image (a
// recursive feedback blur, FastBilinear, or a Gaussian blur accumulated over
// frames), and can grow branching lightning arcs from a visible object
// toward the other marked objects (items whose VisibleId has non-zero low
// three bits). It fades in over DurationStart ms once started and out over
// DurationEnd ms once stopped, then lets go of everything it built.
//
// While running it owns six render images, six shaders with five
// pixel-shader texts of its own, and the arc tree. Its passes go through the
// camera drawer; the glow pass before the last one reads the shared value
// CPlugFilePsh::s_Fx1Value, which Render sets to (GlowNewG, GlowNewG,
// GlowNewG, GlowRecur). The composite's constants c0-c2 are kept for the
// renderer (GetCompositeConstant).
//
// The fade times, the state seen at the previous render and the time of the
// last arc step are kept once for the class. Arcs draw their numbers from
// the process-wide generator (GetMwRandom), seeded with the arc seed at
// every step, so that the same seed grows the same arcs.
//
// Chunks ClassId to ClassId + 3, each the previous one's content and more:
// +0 DurationStart, DurationEnd, GrayFactor, GrayRGB, GlowRecur, GlowGain,
// GlowNewG, BlurMethod, BlurSize, BlurRatio, BlurAmp; +1 BASizeRatio; +2 the
// random seed, the arc blend factors, Arc0RGB to Arc3RGB and the arc
// settings; +3 GlowLerp. Only +3 is written. Values read get the same lower
// bounds and ranges as values set (no image size or step period divides by
// zero).
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmVec3.h"
#include "geometry/GmVec4.h"
#include "scene/SceneFx.h"

#include <vector>

class CPlugBitmap;
class CPlugShaderApply;
class CPlugTree;
class CPlugVisualLines;

class CSceneFxVisionK : public CSceneFx
{
    MW_DECLARE_CLASS(CSceneFxVisionK, 0x0A073000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneFx, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_DurationStart = ClassId,
        Member_DurationEnd,
        Member_GrayFactor,
        Member_GrayRGB,
        Member_GlowNewG,
        Member_GlowGain,
        Member_GlowRecur,
        Member_GlowLerp,
        Member_BASizeRatio,
        Member_BlurMethod,
        Member_BlurSize,
        Member_BlurRatio,
        Member_BlurAmp,
        Member_NewRandomSeed,
        Member_Arc0RGB,
        Member_Arc1RGB,
        Member_Arc2RGB,
        Member_Arc3RGB,
        Member_ArcMaxStartPts,
        Member_ArcStepFreq,
        Member_ArcStepSize,
        Member_ArcStepAngle,
        Member_ArcStepILoss,
        Member_ArcStepAttract,
        Member_ArcStepKill,
        Member_ArcDivideStep,
        Member_ArcDivideAngle,
        Member_ArcDivideILoss,
        Member_BranchArcBlendSrc,
        Member_BranchArcBlendDst,
    };
    enum EBlurMethod : u32
    {
        EBlurMethod_FastBilinear = 0,
        EBlurMethod_Gaussian = 1,
    };
    enum EState : u32
    {
        EState_Off = 0,
        EState_Started = 1,
        EState_FadingIn = 2,
        EState_On = 3,
        EState_FadingOut = 4,
    };
    static constexpr u32 ImageCount = 6;
    static constexpr u32 ShaderCount = 6;
    // The arcs stop dividing once their visual holds this many vertices.
    static constexpr u32 ArcVertexLimit = 0x4000;

    // The five pixel-shader texts (version "ps.1.1").
    static const char* const s_TextFourTapAverage; // A
    static const char* const s_TextGlowAccumulate; // B
    static const char* const s_TextGlowScale;      // C
    static const char* const s_TextArcMask;        // D
    static const char* const s_TextComposite;      // E

    CSceneFxVisionK();
    // ClearCameras (Teardown first), the arc sources freed, then the base.
    ~CSceneFxVisionK() override;

    bool IsRunning() const override { return m_State != EState_Off; }
    // Starting: hooks the cameras, makes the images, the shaders, the arc
    // sources and (with an origin of a 3D visual) the arc tree. Stopping:
    // the fade-out. False when already running (asked to start) or off
    // (asked to stop).
    bool SetRunning(bool on) override;
    // The passes of the blur method, the composite on the screen, then the
    // fade. Nothing while off.
    void Render(CHmsCameraDrawer* drawer) override;
    // Teardown, then the base's.
    void ClearCameras() override;
    // When running: the cameras unhooked; images, shaders and arc tree let
    // go; off.
    void Teardown();
    // One step of the arcs: division every ArcDivideStep steps (below
    // ArcVertexLimit vertices), else each arc advances (or vanishes below
    // ArcStepKill); then the tip flips and a new arc seed is drawn.
    void ArcStep();
    // The direction turned at random within the cone of the ratio (tan of
    // the angle), normalised.
    static GmVec3 RandomDeviate(const GmVec3& direction, f32 ratio);
    // Seed := a new random number.
    void NewRandomSeed();

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Arc0RGB..Arc3RGB whole or one component by index.
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    // The arc colours; the lower bounds of BASizeRatio, BlurSize and
    // BlurRatio and the range of ArcStepFreq; NewRandomSeed; the rest to the
    // base (StartStop).
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Settings ----
    void SetBASizeRatio(u32 ratio) { m_BitmapAccumSizeRatio = ratio < 1 ? 1 : ratio; }
    void SetBlurSize(u32 taps) { m_BlurSize = taps < 1 ? 1 : taps; }
    void SetBlurRatio(f32 ratio) { m_BlurRatio = ratio < 1.f || ratio != ratio ? 1.f : ratio; }
    // Kept within 1..100 steps a second (a value that is not a number: 25).
    void SetArcStepFreq(f32 frequency);
    const GmVec3& GetArcRGB(u32 index) const { return m_ArcRGB[index < 4 ? index : 3]; }
    void SetArcRGB(u32 index, const GmVec3& colour) { m_ArcRGB[index < 4 ? index : 3] = colour; }
    u32 GetRandomSeed() const { return m_RandomSeed; }
    void SetRandomSeed(u32 seed) { m_RandomSeed = seed; }

    // ---- Run-time state ----
    u32 GetState() const { return m_State; }
    f32 GetFade() const { return m_Fade; }
    // The composite's constant register c0, c1 or c2 as the last render set it.
    const GmVec4& GetCompositeConstant(u32 index) const { return m_Composite[index < 3 ? index : 2]; }
    CPlugBitmap* GetImage(u32 index) const;
    CPlugShaderApply* GetShader(u32 index) const;
    CPlugTree* GetArcTree() const { return m_ArcTree.Get(); }
    CPlugVisualLines* GetArcVisual() const { return m_ArcVisual; }
    u32 GetArcStepCount() const { return m_ArcStepCounter; }
    u32 GetArcSeed() const { return m_ArcSeed; }
    u32 GetArcTip() const { return m_ArcTip; }
    struct SArcSource
    {
        GmVec3 m_Position;
        GmVec3 m_Colour;
    };
    const std::vector<SArcSource>& GetArcSources() const { return m_ArcSources; }

    // The class-wide times (game ms) and the state seen at the previous
    // render; a test starts from a known point with ResetClassTimes.
    static u32 s_FadeInStart;
    static u32 s_FadeOutStart;
    static u32 s_PreviousState;
    static u32 s_LastArcStepTime;
    static void ResetClassTimes();

    // ---- Settings (reflected) ----
    u32 m_DurationStart = 3000;
    u32 m_DurationEnd = 3000;
    f32 m_GrayFactor = 1.f;
    GmVec3 m_GrayRGB{1.f, 1.f, 1.f};
    f32 m_GlowNewG = 1.f;
    f32 m_GlowGain = 1.f;
    f32 m_GlowRecur = 0.9f;
    f32 m_GlowLerp = 1.f;
    u32 m_BitmapAccumSizeRatio = 4;
    u32 m_BlurMethod = EBlurMethod_FastBilinear;
    u32 m_BlurSize = 3;
    f32 m_BlurRatio = 2.f;
    f32 m_BlurAmp = 1.f;
    u32 m_BranchArcMaxStartPts = 5;
    f32 m_BranchArcStepFreq = 25.f;
    f32 m_BranchArcStepSize = 0.1f;
    f32 m_BranchArcStepAngle = 30.f;
    f32 m_BranchArcStepILoss = 0.01f;
    f32 m_BranchArcStepAttract = 0.01f;
    f32 m_BranchArcStepKill = 0.1f;
    u32 m_BranchArcDivideSteps = 10;
    f32 m_BranchArcDivideAngle = 60.f;
    f32 m_BranchArcDivideILoss = 0.05f;
    u32 m_BranchArcBlendSrc = 1; // "1"
    u32 m_BranchArcBlendDst = 0; // "0"

private:
    void CreateImages();
    void CreateShaders();
    // The marked corpuses of the first enabled camera's zone, and the arcs
    // from the origin among them.
    void CreateArcs();
    void ResizeImages();
    void UpdateFade(u32 now);
    // The lower bounds and ranges of the settings read from a file.
    void ApplyBounds();

    GmVec3 m_ArcRGB[4];
    u32 m_RandomSeed = 0xFFFFFFFFu;

    u32 m_State = EState_Off;
    CMwNodRef<CPlugBitmap> m_Images[ImageCount];
    u32 m_Divisors[ImageCount] = {};
    CMwNodRef<CPlugShaderApply> m_Shaders[ShaderCount];
    CMwNodRef<CPlugTree> m_ArcTree;
    CPlugVisualLines* m_ArcVisual = nullptr; // the arc tree's
    f32 m_Fade = 0.f;
    u32 m_ArcStepCounter = 0;
    bool m_ClearArcImage = false;
    u32 m_ArcTip = 0;
    u32 m_ArcSeed = 0;
    std::vector<SArcSource> m_ArcSources;
    GmVec4 m_Composite[3] = {};
};
