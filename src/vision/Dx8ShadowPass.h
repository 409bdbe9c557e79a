// Dx8ShadowPass: one receiver drawn once more with one caster's shadow: the
// mode of the current run (none, vertex program, fixed function), the
// re-apply flag, the previous pair's caster and depth flag, the next free
// stage, and whether smooth shadows work on this device (tried once a run,
// on the first fixed-function pass of a caster without depth levels; the
// answer holds across device restores).
//
// The temporary point light of the smooth passes goes on ShadowLightIndex:
// the zone's lights are numbered from 0 upwards, so the pass takes the
// highest index the device layer accepts.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"
#include "platform/render/RenderRecords.h"

class CVisionViewportDx8;
class Dx8ShadowGroupRecord;
struct CHmsModelState;
struct Dx8DrawContext;

namespace Dx8ShadowPass
{
inline constexpr u32 ShadowLightIndex = 4095;

enum EMode : u32
{
    Mode_None = 0,
    Mode_VertexProgram = 1,
    Mode_Fixed = 2,
};

struct SState
{
    u32 m_Mode = Mode_None;
    bool m_Reapply = true;
    // 0 or 1 once a pair was drawn; neither at start.
    u32 m_PreviousDepth = 2;
    const Dx8ShadowGroupRecord* m_PreviousCaster = nullptr;
    u32 m_NextStage = 0;
    bool m_SmoothWorks = false;
    bool m_SmoothToTry = true;
};
// The module's state (tests read and reset it).
SState& GetState();
void ResetState();

void Begin(bool vertexProgram, bool hasDepthTexture);
// The fixed-function pass; a caster with depth levels goes to DrawLod.
void DrawFixed(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster, const GmIso4& cameraToWorld,
               Dx8DrawContext& context);
void DrawLod(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster, const GmIso4& cameraToWorld,
             Dx8DrawContext& context);
// False (nothing drawn) when the program the caster needs is missing.
bool DrawVertexProgram(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster,
                       const GmMat4& visualToClip, const GmIso4& model, Dx8DrawContext& context);
void End();

// ---- The matrices, in column form (out = M p) ----
// Camera space to the caster's shadow texture: its own matrix when it has
// one, else the camera-to-world transform then the level's projection.
GmMat4 ShadowTextureMatrix(const Dx8ShadowGroupRecord& caster, const GmIso4& cameraToWorld, u32 level);
// Rows moved for a caster without a depth texture: the projective output
// into the third, the fourth the constant 1.
GmMat4 MoveProjectiveOutput(const GmMat4& matrix);
// The ramp row: u = (0.2 / largest extent) x (depth along the caster's axis
// - start) + 1 / ramp width, for points given in the frame placed by
// frameToWorld.
GmVec4 RampRow(const Dx8ShadowGroupRecord& caster, const GmIso4& frameToWorld);
// The three level factors of the caster's group (1/3 each outside the table).
void LevelFactors(CVisionViewportDx8& viewport, const Dx8ShadowGroupRecord& caster, f32 out[3]);

// ---- The pixels a receiver pass can change ----
// Outside its texture a caster's shadow leaves the receiver as it is (the
// clamped border is the clear white, multiplied in or dropped by the alpha
// test), so a pass needs only the pixels where the texture's square
// [0, 1] x [0, 1] meets the receiver.
enum class EShadowArea : u32
{
    Whole,   // draw over the whole viewport (the area is not known)
    Part,    // draw into the area only
    Nothing, // the shadow falls on no pixel of the viewport
};
// The area of the viewport where a parallel caster's shadow (zoneToTexture
// its texture projection: u and v in its first two rows) can fall on a
// receiver within its zone box, seen through zoneToClip. Whole when a
// corner of that volume lies behind the camera or the volume cannot be
// bounded, or when the area is the viewport itself.
EShadowArea ShadowArea(const GmMat4& zoneToTexture, const GmBox& receiverBox, const GmMat4& zoneToClip,
                       const SRenderViewport& viewport, SRenderViewport& area);
} // namespace Dx8ShadowPass
