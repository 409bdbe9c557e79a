/*
 * Sends shader-file queries through a replaceable table of function pointers whose default points
 * at the file-reading functions. SetPlugShaderFileAccess installs another table, and null restores
 * the default. Each wrapper returns 0, nullptr or "" when the file or the needed function is null.
 */
#include "plug/shader/PlugShaderFiles.h"

#include "plug/text/PlugShaderFileReads.h"

namespace
{
// The vertex- and pixel-shader file classes answer by default.
const SPlugShaderFileAccess s_DefaultAccess = {
    .m_GetVshTexCoordCount = &PlugFileVshTexCoordCount,
    .m_GetVshInputs = &PlugFileVshInputs,
    .m_GetConstants = &PlugFileShaderConstants,
    .m_GetPshVersion = &PlugFilePshVersion,
    .m_CompilePshIfNeeded = &PlugFilePshCompileIfNeeded,
    .m_GetPshStageName = &PlugFilePshStageName,
};
// The current table; SetPlugShaderFileAccess keeps it non-null.
const SPlugShaderFileAccess* s_Access = &s_DefaultAccess;
} // namespace

const SPlugShaderFileAccess& GetPlugShaderFileAccess()
{
    return *s_Access;
}

void SetPlugShaderFileAccess(const SPlugShaderFileAccess* access)
{
    s_Access = access ? access : &s_DefaultAccess;
}

u32 PlugVshTexCoordCount(const CPlugFile* vsh)
{
    return vsh && s_Access->m_GetVshTexCoordCount ? s_Access->m_GetVshTexCoordCount(vsh) : 0;
}

u32 PlugVshInputs(const CPlugFile* vsh)
{
    // Bits outside PlugVshInput_All are masked off.
    return vsh && s_Access->m_GetVshInputs ? s_Access->m_GetVshInputs(vsh) & PlugVshInput_All : 0;
}

const SPlugShaderConstant* PlugShaderConstants(const CPlugFile* file, u32* count)
{
    *count = 0;
    if (!file || !s_Access->m_GetConstants)
        return nullptr;
    const SPlugShaderConstant* records = s_Access->m_GetConstants(file, count);
    // A null result also forces count to 0, whatever the callback wrote.
    if (!records)
        *count = 0;
    return records;
}

u32 PlugPshVersion(const CPlugFile* psh)
{
    return psh && s_Access->m_GetPshVersion ? s_Access->m_GetPshVersion(psh) : 0;
}

void PlugPshCompileIfNeeded(CPlugFile* psh)
{
    if (psh && s_Access->m_CompilePshIfNeeded)
        s_Access->m_CompilePshIfNeeded(psh);
}

const char* PlugPshStageName(const CPlugFile* psh, u32 stage)
{
    const char* name = psh && s_Access->m_GetPshStageName ? s_Access->m_GetPshStageName(psh, stage) : nullptr;
    // Never returns null, which lets GetMapName dereference the name directly.
    return name ? name : "";
}
