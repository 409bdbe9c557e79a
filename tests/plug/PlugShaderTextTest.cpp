/*
 * Checks how vertex and pixel shader text files read their directive comments (Decl, Load, LoadFx)
 * into tables, rewrite vertex shader aliases into register numbers, take the pixel shader version
 * and hand the result to an assembler hook. The hooks are static members: the PlugShaderHooks
 * fixture points all three at an SFakeAssembler in SetUp and empties them in TearDown, so plain
 * TEST cases run with no hook, where Parse succeeds without compiling. The fake counts calls,
 * keeps the text it was given and adds fixed tokens. This lets a test tell whether Parse reached
 * the assembler and what stayed in the tables after a directive or the assembly failed.
 */
#include "foundation/LogCapture.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"
#include "system/SystemTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A fake assembler: records what it was given, fills the token tables and
// answers the result set beforehand.
struct SFakeAssembler
{
    // Returned by both assembler hooks; set it to 0 to make assembly fail.
    u32 m_Result = 1;
    // Vertex and pixel calls are counted together.
    u32 m_Calls = 0;
    std::string m_Seen;
    u32 m_AfterCalls = 0;
    CPlugFilePsh* m_AfterFile = nullptr;

    static u32 Vsh(void* context, CPlugFileVsh* shader, s32* line, CFastString* error)
    {
        SFakeAssembler& self = *static_cast<SFakeAssembler*>(context);
        ++self.m_Calls;
        self.m_Seen = shader->m_ProcessedText.GetText();
        shader->m_ShaderTokens.Add(0xFFFE0101);
        shader->m_ConstantTokens.Add(0x51);
        *line = 3;
        error->Set("(3) : bad");
        return self.m_Result;
    }
    // Keeps the raw text and adds a single shader token; the line and error are left alone.
    static u32 Psh(void* context, CPlugFilePsh* shader, s32*, CFastString*)
    {
        SFakeAssembler& self = *static_cast<SFakeAssembler*>(context);
        ++self.m_Calls;
        self.m_Seen = shader->GetText().GetText();
        shader->m_ShaderTokens.Add(0xFFFF0104);
        return self.m_Result;
    }
    static void After(void* context, CPlugFilePsh* file)
    {
        SFakeAssembler& self = *static_cast<SFakeAssembler*>(context);
        ++self.m_AfterCalls;
        self.m_AfterFile = file;
    }
};

// Installs the fake hooks for one test and removes them after.
class PlugShaderHooks : public testing::Test
{
protected:
    void SetUp() override
    {
        // The hooks hold the address of m_Fake, which lives only as long as this test.
        CPlugFileVsh::s_CompileHook = {&m_Fake, &SFakeAssembler::Vsh};
        CPlugFilePsh::s_CompileHook = {&m_Fake, &SFakeAssembler::Psh};
        CPlugFilePsh::s_AfterCompileHook = {&m_Fake, &SFakeAssembler::After};
    }
    void TearDown() override
    {
        CPlugFileVsh::s_CompileHook = {};
        CPlugFilePsh::s_CompileHook = {};
        CPlugFilePsh::s_AfterCompileHook = {};
    }
    SFakeAssembler m_Fake;
};

class CVersionListener : public CMwNod
{
public:
    // Keeps every member id it is told of, in order, together with the last sender.
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void*) override
    {
        m_Heard.push_back(*memberId);
        m_Sender = sender;
    }
    std::vector<u32> m_Heard;
    CMwNod* m_Sender = nullptr;
};

