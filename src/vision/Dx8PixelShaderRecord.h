// Dx8PixelShaderRecord: the device pixel shader of one pixel-shader file,
// made from the file's compiled function on first use (handle -1 until then)
// and made again after the file is recompiled.
#pragma once

#include "foundation/base/MwTypes.h"

#include <vector>

class CPlugFilePsh;
class CRenderDevice;

struct Dx8PixelShaderRecord
{
    s32 m_Handle = -1;
    CPlugFilePsh* m_File = nullptr;
    std::vector<u32> m_CompiledTokens; // the function the handle was made from

    Dx8PixelShaderRecord() = default;
    explicit Dx8PixelShaderRecord(CPlugFilePsh* file) : m_File(file) {}

    // Makes the device shader when there is none (again after a recompile);
    // the handle stays -1 when the file has no function or the device refuses it.
    void Update(CRenderDevice* device);
    // Update, then sets the shader (none while the handle is -1).
    void Apply(CRenderDevice* device);
    // Deletes the device shader; the handle becomes -1.
    void Release(CRenderDevice* device);
};
