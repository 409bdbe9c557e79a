// CVisionViewportDx8: the shaders and bitmaps the viewport makes for itself
// (projector cube and ramp, specular atlas, the small fixed textures, the
// plain materials of its own drawing).
#include "vision/VisionViewportDx8.h"

#include "plug/image/PlugBitmapApply.h"
#include "plug/image/PlugFileGen.h"

#include <cstring>
#include <initializer_list>

namespace
{
// Dynamic kinds of the built-in bitmaps.
constexpr u32 DynamicKind_RenderTarget = 4;
constexpr u32 DynamicKind_SpecularAtlas = 7;

CPlugBitmap* NewBitmap(CPlugFileGen* image, bool mipMapping)
{
    CPlugBitmap* bitmap = new CPlugBitmap;
    bitmap->SetImage(image);
    const u32 flags = bitmap->GetFlags() & ~CPlugBitmap::Flag_WantMipMapping;
    bitmap->SetFlags(flags | (mipMapping ? CPlugBitmap::Flag_WantMipMapping : 0));
    return bitmap;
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
    // 0 (a system bitmap), 3 and 4 are left empty here.
    CPlugFileGen* cube = new CPlugFileGen;
    cube->GenRenderCube(128, 1);
    m_BuiltinBitmaps[1] = NewBitmap(cube, true);
    m_BuiltinBitmaps[1]->SetDynamicKind(DynamicKind_RenderTarget);

    CPlugFileGen* ramp = new CPlugFileGen;
    ramp->GenPixels(256, 1, 4, nullptr);
    m_BuiltinBitmaps[2] = NewBitmap(ramp, true);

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
    projector->SetColors(HalfWhite, true, true);
    projector->SetBlend(4, 5);
    CPlugBitmapApply* apply = projector->AddBitmapApply(m_BuiltinBitmaps[2].Get(), 1, 0);
    apply->SetGenerateUV(1, true);
    apply->SetTexAddress(2, 2);
    apply->SetWantedFiltering(0);
}
