/*
 * Answers the shader code's queries about vertex- and pixel-shader files. Each function first
 * checks the file's class and answers with zero, null or nothing for any other class. Constant
 * tables are returned as the files' own vectors, reinterpreted in place.
 */
#include "plug/text/PlugShaderFileReads.h"

#include "plug/shader/PlugShaderFiles.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"

#include <type_traits>

namespace
{
// The constant records are the files' vectors, read in place.
static_assert(sizeof(GmVec4) == sizeof(SPlugShaderConstant) &&
              alignof(GmVec4) == alignof(SPlugShaderConstant));
// These checks make the reinterpret_cast in ConstantsOf valid; if the layouts differ, the build
// fails.
static_assert(std::is_standard_layout_v<GmVec4> && std::is_standard_layout_v<SPlugShaderConstant>);

// Positions of the inputs in the vertex shader's Decl table.
constexpr u32 DeclPointSize = 4;
constexpr u32 DeclDiffuse = 5;
constexpr u32 DeclTangent = 17;

template <class T>
const T* FileAs(const CPlugFile* file)
{
    return file && file->IsKindOf(T::ClassId) ? static_cast<const T*>(file) : nullptr;
}

const SPlugShaderConstant* ConstantsOf(const CFastBuffer<GmVec4>& constants, u32* count)
{
    *count = constants.GetCount();
    return reinterpret_cast<const SPlugShaderConstant*>(constants.GetData());
}
} // namespace

// 0 for a file that is not a vertex shader.
u32 PlugFileVshTexCoordCount(const CPlugFile* vsh)
{
    const CPlugFileVsh* file = FileAs<CPlugFileVsh>(vsh);
    return file ? file->GetTexCoordCount() : 0;
}

u32 PlugFileVshInputs(const CPlugFile* vsh)
{
    const CPlugFileVsh* file = FileAs<CPlugFileVsh>(vsh);
    if (!file)
        return 0;
    // Each declared input sets its bit; a shader declaring none of the three gives 0.
    u32 inputs = 0;
    if (file->m_Decl[DeclDiffuse].m_Used)
        inputs |= PlugVshInput_Diffuse;
    if (file->m_Decl[DeclTangent].m_Used)
        inputs |= PlugVshInput_Tangent;
    if (file->m_Decl[DeclPointSize].m_Used)
        inputs |= PlugVshInput_PointSize;
    return inputs;
}

const SPlugShaderConstant* PlugFileShaderConstants(const CPlugFile* file, u32* count)
{
    *count = 0;
    if (const CPlugFileVsh* vsh = FileAs<CPlugFileVsh>(file))
        return ConstantsOf(vsh->m_Constants, count);
    if (const CPlugFilePsh* psh = FileAs<CPlugFilePsh>(file))
        return ConstantsOf(psh->m_Constants, count);
    return nullptr;
}

u32 PlugFilePshVersion(const CPlugFile* psh)
{
    const CPlugFilePsh* file = FileAs<CPlugFilePsh>(psh);
    return file ? file->m_VersionId : 0;
}

void PlugFilePshCompileIfNeeded(CPlugFile* psh)
{
    // Parse runs only while the pixel shader is not compiled; other classes are left alone.
    if (FileAs<CPlugFilePsh>(psh) && !static_cast<CPlugFilePsh*>(psh)->m_IsCompiled)
        static_cast<CPlugFilePsh*>(psh)->Parse();
}

const char* PlugFilePshStageName(const CPlugFile* psh, u32 stage)
{
    const CPlugFilePsh* file = FileAs<CPlugFilePsh>(psh);
    // An out-of-range stage gets nullptr rather than a read past the table.
    return file && stage < CPlugFilePsh::StageCount ? file->m_StageNames[stage].GetText() : nullptr;
}