// Mixes spacing and case, as in "//Decl( Normal , V3)", and puts Position2 and Normal2 on v15 and
// v14, so names ending in a digit must be matched whole. EyeInWorld at c9 leaves a gap after c7,
// and the LoadFx lines sit at c8 and c9, right after the last accepted Load.
const char* const s_VshText = "vs.1.1\r\n"
                              "// Decl(Position, v0)\r\n"
                              "//Decl( Normal , V3)\r\n"
                              "// Decl(TexCoord2, v7)\r\n"
                              "// Decl(Position2, v15)\r\n"
                              "// Decl(Normal2, v14)\r\n"
                              "// Load(VisualToWorld, c4, c6)\r\n"
                              "// Load(EyeInVisual, c7, c7)\r\n"
                              "// Load(EyeInWorld, c9, c9)\r\n"
                              "// LoadFx(Wave, c8.xz, 1.5, 2)\r\n"
                              "// LoadFx(Swell, c8.yn, -1)\r\n"
                              "// LoadFx(Gust, c9.w, 4)\r\n"
                              "\r\n"
                              "; body\r\n"
                              "def c20, 1, 0, 0, 0\r\n"
                              "  m4x4 oT0, v0, c0\r\n"
                              "mov oPos, r0\r\n"
                              "dp3 r0, vNormal, cVisualToWorld2\r\n"
                              "add r1, vPosition2, vNormal2\r\n"
                              "mad r2, vTexCoord2, cWave, cGust\r\n"
                              "mov r3, vPositionX\r\n"
                              "mul oD0, cEyeInVisual0, cSwell.x\r\n"
                              "nop";

// vNormal becomes v3 and cVisualToWorld2 becomes c6 (first register c4 plus 2). cWave and cSwell
// become c8, cGust becomes c9, and vPositionX stays as it is because a letter follows the name.
const char* const s_VshProcessed = "dp3 r0, v3, c6\r\n"
                                   "add r1, v15, v14\r\n"
                                   "mad r2, v7, c8, c9\r\n"
                                   "mov r3, vPositionX\r\n"
                                   "mul oD0, c7, c8.x\r\n";
} // namespace

TEST(PlugFileVsh, DirectivesAliasesAndCountsWithoutHook)
{
    CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
    vsh->SetText(s_VshText);
    ASSERT_EQ(vsh->Parse(), 1u);
    // Without a hook, Parse still answers 1, but nothing is compiled and both token tables stay
    // empty.
    EXPECT_EQ(vsh->m_IsCompiled, 0u);
    EXPECT_EQ(vsh->m_ShaderTokens.GetCount(), 0u);
    EXPECT_EQ(vsh->m_ConstantTokens.GetCount(), 0u);

    // Slot 3 holds Normal's V3 and slot 9 holds TexCoord2's v7.
    EXPECT_EQ(vsh->m_Decl[3].m_Used, 1u);
    EXPECT_EQ(vsh->m_Decl[3].m_Register, 3u);
    EXPECT_EQ(vsh->m_Decl[9].m_Register, 7u);
    EXPECT_EQ(vsh->m_Decl[1].m_Used, 0u);
    EXPECT_EQ(vsh->m_TexCoordCount, 3u); // TexCoord2 is the highest
    // The third Load does not follow c7: skipped.
    ASSERT_EQ(vsh->m_Loads.GetCount(), 2u);
    EXPECT_EQ(vsh->m_Loads[0].m_LoadIndex, 2u);
    EXPECT_EQ(vsh->m_Loads[0].m_FirstRegister, 4u);
    EXPECT_EQ(vsh->m_Loads[1].m_LoadIndex, 7u);
    EXPECT_EQ(vsh->m_Loads[1].m_FirstRegister, 7u);

    // LoadFx: offset, component count, components x..w from bit 11, n bit 15.
    EXPECT_EQ(vsh->m_LoadFxBase, 8);
    ASSERT_EQ(vsh->m_LoadFxs.GetCount(), 3u);
    EXPECT_STREQ(vsh->m_LoadFxs[0].m_Name.GetText(), "Wave");
    // Wave: offset 0, two components, x and z (1 + 4), giving 0x2A00. Swell with the n bit gives
    // 0x9100. Gust, one register further at c9, gives 0x4101.
    EXPECT_EQ(vsh->m_LoadFxs[0].m_Packed, 0u | (2u << 8) | (5u << 11));
    EXPECT_EQ(vsh->m_LoadFxs[1].m_Packed, 0u | (1u << 8) | (2u << 11) | 0x8000u);
    EXPECT_EQ(vsh->m_LoadFxs[2].m_Packed, 1u | (1u << 8) | (8u << 11));
    // Values land in the named components: Wave's 1.5 and 2 in x and z, Swell's -1 in y, and
    // Gust's 4 in w of the second register.
    ASSERT_EQ(vsh->m_Constants.GetCount(), 2u);
    const GmVec4& c0 = vsh->m_Constants[0];
    EXPECT_EQ(std::vector<f32>({c0.x, c0.y, c0.z, c0.w}), std::vector<f32>({1.5f, -1.0f, 2.0f, 1.0f}));
    const GmVec4& c1 = vsh->m_Constants[1];
    EXPECT_EQ(std::vector<f32>({c1.x, c1.y, c1.z, c1.w}), std::vector<f32>({0.0f, 0.0f, 0.0f, 4.0f}));

    // m4x4 counts 4; ";", "def" and "vs." lines and short lines count none.
    EXPECT_EQ(vsh->m_InstructionCount, 4u + 7u);
    EXPECT_EQ(vsh->m_OutputMask, (1u << 0) | (1u << 3) | (1u << 5));

    // Each alias only replaces itself: vPosition2 is v15, not "v02".
    const std::string processed = vsh->m_ProcessedText.GetText();
    EXPECT_NE(processed.find(s_VshProcessed), std::string::npos) << processed;
    EXPECT_EQ(vsh->m_FogMode, 2u);
    EXPECT_EQ(vsh->m_FogRegister, -1);
}

