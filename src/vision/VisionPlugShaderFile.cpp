/*
 * Adapts the plug layer's vertex- and pixel-shader files to the viewport's shader-file interface
 * and sends their compile calls to one viewport. Each adapter copies the file's token buffers into
 * vectors when it is built and writes them back into the file in its destructor, so tokens the
 * viewport writes during a call reach the file once the adapter leaves scope. The hooks carry the
 * viewport as an untyped context, which the three forwarding functions cast back. Installing
 * points all three hooks at one viewport; clearing resets only the hooks that still point at the
 * given viewport.
 */
#include "vision/VisionPlugShaderFile.h"

#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/VisionViewportDx8.h"

// The constructor copies InputCount declarations from the file, so the file's table and the
// adapter's input array must have the same length.
static_assert(CPlugFileVsh::DeclCount == IVisionShaderFile::InputCount);

namespace
{
std::vector<u32> CopyOf(const CFastBuffer<u32>& buffer)
{
    return std::vector<u32>(buffer.begin(), buffer.end());
}

void WriteBack(const std::vector<u32>& tokens, CFastBuffer<u32>& buffer)
{
    // The buffer is emptied first, so it ends up holding exactly the adapter's tokens, in order,
    // with none of the old ones left over.
    buffer.Clear();
    for (u32 token : tokens)
        buffer.Add(token);
}

u32 CompileVsh(void* context, CPlugFileVsh* file, s32* errorLine, CFastString* errorText)
{
    // The adapter lives only for this call, so its destructor writes the compiled tokens back into
    // the file right after VertexShaderCompile returns.
    CVisionVshFile adapted(*file);
    return static_cast<CVisionViewportDx8*>(context)->VertexShaderCompile(&adapted, errorLine, errorText);
}

u32 CompilePsh(void* context, CPlugFilePsh* file, s32* errorLine, CFastString* errorText)
{
    CVisionPshFile adapted(*file);
    return static_cast<CVisionViewportDx8*>(context)->PixelShaderCompile(&adapted, errorLine, errorText);
}

void PshCompiled(void* context, CPlugFilePsh* file)
{
    // The adapter here is used only to hand the changed file to the viewport; its destructor still
    // writes the unchanged token copy back.
    CVisionPshFile adapted(*file);
    static_cast<CVisionViewportDx8*>(context)->OnPixelShaderFileChanged(&adapted);
}
} // namespace

CVisionVshFile::CVisionVshFile(CPlugFileVsh& file)
    : m_File(file), m_Tokens(CopyOf(file.m_ShaderTokens)), m_ConstantTokens(CopyOf(file.m_ConstantTokens))
{
    // Each input keeps whether its declaration is used and which register it takes.
    for (u32 i = 0; i < InputCount; ++i)
        m_Inputs[i] = {file.m_Decl[i].m_Used, file.m_Decl[i].m_Register};
}

CVisionVshFile::~CVisionVshFile()
{
    WriteBack(m_Tokens, m_File.m_ShaderTokens);
    WriteBack(m_ConstantTokens, m_File.m_ConstantTokens);
}

// The vertex shader is assembled from its text with the aliases replaced.
const char* CVisionVshFile::GetText() const
{
    return m_File.m_ProcessedText.GetText();
}

u32 CVisionVshFile::GetTextLength() const
{
    return m_File.m_ProcessedText.GetSize();
}

CVisionPshFile::CVisionPshFile(CPlugFilePsh& file) : m_File(file), m_Tokens(CopyOf(file.m_ShaderTokens)) {}

CVisionPshFile::~CVisionPshFile()
{
    WriteBack(m_Tokens, m_File.m_ShaderTokens);
}

const char* CVisionPshFile::GetText() const
{
    return m_File.GetText().GetText();
}

u32 CVisionPshFile::GetTextLength() const
{
    return m_File.GetText().GetSize();
}

void InstallPlugShaderFileHooks(CVisionViewportDx8* viewport)
{
    CPlugFileVsh::s_CompileHook = {viewport, &CompileVsh};
    CPlugFilePsh::s_CompileHook = {viewport, &CompilePsh};
    CPlugFilePsh::s_AfterCompileHook = {viewport, &PshCompiled};
}

void ClearPlugShaderFileHooks(CVisionViewportDx8* viewport)
{
    // Each hook is checked on its own, so clearing for one viewport leaves hooks that another
    // viewport installed in place.
    if (CPlugFileVsh::s_CompileHook.m_Context == viewport)
        CPlugFileVsh::s_CompileHook = {};
    if (CPlugFilePsh::s_CompileHook.m_Context == viewport)
        CPlugFilePsh::s_CompileHook = {};
    if (CPlugFilePsh::s_AfterCompileHook.m_Context == viewport)
        CPlugFilePsh::s_AfterCompileHook = {};
}
