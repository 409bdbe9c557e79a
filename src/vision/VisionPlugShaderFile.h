// The vertex- and pixel-shader files of the resource classes seen through the
// compile interface, and the installation of the viewport's compile hooks in
// those classes. An adapter copies the file's token buffers in, the compile
// works on the copies, and what it left there is written back.
#pragma once

#include "vision/VisionShaderFile.h"

#include <vector>

class CPlugFilePsh;
class CPlugFileVsh;
class CVisionViewportDx8;

class CVisionVshFile final : public IVisionShaderFile
{
public:
    explicit CVisionVshFile(CPlugFileVsh& file);
    // Writes the token buffers back into the file.
    ~CVisionVshFile() override;

    const char* GetText() const override;
    u32 GetTextLength() const override;
    std::vector<u32>& GetTokens() override { return m_Tokens; }
    std::vector<u32>& GetConstantTokens() override { return m_ConstantTokens; }
    const SInput* GetInputs() const override { return m_Inputs; }

private:
    CPlugFileVsh& m_File;
    std::vector<u32> m_Tokens;
    std::vector<u32> m_ConstantTokens;
    SInput m_Inputs[InputCount];
};

class CVisionPshFile final : public IVisionShaderFile
{
public:
    explicit CVisionPshFile(CPlugFilePsh& file);
    ~CVisionPshFile() override;

    const char* GetText() const override;
    u32 GetTextLength() const override;
    std::vector<u32>& GetTokens() override { return m_Tokens; }
    // A pixel shader has no constant declaration nor vertex inputs.
    std::vector<u32>& GetConstantTokens() override { return m_ConstantTokens; }
    const SInput* GetInputs() const override { return nullptr; }
    CPlugFilePsh& GetFile() const { return m_File; }

private:
    CPlugFilePsh& m_File;
    std::vector<u32> m_Tokens;
    std::vector<u32> m_ConstantTokens;
};

// Points the compile hooks of both file classes and the pixel-shader file's
// after-compile hook at the viewport; ClearPlugShaderFileHooks drops them
// when they still point at it.
void InstallPlugShaderFileHooks(CVisionViewportDx8* viewport);
void ClearPlugShaderFileHooks(CVisionViewportDx8* viewport);