TEST(PlugFileVsh, DirectiveCases)
{
    const char* const head = "vs.1.1\n// Decl(Position, v0)\n";
    // Each case holds the text after the head, Parse's answer and, on success, how many Loads and
    // LoadFxs were kept. v16 passes and v17 fails. A bad name or register fails, while a Load of
    // the wrong size or not directly after the previous one is skipped. A LoadFx needs an earlier
    // Load, a component list and one number per component.
    const struct
    {
        std::string m_Text;
        u32 m_Result;
        u32 m_Loads;
        u32 m_LoadFxs;
    } cases[] = {
        {"vs.1.1\n// Decl(Normal, v3)\nmov oPos, v3\n", 0, 0, 0}, // no Position: never compiles
        {"// Decl(Normal, r3)\n", 0, 0, 0},
        {"// Decl(Normal, v17)\n", 0, 0, 0},
        {"// Decl(normal, v3)\n", 0, 0, 0},
        {"// Decl(Normal)\n", 0, 0, 0},
        {"// Decl(Normal, v16)\n// a comment\n", 1, 0, 0},
        {"// Load(VisualToWorld, c4, c5)\n", 1, 0, 0}, // wrong size: ignored
        {"// Load(VisualToWorld, c4, c6)\n// Load(EyeInVisual, c8, c8)\n", 1, 1, 0},
        {"// Load(Nothing, c0, c0)\n", 0, 0, 0},
        {"// Load(VisualToWorld, c4)\n", 0, 0, 0},
        {"// Load(VisualToWorld, r4, c6)\n", 0, 0, 0},
        {"// Load(KeyPositions, c70, c99)\n", 0, 0, 0},
        {"// Load(VisualToWorld, c93, c95)\n", 1, 1, 0},
        {"// Load(VisualToWorld, c4, c6)\nmov r0, cVisualToWorld3\n", 0, 1, 0},
        {"// Load(VisualToWorld, c4, c6)\nmov r0, VisualToWorld3\n", 1, 1, 0},
        {"// LoadFx(Wave, c0.x, 1)\n", 0, 0, 0}, // no Load before
        {"// Load(Time, c0, c0)\n// LoadFx(Wave, c1, 1)\n", 0, 1, 0},
        {"// Load(Time, c0, c0)\n// LoadFx(Wave, c1.n, 1)\n", 0, 1, 0},
        {"// Load(Time, c0, c0)\n// LoadFx(Wave, c1.xy, 1)\n", 0, 1, 0},
        {"// Load(Time, c0, c0)\n// LoadFx(Wave, c1.xy, 1, z)\n", 0, 1, 0},
        {"// Load(Time, c0, c0)\n// LoadFx(Wave, c2.x, 1)\n", 1, 1, 0},                     // out of place
        {"// Load(Time, c0, c0)\n// LoadFx(A, c1.x, 1)\n// LoadFx(B, c3.x, 1)\n", 1, 1, 1}, // gap: skipped
        {"// Load(Time, c0, c0)\n// LoadFx(A, c1.x, 1)\n// LoadFx(B, c1.y, 1)\n", 1, 1, 2}, // same register
        {"// Load(Time, c0, c0)\n// LoadFx(, c1.x, 1)\n// LoadFx(B, c1.y, 1)\n", 1, 1, 1},  // unnamed
        {"// Load(KeyPositions, c66, c95)\n// LoadFx(Wave, c96.x, 1)\n", 0, 1, 0},          // past c95
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
        // The head, which has the Position Decl, is put in front unless the case brings its own
        // vs. line.
        const std::string text = c.m_Text.rfind("vs.", 0) == 0 ? c.m_Text : head + c.m_Text;
        vsh->SetText(text.c_str());
        EXPECT_EQ(vsh->Parse(), c.m_Result) << c.m_Text;
        if (c.m_Result)
        {
            EXPECT_EQ(vsh->m_Loads.GetCount(), c.m_Loads) << c.m_Text;
            EXPECT_EQ(vsh->m_LoadFxs.GetCount(), c.m_LoadFxs) << c.m_Text;
        }
        else
            EXPECT_EQ(vsh->m_Loads.GetCount(), 0u) << c.m_Text; // nothing copied
    }

    CMwNodRef<CPlugFileVsh> empty = new CPlugFileVsh;
    EXPECT_EQ(empty->Parse(), 0u);
}

