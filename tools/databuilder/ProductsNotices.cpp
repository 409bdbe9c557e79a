// What the menus show of a choice the player cannot make yet: the notice
// "Menus\Media\Solid\NotAvailable.Solid.Knv" that the game puts over the
// menus for a moment (a band across the middle of the screen showing the
// texture "Menus\Media\Texture\NotAvailable.Texture.Knv": "Not available"
// in white on dark red), and "Menus\Media\Texture\Icon_Unavailable.Texture.Knv",
// the overlay the picker grids blend over a locked item's picture (a
// half-cover grey veil with a red "no entry" sign on it).
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "FontAtlas.h"

#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr const char* NoticeTexturePath = "Menus\\Media\\Texture\\NotAvailable.Texture.Knv";
// The band, in the menus' -1 to 1 square, and its texture (the same shape).
constexpr f32 NoticeWidth = 0.9f;
constexpr f32 NoticeHeight = 0.18f;
constexpr u32 NoticeTexWidth = 256;
constexpr u32 NoticeTexHeight = 48;
constexpr const char* NoticeText = "Not available";
constexpr const char* NoticeFont = "DejaVuSans-Bold.ttf";
constexpr u32 NoticePixels = 28;
constexpr u8 NoticeRed[3] = {140, 16, 16}; // r, g, b

// The overlay: as large as a flag badge or a boat icon.
constexpr u32 OverlayWidth = 64;
constexpr u32 OverlayHeight = 32;

// The notice's font, rendered once per font folder.
const SFontAtlas* GetNoticeAtlas(CDataBuildContext& context)
{
    return GetFontAtlasOnce(context.GetFontFolder() + "/" + NoticeFont, NoticePixels);
}

// Dark red, the text in white centred on it (the glyphs' coverage blended
// in); null when a letter has no glyph.
CMwNod* MakeNoticeTexture(CDataBuildContext& context, const SDataProduct&)
{
    const SFontAtlas* atlas = GetNoticeAtlas(context);
    if (atlas == nullptr)
        return nullptr;
    std::vector<u8> texels(size_t(NoticeTexWidth) * NoticeTexHeight * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        texels[i] = NoticeRed[2];
        texels[i + 1] = NoticeRed[1];
        texels[i + 2] = NoticeRed[0];
        texels[i + 3] = 255;
    }
    std::vector<std::pair<const SPlugGlyph*, s32>> placed;
    s32 width = 0;
    for (const char* c = NoticeText; *c; ++c)
    {
        auto glyph = std::find_if(atlas->m_Glyphs.begin(), atlas->m_Glyphs.end(),
                                  [c](const SPlugGlyph& g) { return g.m_Code == static_cast<u8>(*c); });
        if (glyph == atlas->m_Glyphs.end())
            return nullptr;
        placed.emplace_back(&*glyph, width);
        width += static_cast<s32>(glyph->m_Advance);
    }
    const s32 left = (s32(NoticeTexWidth) - width) / 2;
    const s32 top = (s32(NoticeTexHeight) - s32(atlas->m_CellHeight)) / 2;
    for (const auto& [glyph, x] : placed)
    {
        const s32 u0 = s32(std::lround(glyph->m_Left * f32(atlas->m_Width)));
        const s32 v0 = s32(std::lround(glyph->m_Top * f32(atlas->m_Height)));
        const s32 u1 = s32(std::lround(glyph->m_Right * f32(atlas->m_Width)));
        const s32 v1 = s32(std::lround(glyph->m_Bottom * f32(atlas->m_Height)));
        for (s32 v = std::max(v0, 0); v < std::min(v1, s32(atlas->m_Height)); ++v)
            for (s32 u = std::max(u0, 0); u < std::min(u1, s32(atlas->m_Width)); ++u)
            {
                const s32 tx = left + x + (u - u0), ty = top + (v - v0);
                if (tx < 0 || ty < 0 || tx >= s32(NoticeTexWidth) || ty >= s32(NoticeTexHeight))
                    continue;
                const u32 a = atlas->m_Texels[(size_t(v) * atlas->m_Width + u) * 4 + 3];
                u8* t = &texels[(size_t(ty) * NoticeTexWidth + tx) * 4];
                for (u32 k = 0; k < 3; ++k)
                    t[k] = static_cast<u8>((255u * a + t[k] * (255u - a) + 127u) / 255u);
            }
    }
    return NewPixelsBitmap(NoticeTexWidth, NoticeTexHeight, texels, false);
}

// The band: one quad centred on the origin, its texture's top row along its
// upper edge, drawn unlit with the notice texture.
CMwNod* MakeNotAvailable(CDataBuildContext& context, const SDataProduct&)
{
    CPlugBitmap* texture = context.FindAs<CPlugBitmap>(EDataRoot::GameData, NoticeTexturePath);
    if (texture == nullptr)
        return nullptr;
    CMwNodRef<CPlugVisualQuads2D> band = new CPlugVisualQuads2D;
    band->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    band->SetQuadCentered(0.f, 0.f, NoticeWidth, NoticeHeight, white, 0);
    band->AddTexCoords(1.f, 1.f, 0.f, 0.f);
    band->SetQuadTexCoords(0, GmVec2{0.f, 0.f}, GmVec2{1.f, 1.f});
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->AddBitmapApply(texture, GxTexOp_Replace, 0);
    auto* root = new CPlugTree;
    root->SetVisual(band.Get(), shader.Get(), false);
    root->SetFlag(CPlugTree::Flag_IsPickable, false);
    root->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

// A grey veil at half cover with an opaque red ring and the ring's diagonal
// from the upper left to the lower right.
CMwNod* MakeUnavailableIcon(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(size_t(OverlayWidth) * OverlayHeight * 4);
    const f32 cx = (OverlayWidth - 1) / 2.f, cy = (OverlayHeight - 1) / 2.f;
    const f32 outer = 14.5f, inner = 11.f, stroke = 2.f;
    for (u32 y = 0; y < OverlayHeight; ++y)
        for (u32 x = 0; x < OverlayWidth; ++x)
        {
            const f32 dx = f32(x) - cx, dy = f32(y) - cy;
            const f32 r = std::hypot(dx, dy);
            // Distance to the diagonal x = y through the centre.
            const bool slash = r < inner && std::fabs(dx - dy) / std::sqrt(2.f) < stroke;
            const bool ring = r >= inner && r <= outer;
            u8* t = &texels[(size_t(y) * OverlayWidth + x) * 4];
            if (ring || slash)
            {
                t[0] = 30, t[1] = 30, t[2] = 210, t[3] = 255; // B, G, R, A
            }
            else
            {
                t[0] = t[1] = t[2] = 40;
                t[3] = 128;
            }
        }
    return NewPixelsBitmap(OverlayWidth, OverlayHeight, texels, false);
}
} // namespace

void AddDataProductsNotices(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, NoticeTexturePath, CPlugBitmap::ClassId, &MakeNoticeTexture);
    AddGameDataProduct(list, EDataSave::Knv, "Menus\\Media\\Solid\\NotAvailable.Solid.Knv",
                       CPlugSolid::ClassId, &MakeNotAvailable);
    AddGameDataProduct(list, EDataSave::Knv, "Menus\\Media\\Texture\\Icon_Unavailable.Texture.Knv",
                       CPlugBitmap::ClassId, &MakeUnavailableIcon);
}
