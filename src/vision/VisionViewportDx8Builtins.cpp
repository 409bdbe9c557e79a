// CVisionViewportDx8: the shaders and bitmaps the viewport makes for itself
// (flare texture, projector cube and ramp, specular atlas, the small fixed
// textures, the plain materials of its own drawing) and its full-screen quad.
#include "vision/VisionViewportDx8.h"

#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileGen.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "system/SystemEngine.h"
#include "system/SystemFileStream.h"
#include "system/SystemNodArchive.h"

#include <cstring>
#include <initializer_list>

namespace
{
// Dynamic kinds of the built-in bitmaps.
constexpr u32 DynamicKind_SpecularAtlas = 7;

// The built-in system file of the flare texture.
constexpr u32 SystemFile_FlareBitmap = 25;

CPlugBitmap* NewBitmap(CPlugFileGen* image, bool mipMapping, bool fixedBorders = false)
{
    CPlugBitmap* bitmap = new CPlugBitmap;
    bitmap->SetImage(image);
    bitmap->SetMipMapOptions(mipMapping, fixedBorders, fixedBorders, fixedBorders, fixedBorders);
    return bitmap;
}

// The bitmap of a built-in system file, or none.
CPlugBitmap* LoadSystemBitmap(u32 index)
{
    return static_cast<CPlugBitmap*>(LoadPresentSystemNod(index, CPlugBitmap::ClassId));
}

// A w x h image of nbComp bytes a texel with these texels.
CPlugFileGen* NewPixels(u32 w, u32 h, u32 nbComp, std::initializer_list<u8> texels)
{
    CPlugFileGen* image = new CPlugFileGen;
    u8* data = new u8[static_cast<size_t>(w) * h * nbComp]();
    std::memcpy(data, texels.begin(), texels.size());
    image->GenPixels(w, h, nbComp, data);
    return image;
}
} // namespace

void CVisionViewportDx8::MakeBuiltinResources()
{
    // 3 and 4 stay empty.
    m_BuiltinBitmaps[0] = LoadSystemBitmap(SystemFile_FlareBitmap);
    // The projector cube, drawn into face by face: a render-target texture.
    m_BuiltinBitmaps[1] = new CPlugBitmap;
    m_BuiltinBitmaps[1]->InitRenderCubeImage(128, 1);
    m_BuiltinBitmaps[1]->SetMipMapOptions(true, false, false, false, false);

    CPlugFileGen* ramp = new CPlugFileGen;
    ramp->GenPixels(256, 1, 4, nullptr);
    m_BuiltinBitmaps[2] = NewBitmap(ramp, true, true);
    m_BuiltinBitmaps[2]->SetWantedColorDepth(2);

    CPlugFileGen* atlas = new CPlugFileGen;
    atlas->GenPlain({1.f, 1.f, 1.f, 1.f}, 64, 32, 4);
    m_BuiltinBitmaps[5] = NewBitmap(atlas, true);
    m_BuiltinBitmaps[5]->SetDynamicKind(DynamicKind_SpecularAtlas);
    // Five sphere maps: one of 32 x 32 texels, four of 16 x 16.
    if (SPlugBitmapSpecular* specular = m_BuiltinBitmaps[5]->GetSpecularRecord())
    {
        static constexpr u32 s_AtlasRects[5][4] = {
            {0, 0, 32, 32}, {32, 0, 48, 16}, {48, 0, 64, 16}, {32, 16, 48, 32}, {48, 16, 64, 32}};
        while (specular->m_Entries.GetCount() < 5)
            specular->m_Entries.Add(specular->m_Entries[0]);
        for (u32 i = 0; i < 5; ++i)
            m_BuiltinBitmaps[5]->SetSpecularEntryRect(i, s_AtlasRects[i][0], s_AtlasRects[i][1],
                                                      s_AtlasRects[i][2], s_AtlasRects[i][3]);
        m_BuiltinBitmaps[5]->UpdateSpecularMappings();
    }

    m_BuiltinBitmaps[6] = NewBitmap(NewPixels(2, 1, 1, {0, 255}), false);
    // BGRA bytes of 0x00FFFFFF three times, then 0xFFFFFFFF.
    m_BuiltinBitmaps[7] = NewBitmap(NewPixels(2, 2, 4,
                                              {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
                                               0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}),
                                    false);
    m_BuiltinBitmaps[6]->SetWantedColorDepth(1);
    m_BuiltinBitmaps[7]->SetWantedColorDepth(1);

    constexpr f32 Black[3] = {0.f, 0.f, 0.f};
    constexpr f32 Grey[3] = {0.2f, 0.2f, 0.2f};
    for (u32 i = 0; i < BuiltinShaderCount; ++i)
    {
        CPlugShaderApply* shader = new CPlugShaderApply;
        m_BuiltinShaders[i] = shader;
        if (i != 4)
            shader->SetUseAmbientDiffuse(false, false);
        if (i == 3 || i == 5 || i == 6)
            shader->SetIsDoubleSided(true);
        if (i == 1)
            shader->SetEmissive(true, Black, false);
        if (i == 2 || i == 3)
            shader->SetEmissive(true, Grey, false);
        if (i >= 1)
            shader->SetReceivers(false, false);
    }
    CPlugShaderApply* projector = m_BuiltinShaders[4].Get();
    constexpr f32 HalfWhite[4] = {1.f, 1.f, 1.f, 0.5f};
    // Unlit: its stage modulates the texture by the white emissive colour, with
    // the diffuse alpha as the opacity.
    projector->SetColors(HalfWhite, false, false);
    projector->SetBlend(4, 5);
    CPlugBitmapApply* apply = projector->AddBitmapApply(m_BuiltinBitmaps[2].Get(), 1, 0);
    apply->SetGenerateUV(1, true);
    apply->SetTexAddress(2, 2);
    apply->SetWantedFiltering(0);

    // The full-screen quad: one white 2 x 2 quad around the origin.
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    constexpr CPlugVisualQuads2D::Color White = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, 2.f, 2.f, White, 0);
    m_QuadTree = new CPlugTree;
    m_QuadTree->SetVisual(quad.Get(), nullptr, false);
}
