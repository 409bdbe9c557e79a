// Fuzz target: outside text parsed as a shader text. The first byte chooses
// (bit 0) a pixel shader or a vertex shader and (bit 1) whether a fake
// assembler is installed, which (bit 2) accepts or refuses; the rest is the
// text. Whatever the text, every constant a vertex shader loads stays within
// c0..c95, every effect offset fits its byte, and a refused or failed
// compile leaves the previous results.
#include "foundation/nod/MwClassInfo.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"

#include <cstdint>
#include <string>

namespace
{
u32 g_Accept = 1;

u32 FakeVsh(void*, CPlugFileVsh* shader, s32*, CFastString*)
{
    shader->m_ShaderTokens.Add(shader->m_ProcessedText.GetLength());
    return g_Accept;
}

u32 FakePsh(void*, CPlugFilePsh* shader, s32*, CFastString*)
{
    shader->m_ShaderTokens.Add(shader->GetText().GetLength());
    return g_Accept;
}

void CheckVsh(const CPlugFileVsh& vsh)
{
    for (const CPlugFileVsh::SLoad& load : vsh.m_Loads)
        if (load.m_FirstRegister + CPlugFileVsh::s_LoadRegisterCounts[load.m_LoadIndex] > 96)
            __builtin_trap();
    if (vsh.m_LoadFxs.GetCount() && vsh.m_LoadFxBase + static_cast<s32>(vsh.m_Constants.GetCount()) > 96)
        __builtin_trap();
    for (const SPlugShaderLoadFx& fx : vsh.m_LoadFxs)
        if ((fx.m_Packed & 0xFF) >= vsh.m_Constants.GetCount())
            __builtin_trap();
    if (vsh.m_TexCoordCount > 8)
        __builtin_trap();
}

void CheckPsh(const CPlugFilePsh& psh)
{
    if (psh.m_Constants.GetCount() > 256)
        __builtin_trap();
    for (const SPlugShaderLoadFx& fx : psh.m_LoadFxs)
        if ((fx.m_Packed & 0xFF) >= psh.m_Constants.GetCount())
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    static const bool s_Init = (CMwClassInfo::InitAll(), true);
    (void)s_Init;
    const u8 mode = data[0];
    g_Accept = (mode & 4) ? 0 : 1;
    CPlugFileVsh::s_CompileHook = {nullptr, (mode & 2) ? &FakeVsh : nullptr};
    CPlugFilePsh::s_CompileHook = {nullptr, (mode & 2) ? &FakePsh : nullptr};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (mode & 1)
    {
        CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
        psh->SetText(text.c_str());
        const u32 ok = psh->Parse();
        if (ok && (mode & 6) == 6)
            __builtin_trap(); // a refused assembly never succeeds
        if (!ok && psh->m_ShaderTokens.GetCount())
            __builtin_trap();
        CheckPsh(*psh);
    }
    else
    {
        CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
        vsh->SetText(text.c_str());
        const u32 ok = vsh->Parse();
        if (ok && (mode & 6) == 6)
            __builtin_trap();
        if (ok && !vsh->m_Decl[0].m_Used)
            __builtin_trap(); // no compile without a Position
        if (!ok && vsh->m_Loads.GetCount())
            __builtin_trap();
        CheckVsh(*vsh);
    }
    CPlugFileVsh::s_CompileHook = {};
    CPlugFilePsh::s_CompileHook = {};
    return 0;
}
