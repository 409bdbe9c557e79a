// The renderer's render-state cache: every render-state, texture-stage-state
// and texture write of the viewport goes through it, to the one device it is
// bound to.
//
// This is its least form: the setters write straight to the bound device
// (nothing is bound: nothing is written) and keep each render state's last
// value and each stage's texture; the stage-state shadows, locks and state keys come on top of these same
// calls.
#pragma once

#include "foundation/base/MwTypes.h"

class CRenderBaseTexture;
class CRenderDevice;

namespace Dx8StateCache
{
// Binds the cache to a device (null: none). The caller keeps the device alive while bound.
void SetDevice(CRenderDevice* device);
CRenderDevice* GetDevice();

void SetRenderState(u32 state, u32 value);
// The last value written to a render state (0 before any write, and for
// states beyond the table).
u32 GetRenderState(u32 state);
// Forgets every kept value.
void ResetRenderStates();
inline constexpr u32 RenderStateCount = 256;
void SetStageState(u32 stage, u32 type, u32 value);
// The texture of a stage (null: none).
void SetStageTexture(CRenderBaseTexture* texture, u32 stage);
// The texture last set on a stage (null: none).
CRenderBaseTexture* GetStageTexture(u32 stage);
inline constexpr u32 StageCount = 8;
} // namespace Dx8StateCache
