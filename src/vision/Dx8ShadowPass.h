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
#include "geometry/GmPlane.h"
#include "platform/render/RenderRecords.h"

#include <vector>

struct CPlugVertex;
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
// Whether a colour-only pass of that form is drawn with the depth ramp
// (every vertex-program pass; a fixed-function one once smooth shadows were
// found to work on the device).
bool DrawsWithRamp(bool vertexProgram);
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

// ---- Shadows out of sight ----
// Whether the box (a local box placed by location) lies wholly on the outer
// side of one of the planes (normals out).
bool BoxOutsidePlanes(const GmBox& box, const GmIso4& location, const GmPlane* planes, u32 count);
// The strength left to a shadow whose casters lie at that distance: 1 up to
// start, 0 from end on, linear between; 1 whatever the distance when end is
// not above 0.
f32 ShadowFade(f32 distance, f32 start, f32 end);

// ---- The rows of a grid receiver a pass draws ----
// A grid (columns vertices a row, rows of vertices one after the other) is
// drawn as one strip, its rows of cells joined by a degenerate pair: the
// cells between vertex rows k and k + 1 form cell row k. A pass limited to
// an area draws only the cell rows whose pixels can meet the area.
//
// The pixel rows (y down, from the top of a viewport of the height given)
// that each vertex row covers, seen through visualToClip: two values a row,
// its smallest and largest y; a row with a vertex at or behind the camera's
// plane covers every pixel row.
void GridRowSpans(const CPlugVertex* vertices, u32 columns, u32 rows, const GmMat4& visualToClip, f32 height,
                  std::vector<f32>& spans);
// The cell rows whose vertex rows' spans meet the pixel rows [top, bottom):
// the first and the count (0 when none does), every row between them taken.
void GridCellRowsIn(const std::vector<f32>& spans, f32 top, f32 bottom, u32& first, u32& count);
// The part of the grid's strip that draws cell rows [first, first + count):
// its first index (even, so the triangles keep their winding) and its
// number of triangles.
void GridStripPart(u32 columns, u32 first, u32 count, u32& start, u32& primitives);
} // namespace Dx8ShadowPass
