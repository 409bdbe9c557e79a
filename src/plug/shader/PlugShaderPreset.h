// Pieces shared by the preset material shaders (park environment, building,
// park self-illumination): the constant registers their fixed vertex-shader
// loads take, and the built-in bitmaps they show.
#pragma once

#include "foundation/base/MwTypes.h"

#include <initializer_list>

class CPlugBitmap;
class CPlugBitmapAddress;

// Built-in bitmaps of the presets (system file indexes).
enum : u32
{
    PlugSystemBitmap_MeshDefault = 3,
    PlugSystemBitmap_CubeNormals = 23,
    PlugSystemBitmap_RenderEnvCube = 28,
};

// The constant registers the named vertex-shader loads fill, summed; an
// unknown name counts nothing.
u32 PlugLoadRegisterCount(std::initializer_list<const char*> loads);

// The bitmap of a built-in file; null, with a log line, when the file does
// not load or holds something else.
CPlugBitmap* PlugLoadSystemBitmap(u32 index);

// The index of an address among a preset's addresses; -1 for null or none.
template <u32 N>
s32 PlugFindAddress(CPlugBitmapAddress* const (&addresses)[N], const CPlugBitmapAddress* address)
{
    for (u32 i = 0; i < N; ++i)
        if (address && addresses[i] == address)
            return static_cast<s32>(i);
    return -1;
}
