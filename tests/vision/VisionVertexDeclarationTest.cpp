// Vertex declarations: the fixed-function declaration cache, program
// variants per layout and fog mode (declaration tokens, fog texts, the
// missing-element report and its rate, recompiles, failures) and the pixel-
// shader records.
#include "VisionVisualFixture.h"

#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "platform/render/ShaderAssembler.h"
#include "platform/render/ShaderTokens.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "vision/Dx8PixelShaderRecord.h"
#include "vision/Dx8StateCache.h"
#include "vision/Dx8VertexShaderVariants.h"

#include <string>

namespace
{
// One bit per vertex element of Dx8VisualRecord, so a vertex layout is an OR of these masks;
// DeclTex1 is the element right after TexCoord0. These masks are what BuildDeclaration, Apply and
// SetDeclarationShader take as the layout.
constexpr u32 DeclPosition = 1u << Dx8VisualRecord::Element_Position;
constexpr u32 DeclNormal = 1u << Dx8VisualRecord::Element_Normal;
constexpr u32 DeclDiffuse = 1u << Dx8VisualRecord::Element_Diffuse;
constexpr u32 DeclTex0 = 1u << Dx8VisualRecord::Element_TexCoord0;
constexpr u32 DeclTex1 = 1u << (Dx8VisualRecord::Element_TexCoord0 + 1);
constexpr u32 DeclTangent = 1u << Dx8VisualRecord::Element_Tangent;

// Assembles shader text into its token words. The blob size is in bytes, so dividing it by 4 gives
// the word count.
std::vector<u32> Assemble(const char* text)
{
    CRenderRef<CRenderBlob> tokens;
    EXPECT_TRUE(
        RenderSucceeded(AssembleShader(text, u32(std::string(text).size()), 0, nullptr, &tokens, nullptr)));
    const u32* words = static_cast<const u32*>(tokens->GetBufferPointer());
    return std::vector<u32>(words, words + tokens->GetBufferSize() / 4);
}

// The count is set first so that the buffer has room for the copy. Writing new tokens into a
// file's buffer is how these tests make a record or variant see a recompile.
void SetTokens(CFastBuffer<u32>& buffer, const std::vector<u32>& words)
{
    buffer.SetCount(u32(words.size()));
    std::copy(words.begin(), words.end(), buffer.GetData());
}

// A compiled program reading DeclPosition in v0 and TexCoord0 in v1, its fog
// computed from c4 into oFog.
CPlugFileVsh* PositionTexFile(const char* text = "vs.1.1\nmov oPos, v0\nmov oT0, v1\n")
{
    // The file comes back unreferenced, and each caller holds it in a CMwNodRef. Fog register 4 is
    // the c4 that the fog lines of FogLinesOfEachMode read.
    auto* file = new CPlugFileVsh;
    file->m_ProcessedText = text;
    file->m_Decl[Dx8VisualRecord::Element_Position] = {1, 0};
    file->m_Decl[Dx8VisualRecord::Element_TexCoord0] = {1, 1};
    file->m_FogMode = 2; // "Fog"
    file->m_FogRegister = 4;
    SetTokens(file->m_ShaderTokens, Assemble(text));
    return file;
}

class VisionVertexDeclaration : public VisionVisualFixture
{
protected:
    // Each test starts with an empty log collector, an empty declaration cache and the
    // missing-element flag cleared, so log texts and counts reflect only that test's calls. The
    // destructor empties the cache again so that entries made on this test's device do not reach
    // the next test.
    VisionVertexDeclaration()
    {
        GetLog().GetCollector().Reset();
        Dx8DeclarationCache::Clear();
        Dx8VertexShaderVariants::s_HasReportedMissing = false;
    }
    ~VisionVertexDeclaration() override { Dx8DeclarationCache::Clear(); }
};

// The layout has position, normal, diffuse and TexCoord0, but the program reads only position (v0)
// and TexCoord0 (v1).
TEST_F(VisionVertexDeclaration, ProgramInputsAreRegistersOthersSkippedByTheirSize)
{
    CMwNodRef<CPlugFileVsh> file = PositionTexFile();
    u32 missing = 0;
    const std::vector<u32> declaration = Dx8VertexShaderVariants::BuildDeclaration(
        *file, DeclPosition | DeclNormal | DeclDiffuse | DeclTex0, missing);
    EXPECT_EQ(missing, 0u);
    // Elements the program does not read become skip tokens sized in words: three for the normal
    // and one for the diffuse. The elements it does read are bound to their registers with their
    // types.
    const std::vector<u32> expected = {
        ShaderDecl_Stream,
        ShaderDecl_Register | ShaderDeclType_Float3 << 16 | 0,
        ShaderDecl_Register | ShaderDecl_Skip | 3u << 16,
        ShaderDecl_Register | ShaderDecl_Skip | 1u << 16,
        ShaderDecl_Register | ShaderDeclType_Float2 << 16 | 1,
        ShaderDecl_End,
    };
    EXPECT_EQ(declaration, expected);

    // The program's TexCoord0 is not in this layout, so its bit is returned in missing.
    Dx8VertexShaderVariants::BuildDeclaration(*file, DeclPosition | DeclNormal, missing);
    EXPECT_EQ(missing, DeclTex0);
}

// The output argument picks the fog destination: 0 writes oFog.x and 6 writes oT3, while 1 and 2
// give names marked with "?" that are not registers. The next tests rely on this.
TEST_F(VisionVertexDeclaration, FogLinesOfEachMode)
{
    struct SCase
    {
        u32 m_Mode, m_Output;
        const char* m_Text;
    };
    const SCase cases[] = {
        {0, 0, ""},
        {1, 0, "dp4\tr0,\t\tv0,\tc4\r\nexpp\tr0,\t\tr0\r\nmov\toFog.x,\t\tr0.z\r\n"},
        {2, 0,
         "dp4\tr0,\t\tv0,\tc4\r\nmul\tr0,\t\tr0,\t\tr0\r\nexpp\tr0,\t\t-r0\r\nmov\toFog.x,\t\tr0.z\r\n"},
        {3, 0, "dp4\toFog.x,\t\tv0,\tc4\r\n"},
        {3, 1, "dp4\t?Pos,\t\tv0,\tc4\r\n"},
        {1, 2, "dp4\tr0,\t\tv0,\tc4\r\nexpp\tr0,\t\tr0\r\nmov\t?Pts,\t\tr0.z\r\n"},
        {3, 6, "dp4\toT3,\t\tv0,\tc4\r\n"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(Dx8VertexShaderVariants::FogLines(c.m_Mode, 0, 4, c.m_Output).GetText(), c.m_Text)
            << c.m_Mode << " " << c.m_Output;
}

// Four fog modes with hardware processing plus one software variant make five entries. The
// repeated fog-2 Apply reuses entry 2, so nothing new is created and that entry's handle is the
// last one set.
TEST_F(VisionVertexDeclaration, VariantsAreMadeOncePerLayoutAndFogAndDroppedOnRecompile)
{
    CMwNodRef<CPlugFileVsh> file = PositionTexFile();
    V().VertexShaderAdd(file.Get());
    Dx8VertexShaderVariants* variants = V().FindVertexShaderVariants(file.Get());
    ASSERT_NE(variants, nullptr);
    CRenderDevice* device = V().GetDevice();

    for (u32 fog = 0; fog < 4; ++fog)
        EXPECT_TRUE(variants->Apply(device, DeclPosition | DeclTex0, fog, false)) << fog;
    EXPECT_TRUE(variants->Apply(device, DeclPosition | DeclTex0, 0, true));
    EXPECT_TRUE(variants->Apply(device, DeclPosition | DeclTex0, 2, false));
    ASSERT_EQ(variants->GetEntries().size(), 5u);
    EXPECT_EQ(Device().GetLog().Count("CreateVertexShader"), 5u);
    EXPECT_EQ(variants->GetEntries()[4].m_Mask,
              (DeclPosition | DeclTex0) | Dx8VertexShaderVariants::SoftwareBit);
    EXPECT_EQ(LastArgs("SetVertexShader"), (std::vector<uint64_t>{variants->GetEntries()[2].m_Handle}));

    // Recompiled: every variant is deleted, the next one made afresh.
    SetTokens(file->m_ShaderTokens, Assemble("vs.1.1\nmov oPos, v0\nmov oT0, v1\nmov oD0, v0\n"));
    EXPECT_TRUE(variants->Apply(device, DeclPosition | DeclTex0, 0, false));
    EXPECT_EQ(Device().GetLog().Count("DeleteVertexShader"), 5u);
    EXPECT_EQ(variants->GetEntries().size(), 1u);
    // Unregisters the file that VertexShaderAdd registered on the viewport.
    V().VertexShaderRemove(file.Get(), 0, 0);
}

// With this fog setting the fog line names "?Pos", which the assembler rejects. Apply then returns
// false, stores no entry, creates and sets nothing, and logs the assembler's error line.
TEST_F(VisionVertexDeclaration, FogOutputsThatCannotAssembleAreRefusedWithTheErrorLine)
{
    CMwNodRef<CPlugFileVsh> file = PositionTexFile();
    file->m_FogMode = 3; // "Pos": the fog line names "?Pos"
    Dx8VertexShaderVariants variants(file.Get());
    Device().ClearRecords();
    EXPECT_FALSE(variants.Apply(V().GetDevice(), DeclPosition | DeclTex0, 1, false));
    EXPECT_TRUE(variants.GetEntries().empty());
    EXPECT_EQ(Device().GetLog().Count("CreateVertexShader"), 0u);
    EXPECT_EQ(Device().GetLog().Count("SetVertexShader"), 0u);
    EXPECT_NE(::LogText().find("VertexShader : fog variant not assembled : (6): unknown register"),
              std::string::npos)
        << ::LogText();
}

// Uses the command buffer core's timer. A core is created only when none exists, and it is deleted
// only in that case.
TEST_F(VisionVertexDeclaration, MissingElementsAreReportedAtMostEvery500Ms)
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    const bool ownCore = core == nullptr;
    if (ownCore)
        core = CMwCmdBufferCore::CreateInstance();
    CMwNodRef<CPlugFileVsh> file = PositionTexFile();
    Dx8VertexShaderVariants variants(file.Get());
    const std::string report =
        "VertexShader : The following elements are needed in vertices\r\n\tTexCoord0\r\n";

    // The first missing-element report is written at 1000. At 1400, only 400 ms later, nothing is
    // written. At 1600, 600 ms after the first, the report is written again. No call makes a
    // variant.
    core->GetTimer().StepFixed(1000);
    EXPECT_FALSE(variants.Apply(V().GetDevice(), DeclPosition | DeclNormal, 0, false));
    EXPECT_EQ(::LogText(), report);
    core->GetTimer().StepFixed(400);
    EXPECT_FALSE(variants.Apply(V().GetDevice(), DeclPosition | DeclNormal, 0, false));
    EXPECT_EQ(::LogText(), report);
    core->GetTimer().StepFixed(200);
    EXPECT_FALSE(variants.Apply(V().GetDevice(), DeclPosition | DeclNormal, 0, false));
    EXPECT_EQ(::LogText(), report + report);
    EXPECT_TRUE(variants.GetEntries().empty());
    EXPECT_EQ(Device().GetLog().Count("CreateVertexShader"), 0u);
    if (ownCore)
        CMwCmdBufferCore::DeleteInstance();
}

// A mask without a tangent is set as a vertex format value. The same mask and flag a second time
// reuses its cache entry, while the flag set to true makes a second one, so two entries are
// created.
TEST_F(VisionVertexDeclaration, DeclarationShadersAreCachedPerMaskAndSetOnlyWithATangent)
{
    CRenderDevice* device = V().GetDevice();
    ASSERT_TRUE(Dx8DeclarationCache::SetDeclarationShader(
        device, DeclPosition | DeclNormal | DeclTex0 | DeclTex1, false));
    EXPECT_EQ(LastArgs("SetVertexShader"), (std::vector<uint64_t>{0x2 | 0x10 | 0x200}));
    ASSERT_TRUE(Dx8DeclarationCache::SetDeclarationShader(
        device, DeclPosition | DeclNormal | DeclTex0 | DeclTex1, false));
    ASSERT_TRUE(Dx8DeclarationCache::SetDeclarationShader(
        device, DeclPosition | DeclNormal | DeclTex0 | DeclTex1, true));
    EXPECT_EQ(Device().GetLog().Count("CreateVertexShader"), 2u);
    EXPECT_EQ(Dx8DeclarationCache::GetCount(), 2u);

    // With a tangent the declaration is set as a shader handle, told apart from a vertex format by
    // its low bit.
    ASSERT_TRUE(
        Dx8DeclarationCache::SetDeclarationShader(device, DeclPosition | DeclDiffuse | DeclTangent, false));
    const std::vector<uint64_t> set = LastArgs("SetVertexShader");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0] & 1, 1u);                                                // a handle, not a vertex format
    EXPECT_EQ(Dx8DeclarationCache::FvfOfMask(DeclPosition | DeclTex1), 0x2u); // sets counted from the first

