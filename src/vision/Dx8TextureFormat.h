// Choosing the device format of a bitmap's texture from ordered candidate
// lists, and converting image pixels (bytes B, G, R, A) into the formats
// the candidates name.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/base/MwTypes.h"

class CPlugBitmap;
class CVisionViewportDx8;

// The first candidate, in candidate order, that the list holds; 0 (unknown) when none.
u32 Dx8FindSupportedFormat(const CExactArray<u32>& supported, u32 count, const u32* candidates);

// The colour depth (16 or 32) the bitmap's texture is chosen for.
u32 Dx8TextureColorDepth(const CVisionViewportDx8& viewport, CPlugBitmap& bitmap);

// The candidates of a map store for an image of bytesPerPixel bytes; null
// (count 0) for map stores without a list.
const u32* Dx8TextureCandidates(u32 mapStore, u32 bytesPerPixel, bool palettised, bool oneBitAlpha,
                                bool depth16, u32& count);

// The bitmap's texture format; cube is turned off when the device has no
// cube textures and the bitmap names a face to use instead. 0 when no
// candidate is supported.
u32 Dx8ChooseTextureFormat(const CVisionViewportDx8& viewport, CPlugBitmap& bitmap, bool& cube);

// Converts width pixels of sourceBytes bytes into a row of the destination
// format. palette: the image's 256 entries (B, G, R, A) for an index image
// expanded into a 32-bit format, else null. False when the pair has no
// conversion (nothing written).
bool Dx8ConvertRow(u32 destinationFormat, u8* destination, const u8* source, u32 width, u32 sourceBytes,
                   const u8* palette);