TEST(PlugFileVsh, LoadAliasesFogAndCheckLoads)
{
    CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
    // BonesToWorlds starts at c5, so "c[BonesToWorlds0 + a0.x]" becomes "c[5 + a0.x]", but "c[
    // BonesToWorlds1]", with a space after the bracket, stays. The bare name after ';' is kept as
    // written.
    vsh->SetText("vs.1.1\n// Decl(Position, v0)\n"
                 "// Load(VisualPrCamera, c0, c3)\n"
                 "// Load(VisualToFogTex1, c4, c4)\n"
                 "// Load(BonesToWorlds, c5, c64)\n"
                 "m4x4 oPos, v0, c[BonesToWorlds0 + a0.x]\n"
                 "dp4 oFog, v0, cVisualToFogTex10\n"
                 "m4x4 r0, v0, cVisualPrCamera0 ; cVisualPrCamera at the end stays\n"
                 "mov r1, c[ BonesToWorlds1]\n"
                 "// ");
    ASSERT_EQ(vsh->Parse(), 1u);
    const std::string processed = vsh->m_ProcessedText.GetText();
    EXPECT_NE(processed.find("m4x4 oPos, v0, c[5 + a0.x]\n"), std::string::npos) << processed;
    EXPECT_NE(processed.find("dp4 oFog, v0, c4\n"), std::string::npos) << processed;
    EXPECT_NE(processed.find("m4x4 r0, v0, c0 ; cVisualPrCamera at"), std::string::npos) << processed;
    EXPECT_NE(processed.find("c[ BonesToWorlds1]"), std::string::npos) << processed;
    EXPECT_EQ(vsh->m_OutputMask, (1u << 2) | (1u << 3));
    // A fog load sets the mode; a later load moves the fog register.
    EXPECT_EQ(vsh->m_HasFogLoad, 1u);
    EXPECT_EQ(vsh->m_FogMode, 6u);
    EXPECT_EQ(vsh->m_FogRegister, 5);

    // CheckLoads compares the count and each load's index, in order, with the list. Changing 25 to
    // 24, or passing only 2 entries, fails and writes the log line.
    const u32 expected[] = {0, 25, 5};
    EXPECT_EQ(vsh->CheckLoads(3, expected), 1u);
    const u32 wrong[] = {0, 24, 5};
    GetLog().GetCollector().Reset();
    EXPECT_EQ(vsh->CheckLoads(3, wrong), 0u);
    EXPECT_EQ(vsh->CheckLoads(2, expected), 0u);
    EXPECT_NE(LogText().find("Bad load desc. in .vsh file\r\n"), std::string::npos);

    // Loads that do not start at c0 fail the check; none against none passes.
    vsh->SetText("vs.1.1\n// Decl(Position, v0)\n// Load(Time, c2, c2)\n");
    ASSERT_EQ(vsh->Parse(), 1u);
    const u32 time[] = {16};
    EXPECT_EQ(vsh->CheckLoads(1, time), 0u);
    CMwNodRef<CPlugFileVsh> none = new CPlugFileVsh;
    EXPECT_EQ(none->CheckLoads(0, nullptr), 1u);
}

