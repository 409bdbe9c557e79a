// Dx8CapsWarnings: what the last shader-record build found that the device
// cannot do. The operation text collects pixel-shader versions and texture
// operations; the state text vertex-shader emulation, Z bias, mip-map bias
// and destination-alpha blending. Every build empties both first.
#pragma once

#include "foundation/base/FastString.h"

struct Dx8CapsWarnings
{
    static CFastString s_OperationText;
    static CFastString s_StateText;

    static void Clear()
    {
        s_OperationText.Clear();
        s_StateText.Clear();
    }
};