    // Losing the device releases every cached declaration shader, because their handles belong to
    // the device.
    V().ReleaseVisualDeviceBuffers(); // device loss
    EXPECT_EQ(Dx8DeclarationCache::GetCount(), 0u);
}

// The record holds -1 until its first Apply creates the shader, and a second Apply creates
// nothing. New tokens make the next Apply delete the old handle and create another. Release
// returns the handle to -1.
TEST_F(VisionVertexDeclaration, PixelShaderRecordIsMadeOnUseAndAgainAfterARecompile)
{
    CMwNodRef<CPlugFilePsh> file = new CPlugFilePsh;
    SetTokens(file->m_ShaderTokens, Assemble("ps.1.1\ntex t0\nmov r0, t0\n"));
    V().PixelShaderAdd(file.Get());
    Dx8PixelShaderRecord* record = V().FindPixelShaderRecord(file.Get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Handle, -1);
    record->Apply(V().GetDevice());
    EXPECT_NE(record->m_Handle, -1);
    const s32 first = record->m_Handle;
    EXPECT_EQ(LastArgs("SetPixelShader"), (std::vector<uint64_t>{u64(first)}));
    record->Apply(V().GetDevice());
    EXPECT_EQ(Device().GetLog().Count("CreatePixelShader"), 1u);

    SetTokens(file->m_ShaderTokens, Assemble("ps.1.1\ntex t0\nmul r0, t0, v0\n"));
    record->Apply(V().GetDevice());
    EXPECT_EQ(LastArgs("DeletePixelShader"), (std::vector<uint64_t>{u64(first)}));
    EXPECT_EQ(Device().GetLog().Count("CreatePixelShader"), 2u);
    record->Release(V().GetDevice());
    EXPECT_EQ(record->m_Handle, -1);
    V().PixelShaderRemove(file.Get(), 0, 0);
}
} // namespace
