// The shaders and bitmaps a Direct3D viewport makes for itself.
#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileGen.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace
{
// The image of a built-in bitmap, cast to the generated-file type that the checks below read. The
// result is null for an empty slot.
const CPlugFileGen* ImageOf(const CVisionViewportDx8& viewport, u32 index)
{
    const CPlugBitmap* bitmap = viewport.m_BuiltinBitmaps[index].Get();
    return bitmap ? static_cast<const CPlugFileGen*>(bitmap->GetImage()) : nullptr;
}

TEST(VisionBuiltins, BitmapsSizesPixelsAndFlags)
{
    // A bare viewport, with no device or engine set up, already holds its built-in bitmaps and
    // shaders.
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    const CVisionViewportDx8& v = *viewport.Get();
    // No system engine here: bitmap 0, the flare texture file, cannot be had.
    for (u32 none : {0u, 3u, 4u})
        EXPECT_EQ(v.m_BuiltinBitmaps[none].Get(), nullptr) << none;

    // All four fixed-border flags together. Of the cases below, only bitmap 2 expects them.
    constexpr u32 FixedBorders = CPlugBitmap::Flag_FixBorderUPos | CPlugBitmap::Flag_FixBorderVPos |
                                 CPlugBitmap::Flag_FixBorderUNeg | CPlugBitmap::Flag_FixBorderVNeg;
    struct SCase
    {
        u32 m_Index, m_Width, m_Height, m_NbComp, m_DynamicKind;
        bool m_MipMapping;
        u32 m_ColorDepth;
        u32 m_Borders;
    };
    // The fields are index, width, height, components, dynamic kind, mip mapping, colour depth and
    // borders. Only bitmaps 6 and 7 are built without mips.
    const SCase cases[] = {{1, 128, 128, 4, 4, true, 0, 0},
                           {2, 256, 1, 4, 0, true, 2, FixedBorders},
                           {5, 64, 32, 4, 7, true, 0, 0},
                           {6, 2, 1, 1, 0, false, 1, 0},
                           {7, 2, 2, 4, 0, false, 1, 0}};
    for (const SCase& c : cases)
    {
        const CPlugFileGen* image = ImageOf(v, c.m_Index);
        ASSERT_NE(image, nullptr) << c.m_Index;
        const CPlugBitmap& bitmap = *v.m_BuiltinBitmaps[c.m_Index].Get();
        EXPECT_EQ(image->GetWidth(), c.m_Width) << c.m_Index;
        EXPECT_EQ(image->GetHeight(), c.m_Height) << c.m_Index;
        EXPECT_EQ(image->GetNbComp(), c.m_NbComp) << c.m_Index;
        EXPECT_EQ(bitmap.GetDynamicKind(), c.m_DynamicKind) << c.m_Index;
        EXPECT_EQ(bitmap.WantMipMapping(), c.m_MipMapping) << c.m_Index;
        EXPECT_EQ(bitmap.GetWantedColorDepth(), c.m_ColorDepth) << c.m_Index;
        EXPECT_EQ(bitmap.GetFlags() & FixedBorders, c.m_Borders) << c.m_Index;
    }

    // The specular atlas: one 32 x 32 sphere map and four of 16 x 16.
    const SPlugBitmapSpecular* atlas = v.m_BuiltinBitmaps[5]->GetSpecularRecord();
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->m_Entries.GetCount(), 5u);
    // Each rectangle is x0, y0, x1, y1. The 32 x 32 sphere sits at the origin and the four 16 x 16
    // tiles fill the 32 x 32 beside it, so together they cover the 64 x 32 image of bitmap 5.
    const u32 rects[5][4] = {
        {0, 0, 32, 32}, {32, 0, 48, 16}, {48, 0, 64, 16}, {32, 16, 48, 32}, {48, 16, 64, 32}};
    for (u32 i = 0; i < 5; ++i)
    {
        const SPlugBitmapRect& r = atlas->m_Entries[i].m_Rect;
        EXPECT_EQ((std::vector<u32>{r.m_X0, r.m_Y0, r.m_X1, r.m_Y1}),
                  (std::vector<u32>(rects[i], rects[i] + 4)))
            << i;
    }
    EXPECT_EQ(ImageOf(v, 1)->GetGenKind(), CPlugFileGen::Kind_RenderCube);
    // The first integer parameter, 128, equals the 128 x 128 size checked for bitmap 1 above.
    EXPECT_EQ(ImageOf(v, 1)->GetIntParams()[0], 128u);
    EXPECT_EQ(ImageOf(v, 1)->GetIntParams()[1], 1u);

    const u8* pixels6 = ImageOf(v, 6)->GetData();
    // Bitmap 6 is two one-component texels, 0 and then 255.
    EXPECT_EQ(std::vector<u8>(pixels6, pixels6 + 2), (std::vector<u8>{0, 255}));
    const u8* pixels7 = ImageOf(v, 7)->GetData();
    std::vector<u32> texels(4);
    // Builds each texel from its four bytes in order, with byte 3 going to the top eight bits. The
    // first three texels have that byte at 0, while the fourth has all four bytes at 255.
    for (u32 i = 0; i < 4; ++i)
        texels[i] = pixels7[4 * i] | pixels7[4 * i + 1] << 8 | pixels7[4 * i + 2] << 16 |
                    static_cast<u32>(pixels7[4 * i + 3]) << 24;
    EXPECT_EQ(texels, (std::vector<u32>{0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF}));
}

