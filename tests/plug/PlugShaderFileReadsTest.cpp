// The default shader-file table reads the vertex- and pixel-shader files.
#include "plug/shader/PlugShaderFiles.h"
#include "plug/text/PlugFilePsh.h"
#include "plug/text/PlugFileVsh.h"

#include <gtest/gtest.h>

TEST(PlugShaderFileReads, VertexShaderInputsTexCoordsAndConstants)
{
    CMwNodRef<CPlugFileVsh> vsh = new CPlugFileVsh;
    // Position is declared but is not among the reported inputs, while Diffuse and Tangent set
    // their flags. A TexCoord1 declaration on its own gives a texture-coordinate count of 2.
    vsh->SetText("vs.1.1\n// Decl(Position, v0)\n// Decl(Diffuse, v5)\n// Decl(Tangent, v11)\n"
                 "// Decl(TexCoord1, v8)\n// Load(Time, c0, c0)\n// LoadFx(Wave, c1.xz, 1.5, 2)\n"
                 "mov oPos, v0\n");
    ASSERT_EQ(vsh->Parse(), 1u);
    EXPECT_EQ(PlugVshTexCoordCount(vsh.Get()), 2u);
    EXPECT_EQ(PlugVshInputs(vsh.Get()), u32{PlugVshInput_Diffuse | PlugVshInput_Tangent});

    u32 count = 0;
    // PlugShaderConstants returns the parsed constants as an array whose count, and four values
    // per entry, match m_Constants one for one.
    const SPlugShaderConstant* constants = PlugShaderConstants(vsh.Get(), &count);
    ASSERT_EQ(count, vsh->m_Constants.GetCount());
    ASSERT_GT(count, 0u);
    for (u32 i = 0; i < count; ++i)
    {
        const GmVec4& v = vsh->m_Constants[i];
        EXPECT_EQ(constants[i].m_Values[0], v.x);
        EXPECT_EQ(constants[i].m_Values[1], v.y);
        EXPECT_EQ(constants[i].m_Values[2], v.z);
        EXPECT_EQ(constants[i].m_Values[3], v.w);
    }

    // A point-size input, and a file of the other kind, read as such.
    CMwNodRef<CPlugFileVsh> points = new CPlugFileVsh;
    points->SetText("vs.1.1\n// Decl(Position, v0)\n// Decl(PointSize, v4)\nmov oPos, v0\n");
    ASSERT_EQ(points->Parse(), 1u);
    EXPECT_EQ(PlugVshInputs(points.Get()), u32{PlugVshInput_PointSize});
    EXPECT_EQ(PlugVshTexCoordCount(points.Get()), 0u);
    // The pixel-shader queries on a vertex-shader file give version 0 and an empty stage name
    // instead of failing.
    EXPECT_EQ(PlugPshVersion(points.Get()), 0u);
    EXPECT_STREQ(PlugPshStageName(points.Get(), 0), "");
}

TEST(PlugShaderFileReads, PixelShaderVersionStagesAndCompileOnce)
{
    CMwNodRef<CPlugFilePsh> psh = new CPlugFilePsh;
    psh->SetText("ps.1.1\n// Decl(t1, LightMap)\ntex t1\nmov r0, t1\n");
    EXPECT_EQ(PlugVshInputs(psh.Get()), 0u); // not a vertex shader

    // Not compiled yet: the read compiles it (parses, without a renderer).
    PlugPshCompileIfNeeded(psh.Get());
    // The "ps.1.1" header reads as version 0x101, and "Decl(t1, LightMap)" names stage 1; stages 0
    // and 4 have no name and give an empty string.
    EXPECT_EQ(PlugPshVersion(psh.Get()), 0x101u);
    EXPECT_STREQ(PlugPshStageName(psh.Get(), 1), "LightMap");
    EXPECT_STREQ(PlugPshStageName(psh.Get(), 0), "");
    EXPECT_STREQ(PlugPshStageName(psh.Get(), 4), "");

    // A compiled file is left alone.
    psh->m_IsCompiled = 1;
    psh->SetText("ps.1.1\n// Decl(t0, Other)\n");
    // With m_IsCompiled set, the new text is not parsed, so stage 1 still reads LightMap from the
    // first compile.
    PlugPshCompileIfNeeded(psh.Get());
    EXPECT_STREQ(PlugPshStageName(psh.Get(), 1), "LightMap");
}
