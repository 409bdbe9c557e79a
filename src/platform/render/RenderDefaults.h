// The default state tables of a device: the value of each render state and
// texture-stage state when a device is made or reset (floats as their bits).
#pragma once

#include "platform/render/RenderTypes.h"

#include <array>
#include <cstdint>

// Render states 0..171. Two entries depend on the device and are set apart:
// RenderState_SoftwareVertexProcessing (0 here) and RenderState_PointSizeMax
// (1.0 here, the device's MaxPointSize once known). RenderState_ZEnable is 1.
extern const std::array<uint32_t, RenderStateCount> RenderDefaultRenderStates;

// Stage states 0..28 of any stage: colour and alpha operations disabled,
// arguments texture and current, wrap addressing, point filters, no mip
// filter, anisotropy 1, argument 0 and result current, all else 0.
extern const std::array<uint32_t, RenderStageStateCount> RenderDefaultStageStates;

// A new device's stage state: the table above, with the coordinate index =
// the stage, and on stage 0 colour operation modulate and alpha operation
// select-argument-1.
uint32_t RenderInitialStageState(uint32_t stage, uint32_t type);
