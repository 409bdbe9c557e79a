// Loading a surface from memory: DXT blocks decoded on the CPU and converted
// into the surface's uncompressed format (docs/render-device.md, "Surface
// loading"), for devices that lack the block formats.
#pragma once

#include "platform/render/RenderRecords.h"
#include "platform/render/RenderResources.h"
#include "platform/render/RenderResult.h"

#include <cstddef>
#include <cstdint>

// The one filter the loader offers: texels copied as they are.
constexpr uint32_t RenderLoadFilter_None = 1;

// Fills the whole destination surface from source blocks of sourceFormat
// (DXT1..DXT5), sourcePitch bytes from one block row to the next, over the
// source rectangle (0, 0, width, height) of the destination's size. No
// palettes, destination rectangle null, filter RenderLoadFilter_None and
// colour key 0. Reads ((height + 3) / 4) block rows and no more; refuses
// (RenderErr_InvalidCall) a pitch smaller than a block row, another
// rectangle or filter, and destination formats it cannot write. The surface
// must not be locked; the loader locks it.
RenderResult LoadSurfaceFromMemory(CRenderSurface* destination, const SRenderPaletteEntry* destinationPalette,
                                   const SRenderRect* destinationRect, const void* source,
                                   uint32_t sourceFormat, uint32_t sourcePitch,
                                   const SRenderPaletteEntry* sourcePalette, const SRenderRect* sourceRect,
                                   uint32_t filter, uint32_t colorKey);
