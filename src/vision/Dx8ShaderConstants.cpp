// Dx8ShaderConstants: the two constant buffers.
#include "vision/Dx8ShaderConstants.h"

namespace
{
Dx8ConstantBuffer s_DrawBuffer;
Dx8ConstantBuffer s_PassBuffer;
} // namespace

namespace Dx8ShaderConstants
{
Dx8ConstantBuffer& GetDrawBuffer()
{
    return s_DrawBuffer;
}

Dx8ConstantBuffer& GetPassBuffer()
{
    return s_PassBuffer;
}

void ResetDrawBuffer()
{
    s_DrawBuffer.SetCount(0);
}

void ResetPassBuffer()
{
    s_PassBuffer.SetCount(0);
}
} // namespace Dx8ShaderConstants
