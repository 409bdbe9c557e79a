// Names and pixel sizes of the Direct3D surface formats, as the renderer's
// log lines and video-memory accounting use them.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

// The format's name ("X8R8G8B8", "DXT1", "4CC[ABCD]", "Uknowned D3DFormat (0x...)").
void Dx8FormatName(CFastString& out, u32 format);
// Bytes of one pixel; 0 for compressed and unknown formats.
u32 Dx8FormatBytesPerPixel(u32 format);
