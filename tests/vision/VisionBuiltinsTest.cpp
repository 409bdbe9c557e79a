// The shaders and bitmaps a Direct3D viewport makes for itself.
#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileGen.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const CPlugFileGen* ImageOf(const CVisionViewportDx8& viewport, u32 index)
{
    const CPlugBitmap* bitmap = viewport.m_BuiltinBitmaps[index].Get();
    return bitmap ? static_cast<const CPlugFileGen*>(bitmap->GetImage()) : nullptr;
}

TEST(VisionBuiltins, BitmapsSizesPixelsAndFlags)
{
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    const CVisionViewportDx8& v = *viewport.Get();
    for (u32 none : {0u, 3u, 4u})
        EXPECT_EQ(v.m_BuiltinBitmaps[none].Get(), nullptr) << none;

    struct SCase
    {
        u32 m_Index, m_Width, m_Height, m_NbComp, m_DynamicKind;
        bool m_MipMapping;
    };
    const SCase cases[] = {{1, 128, 128, 4, 4, true},
                           {2, 256, 1, 4, 0, true},
                           {5, 64, 32, 4, 7, true},
                           {6, 2, 1, 1, 0, false},
                           {7, 2, 2, 4, 0, false}};
    for (const SCase& c : cases)
    {
        const CPlugFileGen* image = ImageOf(v, c.m_Index);
        ASSERT_NE(image, nullptr) << c.m_Index;
        EXPECT_EQ(image->GetWidth(), c.m_Width) << c.m_Index;
        EXPECT_EQ(image->GetHeight(), c.m_Height) << c.m_Index;
        EXPECT_EQ(image->GetNbComp(), c.m_NbComp) << c.m_Index;
        EXPECT_EQ(v.m_BuiltinBitmaps[c.m_Index]->GetDynamicKind(), c.m_DynamicKind) << c.m_Index;
        EXPECT_EQ(v.m_BuiltinBitmaps[c.m_Index]->WantMipMapping(), c.m_MipMapping) << c.m_Index;
    }
    EXPECT_EQ(ImageOf(v, 1)->GetGenKind(), CPlugFileGen::Kind_RenderCube);
    EXPECT_EQ(ImageOf(v, 1)->GetIntParams()[0], 128u);
    EXPECT_EQ(ImageOf(v, 1)->GetIntParams()[1], 1u);

    const u8* pixels6 = ImageOf(v, 6)->GetData();
    EXPECT_EQ(std::vector<u8>(pixels6, pixels6 + 2), (std::vector<u8>{0, 255}));
    const u8* pixels7 = ImageOf(v, 7)->GetData();
    std::vector<u32> texels(4);
    for (u32 i = 0; i < 4; ++i)
        texels[i] = pixels7[4 * i] | pixels7[4 * i + 1] << 8 | pixels7[4 * i + 2] << 16 |
                    static_cast<u32>(pixels7[4 * i + 3]) << 24;
    EXPECT_EQ(texels, (std::vector<u32>{0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF}));
}

TEST(VisionBuiltins, ShadersFlagsColoursAndTheProjectorApply)
{
    CMwNodRef<CVisionViewportDx8> viewport = new CVisionViewportDx8;
    const CVisionViewportDx8& v = *viewport.Get();
    for (u32 i = 0; i < CVisionViewportDx8::BuiltinShaderCount; ++i)
    {
        const CPlugShaderApply* shader = v.m_BuiltinShaders[i].Get();
        ASSERT_NE(shader, nullptr) << i;
        const bool lit = i == 4;
        EXPECT_EQ(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient), lit) << i;
        EXPECT_EQ(shader->HasFlag(CPlugShader::Flag_IsDoubleSided), i == 3 || i == 5 || i == 6) << i;
        if (i >= 1)
        {
            EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_ShadowReceiver)) << i;
            EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_ProjectorReceiver)) << i;
        }
        EXPECT_EQ(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive), i >= 1 && i <= 3) << i;
    }

    const CPlugShaderApply* projector = v.m_BuiltinShaders[4].Get();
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
} // namespace