TEST_F(PlugShaderHooks, VshHookGetsTheProcessedTextAndFailureKeepsTheTables)
{
    CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
    vsh->SetText(s_VshText);
    ASSERT_EQ(vsh->Parse(), 1u);
    // The hook runs once and sees the aliases already replaced.
    EXPECT_EQ(m_Fake.m_Calls, 1u);
    EXPECT_NE(m_Fake.m_Seen.find(s_VshProcessed), std::string::npos);
    EXPECT_EQ(vsh->m_IsCompiled, 1u);
    ASSERT_EQ(vsh->m_ShaderTokens.GetCount(), 1u);
    EXPECT_EQ(vsh->m_ConstantTokens.GetCount(), 1u);

    // A failed assembly returns 0; the tables stay, the processed text not.
    m_Fake.m_Result = 0;
    vsh->SetText("vs.1.1\n// Decl(Position, v2)\nmov oPos, vPosition\n");
    EXPECT_EQ(vsh->Parse(), 0u);
    // Decl[0] keeps v0 from the earlier parse rather than the new v2, and the two earlier loads
    // stay too.
    EXPECT_EQ(vsh->m_Decl[0].m_Register, 0u);
    EXPECT_EQ(vsh->m_Loads.GetCount(), 2u);
    EXPECT_EQ(vsh->m_IsCompiled, 1u);
    EXPECT_NE(std::string(vsh->m_ProcessedText.GetText()).find("mov oPos, v2"), std::string::npos);

    // A directive error never reaches the hook.
    vsh->SetText("vs.1.1\n// Decl(Position, v0)\n// Decl(Normal, v99)\n");
    EXPECT_EQ(vsh->Parse(), 0u);
    EXPECT_EQ(m_Fake.m_Calls, 2u);

    // The Compile member runs Parse of the current text.
    m_Fake.m_Result = 1;
    vsh->SetText("vs.1.1\n// Decl(Position, v2)\n");
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugFileVsh::Member_Compile});
    // ParamSet on Member_Compile answers 0 here, yet the parse runs and copies its results:
    // register v2 and no loads.
    EXPECT_EQ(vsh->ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(m_Fake.m_Calls, 3u);
    EXPECT_EQ(vsh->m_Decl[0].m_Register, 2u);
    EXPECT_EQ(vsh->m_Loads.GetCount(), 0u);
}

TEST_F(PlugShaderHooks, VshImportEmptiesTheTablesFirst)
{
    CSystemTempFolder tmp;
    tmp.Write("Bad.vsh.txt", "vs.1.1\n// Decl(Normal, v3)\n");
    tmp.Write("Good.vsh.txt", "vs.1.1\n// Decl(Position, v1)\n// Load(Time, c0, c0)\n");
    CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
    ASSERT_EQ(vsh->ImportFromFile((tmp.Win() + "Good.vsh.txt").c_str()), 1u);
    ASSERT_EQ(vsh->m_Loads.GetCount(), 1u);
    // The text does not compile, yet the import succeeds and has emptied the
    // Decl flags, the loads and both token tables.
    EXPECT_EQ(vsh->ImportFromFile((tmp.Win() + "Bad.vsh.txt").c_str()), 1u);
    EXPECT_EQ(vsh->m_Decl[0].m_Used, 0u);
    EXPECT_EQ(vsh->m_Loads.GetCount(), 0u);
    EXPECT_EQ(vsh->m_ShaderTokens.GetCount(), 0u);
    EXPECT_EQ(vsh->m_ConstantTokens.GetCount(), 0u);
    // Only a file that cannot be read makes the import answer 0.
    EXPECT_EQ(vsh->ImportFromFile((tmp.Win() + "Missing.vsh.txt").c_str()), 0u);
    EXPECT_STREQ(vsh->GetSaveExtension(), "vsh.txt");
}

