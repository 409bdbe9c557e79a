// CPlugFileVsh: the source of one vertex shader (a ".vsh.txt" or ".vsh.cry"
// text). Comment directives say how the shader is fed:
//   // Decl(Normal, v3)                  vertex element -> input register
//   // Load(VisualToWorld, c4, c6)       engine value -> constant registers
//   // LoadFx(Wave, c8.xz, 1.5, 2)       named effect value -> components
// and give aliases that the body may use in place of register numbers
// (vNormal, cVisualToWorld2, cWave). Parse reads the directives, counts the
// instructions, replaces the aliases and hands the result to the renderer's
// compile hook, which assembles it.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmVec4.h"
#include "plug/text/PlugFileText.h"
#include "plug/text/PlugShaderText.h"

class CPlugFileVsh : public CPlugFileText
{
    MW_DECLARE_CLASS(CPlugFileVsh, 0x09042000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 DeclCount = 18;
    static constexpr u32 LoadNameCount = 30;
    static constexpr u32 OutputCount = 13;
    // Last constant register a Load or LoadFx may reach.
    static constexpr s32 LastConstantRegister = 95;

    enum : u32
    {
        Member_VersionId = ClassId,
        Member_Compile = ClassId + 1,
    };

    // Packed word of a LoadFx record.
    enum : u32
    {
        LoadFx_OffsetMask = 0xFF,
        LoadFx_CountShift = 8,
        LoadFx_ComponentShift = 11, // x, y, z, w: bits 11 to 14
        LoadFx_N = 0x8000,
    };

    struct SDecl
    {
        u32 m_Used;
        u32 m_Register;
    };
    struct SLoad
    {
        u32 m_LoadIndex;
        u32 m_FirstRegister;
    };
    using SHook = SPlugShaderCompileHook<CPlugFileVsh>;

    // The Decl names, by index into m_Decl.
    static const char* const s_DeclNames[DeclCount];
    // The Load names and the number of registers each fills.
    static const char* const s_LoadNames[LoadNameCount];
    static const u32 s_LoadRegisterCounts[LoadNameCount];
    // The output registers, by bit of m_OutputMask.
    static const char* const s_OutputNames[OutputCount];

    // The renderer's assembler; none until it installs one.
    static SHook s_CompileHook;
    // An effect value the renderer loads (game objects set it).
    static GmVec4 s_Fx1Param;

    CPlugFileVsh();
    ~CPlugFileVsh() override;

    // Compile runs Parse of the current text; other members go to CMwNod.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Reads the text, empties the Decl flags, the loads and the token
    // tables, parses it; 1 whatever the compile gave, 0 when not read.
    u32 ImportFromFile(const CFastString& path) override;
    const char* GetSaveExtension() const override;

    // 1 when the text compiled (or parsed without a hook), 0 otherwise (the
    // previous results stay). The name is only where the text came from.
    u32 Parse(const char* name = nullptr);
    // 1 + the highest TexCoord declared, 0 when none.
    u32 GetTexCoordCount() const;
    // 1 when the loads are exactly these, packed from c0; else a log line.
    u32 CheckLoads(u32 count, const u32* loadIndexes) const;

    // Index in the load table, -1 when the name is none of it.
    static s32 FindLoadName(const CFastString& name);

    u32 m_VersionId;
    CFastBuffer<u32> m_ConstantTokens;
    CFastBuffer<u32> m_ShaderTokens;
    SDecl m_Decl[DeclCount];
    CFastBuffer<SLoad> m_Loads;
    CFastBuffer<SPlugShaderLoadFx> m_LoadFxs;
    CFastBuffer<GmVec4> m_Constants;
    s32 m_LoadFxBase;
    u32 m_InstructionCount;
    u32 m_TexCoordCount;
    u32 m_OutputMask;
    u32 m_FogMode;
    u32 m_HasFogLoad;
    s32 m_FogRegister;
    u32 m_IsCompiled;
    void* m_DeviceData; // the renderer's
    CFastString m_ProcessedText;

private:
    // One line of the text into the temporary's tables; false for a syntax
    // error.
    bool ParseLine(const CFastString& line);
    bool ParseDecl(CPlugShaderArgs& args);
    bool ParseLoad(CPlugShaderArgs& args);
    bool ParseLoadFx(CPlugShaderArgs& args);
    void CountInstruction(const CFastString& line);
    // The text with the aliases replaced; false when a Load alias names a
    // register beyond its value.
    bool ReplaceAliases(CFastString& text) const;
    void CopyResultsFrom(const CPlugFileVsh& parsed);
};
