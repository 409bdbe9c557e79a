// CFuncShaders: a list of shader functions that is itself a shader function.
// Least form: the list, the owner test over it and the adding of a function.
#pragma once

#include "plug/func/FuncShader.h"
#include "foundation/base/FastBuffer.h"

class CFuncShaders : public CFuncShader
{
    MW_DECLARE_CLASS(CFuncShaders, 0x05014000)
public:
    CFuncShaders();
    ~CFuncShaders() override;

    // 1 when every function of the list accepts the shader.
    u32 AcceptsShader(CMwNod* shader) override;
    // Adds the function with a reference when it is not in the list yet.
    void AddFuncShader(CFuncShader* func);

    u32 GetFuncShaderCount() const { return m_FuncShaders.GetCount(); }
    CFuncShader* GetFuncShader(u32 i) const { return m_FuncShaders[i].Get(); }

private:
    CFastBuffer<CMwNodRef<CFuncShader>> m_FuncShaders;
};