TEST(PlugFilePsh, DirectivesAndVersionWithoutHook)
{
    CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
    // A new pixel shader file starts at version 0x101.
    EXPECT_EQ(psh->m_VersionId, 0x101u);
    // Spaces before ps.1.4, the trailing space in "LightMap ", uppercase T3 and no space after //
    // are all accepted.
    psh->SetText("  ps.1.4\r\n"
                 "// Decl(t1, LightMap )\r\n"
                 "//Decl( T3,Base)\r\n"
                 "// Load(c0, LightAmbient)\r\n"
                 "// Load(c1, FogRGB)\r\n"
                 "// LoadFx(Tint, c2.rgb, 1, 0.5, 0)\r\n"
                 "// LoadFx(Fade, c2.A, 0.25)\r\n"
                 "// LoadFx(Glow, c3, 1, 2, 3, 4)\r\n"
                 "// LoadFx(Late, c5.rgb, 1, 1, 1)\r\n"
                 "tex t1\r\n");
    ASSERT_EQ(psh->Parse(), 1u);
    EXPECT_EQ(psh->m_VersionId, 0x104u);
    EXPECT_EQ(psh->m_IsCompiled, 0u);
    EXPECT_STREQ(psh->m_StageNames[1].GetText(), "LightMap");
    EXPECT_STREQ(psh->m_StageNames[3].GetText(), "Base");
    EXPECT_TRUE(psh->m_StageNames[0].IsEmpty());
    // Here a Load gives the register first and the name second; FogRGB on c1 has load index 4.
    ASSERT_EQ(psh->m_Loads.GetCount(), 2u);
    EXPECT_EQ(psh->m_Loads[1].m_LoadIndex, 4u);
    EXPECT_EQ(psh->m_Loads[1].m_Register, 1u);
    // Colour bit 8, alpha bit 9; c5 is out of place.
    ASSERT_EQ(psh->m_LoadFxs.GetCount(), 3u);
    // Tint on c2.rgb is offset 0 with the colour bit (0x100). Fade on alpha, written A, is 0x200.
    // Glow with no mask is offset 1 with both bits (0x301).
    EXPECT_EQ(psh->m_LoadFxs[0].m_Packed, 0x100u);
    EXPECT_EQ(psh->m_LoadFxs[1].m_Packed, 0x200u);
    EXPECT_EQ(psh->m_LoadFxs[2].m_Packed, 0x301u);
    // c2 gets Tint's 1, 0.5 and 0 in rgb and Fade's 0.25 in alpha; c3 takes all four of Glow's
    // values.
    ASSERT_EQ(psh->m_Constants.GetCount(), 2u);
    const GmVec4& c0 = psh->m_Constants[0];
    EXPECT_EQ(std::vector<f32>({c0.x, c0.y, c0.z, c0.w}), std::vector<f32>({1.0f, 0.5f, 0.0f, 0.25f}));
    const GmVec4& c1 = psh->m_Constants[1];
    EXPECT_EQ(std::vector<f32>({c1.x, c1.y, c1.z, c1.w}), std::vector<f32>({1.0f, 2.0f, 3.0f, 4.0f}));

    // 0 and 4 are the indices of LightAmbient and FogRGB, in that order.
    const u32 loads[] = {0, 4};
    EXPECT_EQ(psh->CheckLoads(2, loads), 1u);
    GetLog().GetCollector().Reset();
    EXPECT_EQ(psh->CheckLoads(1, loads), 0u);
    EXPECT_NE(LogText().find("Bad load desc. in .psh file\r\n"), std::string::npos);

    // Versions; a text without a "ps." line keeps the version.
    const struct
    {
        const char* m_Line;
        u32 m_Version;
    } versions[] = {
        {"ps.1.0", 0x101}, {"ps.1.1", 0x101}, {"ps.2.0", 0x200}, {"ps.1.3", 0x103}, {"tex t0", 0x103}};
    // ps.1.0 is raised to 0x101; other versions put major and minor into two bytes, so ps.2.0
    // gives 0x200.
    for (const auto& v : versions)
    {
        psh->SetText(v.m_Line);
        EXPECT_EQ(psh->Parse(), 1u) << v.m_Line;
        EXPECT_EQ(psh->m_VersionId, v.m_Version) << v.m_Line;
    }

    // Without a hook a text with directive errors returns 1 and copies what
    // it read.
    psh->SetText("ps.1.1\n// Decl(t4, LightMap)\n// Decl(t0, Diffuse)\n// Load(c0, LightAmbient)\n"
                 "// Load(c2, LightD1Rgb)\n// Load(c1, Nothing)\n");
    // t4 is past the four stages, c2 does not follow c0 and Nothing is no known load, so only t0
    // and the c0 load remain.
    EXPECT_EQ(psh->Parse(), 1u);
    EXPECT_STREQ(psh->m_StageNames[0].GetText(), "Diffuse");
    EXPECT_TRUE(psh->m_StageNames[1].IsEmpty());
    EXPECT_EQ(psh->m_Loads.GetCount(), 1u);
    CMwNodRef<CPlugFilePsh> empty = new CPlugFilePsh;
    EXPECT_EQ(empty->Parse(), 0u);
    EXPECT_EQ(empty->GetSecondaryMemberCount(), 1u);
    EXPECT_EQ(empty->GetSecondaryMemberId(0), CPlugFilePsh::Member_VersionId);
}

