// The steps of drawing a visual with a shader record that do not depend on
// the record's passes: the choice and enabling of the two nearest point
// lights, world or bone matrices, animated texture values, per-stage
// texture matrices and the second draw of double-sided lighting. Every
// render and stage state goes through the state cache.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmMat4.h"

class CPlugBitmapAddress;
class CVisionViewportDx8;
struct Dx8DrawContext;
struct Dx8VisualRecord;
struct GmIso4;
struct CHmsModelState;

// Point lights at this many radii or more are never chosen.
inline constexpr f32 Dx8LightChoiceLimit = 50.f;
// The device's world-matrix slots for indexed vertex blending.
inline constexpr u32 Dx8WorldMatrixSlots = 256;

// The context's model state, or the viewport's current one (none when both are missing).
const CHmsModelState* Dx8DrawModel(CVisionViewportDx8& viewport, const Dx8DrawContext& context);

// Chooses the two point lights nearest to the visual's centre (in light
// radii, below 50) unless the context keeps a valid choice (a static-lit
// shader with the viewport's lighting on keeps it, any other clears it
// first); with enable, the chosen lights are switched on and the others
// enabled before switched off, the viewport remembering them.
void Dx8ChooseLights(CVisionViewportDx8& viewport, Dx8DrawContext& context, bool keepChoice, bool enable);

// World or bone matrices of a fixed-function draw: software-skinned visuals
// the model matrix with blending off, hardware-skinned ones the bind then
// bone matrices of the current skeleton, others the model matrix only when
// it changed. Clears the context's model-matrix-changed flag when it sends it.
void Dx8SetWorldMatrices(CVisionViewportDx8& viewport, Dx8DrawContext& context);

// Sends the address's animated values for the stage; answers the scale of
// the stage's texture matrix (1 unless a value of kind 0 gives one).
f32 Dx8ApplyFxValues(CVisionViewportDx8& viewport, u32 stage, CPlugBitmapAddress& address);

// The texture matrix of the address's coordinate generation, in the
// device's row-vector form, for a camera placed at cameraToWorld; the
// viewport size (pixels) serves the screen mapping of projected render
// targets.
GmMat4 Dx8ComputeTextureMatrix(const CPlugBitmapAddress& address, const GmIso4& cameraToWorld, f32 scale,
                               f32 viewportWidth, f32 viewportHeight);
// Computes the stage's matrix with the current view and sends it.
void Dx8SetTextureMatrix(CVisionViewportDx8& viewport, u32 stage, const CPlugBitmapAddress& address,
                         f32 scale);

// The second draw of a double-sided lit visual: reversed culling, every
// directional light reversed and the chosen point lights mirrored through
// the visual's centre, then everything restored as it was.
void Dx8DrawDoubleSided(CVisionViewportDx8& viewport, Dx8DrawContext& context);
