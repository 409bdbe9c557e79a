#include "plug/func/FuncShaders.h"

MW_REGISTER_CLASS(CFuncShaders, CFuncShader)

CFuncShaders::CFuncShaders() = default;

CFuncShaders::~CFuncShaders() = default;

u32 CFuncShaders::AcceptsShader(CMwNod* shader)
{
    for (const CMwNodRef<CFuncShader>& func : m_FuncShaders)
        if (func && !func->AcceptsShader(shader))
            return 0;
    return 1;
}

void CFuncShaders::AddFuncShader(CFuncShader* func)
{
    if (!func)
        return;
    for (const CMwNodRef<CFuncShader>& held : m_FuncShaders)
        if (held.Get() == func)
            return;
    m_FuncShaders.Add(CMwNodRef<CFuncShader>(func));
}