TEST(VisionBuiltins, ShadersFlagsColoursAndTheProjectorApply)
{
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    const CVisionViewportDx8& v = *viewport.Get();
    // Shader 0 is left out of the receiver checks. Only shaders 3, 5 and 6 are double-sided, and
    // only 1 to 4 use emissive.
    for (u32 i = 0; i < CVisionViewportDx8::BuiltinShaderCount; ++i)
    {
        const CPlugShaderApply* shader = v.m_BuiltinShaders[i].Get();
        ASSERT_NE(shader, nullptr) << i;
        EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient)) << i;
        EXPECT_EQ(shader->HasFlag(CPlugShader::Flag_IsDoubleSided), i == 3 || i == 5 || i == 6) << i;
        if (i >= 1)
        {
            EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_ShadowReceiver)) << i;
            EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_ProjectorReceiver)) << i;
        }
        EXPECT_EQ(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive), i >= 1 && i <= 4) << i;
    }

    // Built-in shader 4 draws with bitmap 2, the 256 x 1 image with fixed borders.
    const CPlugShaderApply* projector = v.m_BuiltinShaders[4].Get();
    // Colour (1, 1, 1, 0.5) unlit: white emissive, black diffuse of alpha 0.5.
    EXPECT_EQ(*projector->GetColor(SPlugColorBlock::EmissiveRGB), 1.f);
    EXPECT_EQ(*projector->GetColor(SPlugColorBlock::DiffuseRGB), 0.f);
    EXPECT_EQ(*projector->GetColor(SPlugColorBlock::DiffuseAlpha), 0.5f);
    EXPECT_EQ(projector->GetBlendSrc(), 4u);
    EXPECT_EQ(projector->GetBlendDst(), 5u);
    ASSERT_EQ(projector->GetBitmapApplyCount(), 1u);
    const CPlugBitmapApply* apply = projector->GetBitmapApply(0);
    EXPECT_EQ(apply->GetBitmap(), v.m_BuiltinBitmaps[2].Get());
    EXPECT_EQ(apply->GetTexAddressU(), 2u);
    EXPECT_EQ(apply->GetTexAddressV(), 2u);
    EXPECT_EQ(apply->GetWantedFiltering(), 0u);
    EXPECT_EQ(apply->GetGenerateUV(), 1u);
}
// The full-screen quad tree: one white 2 x 2 quad around the origin.
TEST(VisionBuiltins, QuadTreeHoldsOneWhiteQuadAroundTheOrigin)
{
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    const CPlugTree* tree = viewport->m_QuadTree.Get();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetVisual(), nullptr);
    ASSERT_TRUE(tree->GetVisual()->IsKindOf(CPlugVisualQuads2D::ClassId));
    auto* quads = static_cast<CPlugVisualQuads2D*>(tree->GetVisual());
    ASSERT_EQ(quads->GetVertexCount(), 4u);
    EXPECT_EQ(quads->GetQuadCount(), 1u);
    // The bounds start outside any vertex position, so the first vertex sets all four of them.
    f32 xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f;
    for (u32 i = 0; i < 4; ++i)
    {
        const CPlugVertex2D& vertex = quads->GetVertex2D(i);
        xMin = std::min(xMin, vertex.m_Position.x);
        xMax = std::max(xMax, vertex.m_Position.x);
        yMin = std::min(yMin, vertex.m_Position.y);
        yMax = std::max(yMax, vertex.m_Position.y);
        EXPECT_EQ((std::vector<f32>(vertex.m_Color, vertex.m_Color + 4)),
                  (std::vector<f32>{1.f, 1.f, 1.f, 1.f}))
            << i;
    }
    // The four vertices span exactly -1 to 1 on both axes.
    EXPECT_EQ((std::vector<f32>{xMin, xMax, yMin, yMax}), (std::vector<f32>{-1.f, 1.f, -1.f, 1.f}));
}

// Bitmap 0 is the built-in flare texture file: taken when the file is there;
// when it is missing the slot stays empty and nothing is logged.
TEST(VisionBuiltins, FlareBitmapComesFromItsSystemFile)
{
    // The system file id of the flare bitmap.
    constexpr u32 FlareFile = CSystemNodArchive::SystemFidBase | 25;
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    {
        // The temporary root has no texture folder yet, so the slot stays null and nothing is
        // logged.
        CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
        EXPECT_EQ(viewport->m_BuiltinBitmaps[0].Get(), nullptr);
        EXPECT_EQ(CKnvTestEngine::LogText(), "");
    }

    std::filesystem::create_directories(root.Native() + "/Resource/Media/Texture");
    {
        CMwNodRef<CPlugBitmap> flare = new CPlugBitmap;
        // An empty bitmap is saved under the flare id after its folder has been created.
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveSystemFid(FlareFile, flare.Get(), 8, 0));
    }
    // The viewport is built after the restart, and it picks up the saved file.
    engine.Restart();
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    const CPlugBitmap* bitmap = viewport->m_BuiltinBitmaps[0].Get();
    ASSERT_NE(bitmap, nullptr);
    // The slot holds the engine's own system node rather than a separate bitmap.
    EXPECT_EQ(bitmap, engine->GetSystemNod(FlareFile));
    EXPECT_EQ(CKnvTestEngine::LogText(), "");
}
} // namespace