TEST_F(PlugShaderHooks, PshHookListenersAndErrors)
{
    CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
    CVersionListener listener;
    psh->ListenerAdd(&listener);
    psh->SetText("ps.1.4\n// Decl(t1, LightMap)\n// Load(c0, LightAmbient)\n");
    ASSERT_EQ(psh->Parse(), 1u);
    // Unlike the vertex hook, the pixel hook gets the text exactly as set.
    EXPECT_EQ(m_Fake.m_Seen, "ps.1.4\n// Decl(t1, LightMap)\n// Load(c0, LightAmbient)\n");
    EXPECT_EQ(psh->m_IsCompiled, 1u);
    EXPECT_EQ(psh->m_ShaderTokens.GetCount(), 1u);
    // A successful compile tells the listener once, with the file as sender, and then calls the
    // after-compile hook with the same file.
    EXPECT_EQ(listener.m_Heard, std::vector<u32>({0x09045000u}));
    EXPECT_EQ(listener.m_Sender, psh.Get());
    EXPECT_EQ(m_Fake.m_AfterCalls, 1u);
    EXPECT_EQ(m_Fake.m_AfterFile, psh.Get());

    // The hook accepts, but a directive failed: 0, nothing copied, nobody
    // told; the version line has already been taken.
    const struct
    {
        const char* m_Text;
    } errors[] = {
        {"ps.2.0\n// Decl(t4, LightMap)\n"},
        {"ps.2.0\n// Load(c0, LightAmbient)\n// Load(c2, LightD1Rgb)\n"},
        {"ps.2.0\n// Load(r0, LightAmbient)\n"},
        {"ps.2.0\n// LoadFx(Tint, c0.xyz, 1, 1, 1)\n"},
        {"ps.2.0\n// LoadFx(Tint, c0.rgb, 1, 1)\n"},
        {"ps.2.0\n// LoadFx(Tint, cX.rgb, 1, 1, 1)\n"},
        {"ps.2.0\n// Decl(t0)\n"},
        {"ps.x.0\n"},
    };
    // Each text breaks one rule: stage t4, a Load not following c0, an r register, xyz instead of
    // rgb, too few values, a register that is not a number, a Decl without a name, an unreadable
    // version.
    for (const auto& e : errors)
    {
        // Reset each round, so the final check shows that the unreadable last line left the
        // version alone.
        psh->m_VersionId = 0x104;
        psh->SetText(e.m_Text);
        EXPECT_EQ(psh->Parse(), 0u) << e.m_Text;
        // LightMap and the single load are still those of the first parse.
        EXPECT_STREQ(psh->m_StageNames[1].GetText(), "LightMap") << e.m_Text;
        EXPECT_EQ(psh->m_Loads.GetCount(), 1u) << e.m_Text;
    }
    EXPECT_EQ(psh->m_VersionId, 0x104u); // the last text's line was unreadable
    EXPECT_EQ(listener.m_Heard.size(), 1u);
    EXPECT_EQ(m_Fake.m_AfterCalls, 1u);

    // The hook fails: 0, the results stay.
    m_Fake.m_Result = 0;
    psh->SetText("ps.1.1\n// Decl(t2, Other)\n");
    EXPECT_EQ(psh->Parse(), 0u);
    // The version is taken even though the hook fails, while stage 2 stays empty.
    EXPECT_EQ(psh->m_VersionId, 0x101u);
    EXPECT_TRUE(psh->m_StageNames[2].IsEmpty());

    // Compile through the member; an import answers 1 whatever the compile.
    m_Fake.m_Result = 1;
    psh->SetText("ps.1.2\n// Decl(t2, Other)\n");
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugFilePsh::Member_Compile});
    // With the hook accepting, the member's parse copies stage 2 and tells the listener a second
    // time.
    EXPECT_EQ(psh->ParamSet(&path, nullptr), 0u);
    EXPECT_STREQ(psh->m_StageNames[2].GetText(), "Other");
    EXPECT_EQ(listener.m_Heard.size(), 2u);
    CSystemTempFolder tmp;
    tmp.Write("Bad.psh.txt", "ps.1.3\n// Decl(t9, X)\n");
    m_Fake.m_Result = 0;
    // The import answers 1 although the hook fails, and version 1.3 has still been taken.
    EXPECT_EQ(psh->ImportFromFile((tmp.Win() + "Bad.psh.txt").c_str()), 1u);
    EXPECT_EQ(psh->m_VersionId, 0x103u);
    EXPECT_EQ(psh->ImportFromFile((tmp.Win() + "None.psh.txt").c_str()), 0u);
    psh->ListenerRemove(&listener);
}

