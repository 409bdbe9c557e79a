// What the menus show of a choice the player cannot make yet: the notice
// "Menus\Media\Solid\NotAvailable.Solid.Knv" that the game puts over the
// menus for a moment (a dark red band with the text, centred on the screen),
// and "Menus\Media\Texture\Icon_Unavailable.Texture.Knv", the overlay the
// picker grids blend over a locked item's picture (a half-cover grey veil
// with a red "no entry" sign on it).
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "MenuTables.h"

#include "geometry/GmIso4.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The notice, in the menus' -1 to 1 square: a band across the middle.
constexpr f32 NoticeWidth = 0.9f;
constexpr f32 NoticeHeight = 0.18f;
constexpr f32 NoticeTextHeight = 0.09f;
constexpr const char* NoticeText = "Not available";
// The menu font it is written with (MenuTables.h: 2 "Vevudod").
constexpr u32 NoticeFont = 2;

// The overlay: as large as a flag badge or a boat icon.
constexpr u32 OverlayWidth = 64;
constexpr u32 OverlayHeight = 32;

// A shader drawing its visual in one colour, unlit.
CPlugShaderApply* NewFlatShader(const f32 (&rgb)[3])
{
    auto* shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, rgb, false);
    return shader;
}

CMwNod* MakeNotAvailable(CDataBuildContext& context, const SDataProduct&)
{
    CPlugFont* font = context.FindAs<CPlugFont>(EDataRoot::GameData, GetMenuFontPath(NoticeFont));
    if (font == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: the notice needs the font %s\n", GetMenuFontPath(NoticeFont));
        return nullptr;
    }
    // The band, centred on the origin.
    CMwNodRef<CPlugVisualQuads2D> band = new CPlugVisualQuads2D;
    band->SetQuadCount(1);
    const CPlugVisualQuads2D::Color red = {0.55f, 0.06f, 0.06f, 1.f};
    band->SetQuadCentered(0.f, 0.f, NoticeWidth, NoticeHeight, red, 0);
    constexpr f32 BandRgb[3] = {0.55f, 0.06f, 0.06f};
    CMwNodRef<CPlugShaderApply> bandShader = NewFlatShader(BandRgb);
    auto* root = new CPlugTree;
    root->SetVisual(band.Get(), bandShader.Get(), false);
    root->SetFlag(CPlugTree::Flag_IsPickable, false);

    // The text, white, its box centred on the band (a text runs from its
    // origin to the right, x falling, and down).
    auto* text = new CPlugTree;
    constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
    font->FillTextVisual(text, static_cast<u32>(std::strlen(NoticeText)), NoticeText,
                         GmVec2{NoticeTextHeight, 1.f}, White, true);
    text->SetFlag(CPlugTree::Flag_IsPickable, false);
    text->UpdateBBox(true);
    const GmBox box = text->GetBBox();
    GmIso4 place;
    place.SetIdentity();
    place.SetTranslation(-box.m_Center.x, -box.m_Center.y, -0.01f);
    text->SetLocation(place);
    text->SetUseLocation(true);
    root->AddChild(text);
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
    AddGameDataProduct(list, EDataSave::Knv, "Menus\\Media\\Solid\\NotAvailable.Solid.Knv",
                       CPlugSolid::ClassId, &MakeNotAvailable);
    AddGameDataProduct(list, EDataSave::Knv, "Menus\\Media\\Texture\\Icon_Unavailable.Texture.Knv",
                       CPlugBitmap::ClassId, &MakeUnavailableIcon);
}
