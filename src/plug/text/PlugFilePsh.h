// CPlugFilePsh: the source of one pixel shader (a ".psh.txt" or ".psh.cry"
// text), assembled as written. Comment directives say how it is fed:
//   // Decl(t1, LightMap)                texture stage -> texture name
//   // Load(c0, LightAmbient)            engine value -> constant register
//   // LoadFx(Tint, c2.rgb, 1, 0.5, 0)   named effect value -> components
// and the "ps.1.4" line sets the file's version. Parse reads them and hands
// the text to the renderer's compile hook; the after-compile hook lets the
// renderer refresh the shaders using the file.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "geometry/GmVec4.h"
#include "plug/text/PlugFileText.h"
#include "plug/text/PlugShaderText.h"

class CPlugFilePsh : public CPlugFileText
{
    MW_DECLARE_CLASS(CPlugFilePsh, 0x09045000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 StageCount = 4;
    static constexpr u32 LoadNameCount = 7;

    enum : u32
    {
        Member_VersionId = ClassId,
        Member_Compile = ClassId + 1,
    };

    // Packed word of a LoadFx record.
    enum : u32
    {
        LoadFx_OffsetMask = 0xFF,
        LoadFx_Colour = 0x100,
        LoadFx_Alpha = 0x200,
    };

    struct SLoad
    {
        u32 m_LoadIndex;
        u32 m_Register;
    };
    using SHook = SPlugShaderCompileHook<CPlugFilePsh>;
    struct SAfterCompileHook
    {
        void* m_Context = nullptr;
        void (*m_Function)(void* context, CPlugFilePsh* file) = nullptr;
    };

    // The Load names (each fills one register).
    static const char* const s_LoadNames[LoadNameCount];

    // The renderer's assembler and its refresh after a compile; none until
    // it installs them.
    static SHook s_CompileHook;
    static SAfterCompileHook s_AfterCompileHook;
    // Effect values the renderer loads (game objects set them).
    static GmVec4 s_Fx1Value;
    static GmVec4 s_Fx2Value;

    CPlugFilePsh();
    ~CPlugFilePsh() override;

    // Compile runs Parse of the current text; other members go to CMwNod.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Reads the text and parses it; 1 whatever the compile gave, 0 when not
    // read.
    u32 ImportFromFile(const CFastString& path) override;
    // One secondary member: VersionId.
    u32 GetSecondaryMemberId(u32 index) const override;
    u32 GetSecondaryMemberCount() const override;
    const char* GetSaveExtension() const override;

    // 1 when compiled (or parsed without a hook, even with directive errors),
    // 0 otherwise (the previous results stay; the version line has already
    // set the version). The name is only where the text came from.
    u32 Parse(const char* name = nullptr);
    // 1 when the loads are exactly these, in c0, c1...; else a log line.
    u32 CheckLoads(u32 count, const u32* loadIndexes) const;

    u32 m_VersionId;
    CFastBuffer<u32> m_ShaderTokens;
    CFastString m_StageNames[StageCount];
    CFastBuffer<SLoad> m_Loads;
    CFastBuffer<SPlugShaderLoadFx> m_LoadFxs;
    CFastBuffer<GmVec4> m_Constants;
    u32 m_IsCompiled;
    void* m_DeviceData; // the renderer's

private:
    // One line of the text: directives into parsed's tables, the version
    // line into this file; false for a syntax error.
    bool ParseLine(const CFastString& line, CPlugFilePsh& parsed, s32& fxBase);
    bool ParseDecl(CPlugShaderArgs& args);
    bool ParseLoad(CPlugShaderArgs& args);
    bool ParseLoadFx(CPlugShaderArgs& args, s32& fxBase);
    bool ParseVersion(const CFastString& line);
    void CopyResultsFrom(const CPlugFilePsh& parsed);
};