TEST_F(PlugShaderHooks, PshLoadFxOffsetStaysWithinItsByte)
{
    // 257 effect values in c0..c256: the last offset would not fit.
    std::string text = "ps.1.4\n";
    // No Load comes first, so offsets count from c0. The 257th value, at c256, needs offset 256,
    // which does not fit in the low byte of m_Packed.
    for (u32 r = 0; r <= 256; ++r)
        text += "// LoadFx(V" + std::to_string(r) + ", c" + std::to_string(r) + ".a, 1)\n";
    CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
    psh->SetText(text.c_str());
    EXPECT_EQ(psh->Parse(), 0u);
    // The hook still runs once, but the offset error makes Parse answer 0.
    EXPECT_EQ(m_Fake.m_Calls, 1u);
    // Without a hook, the same text answers 1 and keeps c0 to c255; the last entry packs offset
    // 255 with the alpha bit, giving 0x2FF.
    CPlugFilePsh::s_CompileHook = {};
    EXPECT_EQ(psh->Parse(), 1u);
    ASSERT_EQ(psh->m_LoadFxs.GetCount(), 256u);
    EXPECT_EQ(psh->m_LoadFxs[255].m_Packed, 0x2FFu);
    EXPECT_EQ(psh->m_Constants.GetCount(), 256u);
}

// A Load of the highest register number leaves no register after it: a
// LoadFx there is out of place (skipped), without counting past the number.
TEST(PlugFilePsh, LoadFxAfterTheHighestLoadRegisterIsSkipped)
{
    CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
    psh->SetText("ps.1.1\n// Load(c2147483647, FogRGB)\n// LoadFx(Tint, c0.a, 1)\n"
                 "// LoadFx(Fade, c2147483647.a, 1)\n");
    // The Load is kept with its register as written. Neither LoadFx is taken and no constant is
    // made.
    EXPECT_EQ(psh->Parse(), 1u);
    ASSERT_EQ(psh->m_Loads.GetCount(), 1u);
    EXPECT_EQ(psh->m_Loads[0].m_Register, 2147483647u);
    EXPECT_EQ(psh->m_LoadFxs.GetCount(), 0u);
    EXPECT_EQ(psh->m_Constants.GetCount(), 0u);
}
