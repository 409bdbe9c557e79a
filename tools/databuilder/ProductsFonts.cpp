// The bitmap fonts: the built-in "Nasa" of the Resource folder (the font of
// every control made without one) and the game's "Arial", "Dredwerkz" and
// "Vevudod", each an atlas bitmap saved before the font that refers to it.
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "FontAtlas.h"

#include "plug/image/PlugBitmap.h"
#include "plug/text/PlugFontBitmap.h"
#include "system/SystemEngine.h"

#include <cstdio>
#include <map>

namespace
{
// One row of s_Fonts. A Resource entry has null paths and names its two files through the built-in
// indices, while a GameData entry uses its two paths and leaves the indices at 0.
struct SFontSpec
{
    EDataRoot m_Root;
    const char* m_FontPath;   // the font file
    const char* m_BitmapPath; // its atlas
    u32 m_FontBuiltIn;        // built-in file indices (Resource), else 0
    u32 m_BitmapBuiltIn;
    const char* m_TrueType; // file of the font folder
    // The height given to RenderFontAtlas. It is also part of the atlas cache key, so entries
    // sharing a TrueType file and height share one atlas.
    u32 m_PixelHeight;
};

// A product's m_Arg is its index into this table, and each row yields one bitmap product and one
// font product.
const SFontSpec s_Fonts[] = {
    {EDataRoot::Resource, nullptr, nullptr, 5, 24, "DejaVuSans.ttf", 16},
    {EDataRoot::GameData, "Ui\\Media\\Font\\Arial.Font.knv", "Ui\\Media\\Font\\Texture\\Arial.Texture.knv", 0,
     0, "DejaVuSans.ttf", 24},
    {EDataRoot::GameData, "Ui\\Media\\Font\\Dredwerkz.Font.Knv",
     "Ui\\Media\\Font\\Texture\\Dredwerkz.Texture.Knv", 0, 0, "DejaVuSans-Bold.ttf", 28},
    {EDataRoot::GameData, "Ui\\Media\\Font\\Vevudod.Font.knv",
     "Ui\\Media\\Font\\Texture\\Vevudod.Texture.knv", 0, 0, "DejaVuSans-Bold.ttf", 20},
};

// The atlas of a font, rendered once per run.
const SFontAtlas* GetAtlas(CDataBuildContext& context, u32 font)
{
    // Keyed by font path, "@" and pixel height, for example ".../DejaVuSans.ttf@24". Pointers to
    // entries stay valid because std::map does not move nodes on insertion.
    static std::map<std::string, SFontAtlas> s_Atlases;
    const SFontSpec& spec = s_Fonts[font];
    const std::string file = context.GetFontFolder() + "/" + spec.m_TrueType;
    const std::string key = file + "@" + std::to_string(spec.m_PixelHeight);
    auto it = s_Atlases.find(key);
    if (it == s_Atlases.end())
    {
        SFontAtlas atlas;
        std::string error;
        // A failed render is reported and not cached, so the next call for the same key tries
        // again.
        if (!RenderFontAtlas(file, spec.m_PixelHeight, atlas, error))
        {
            std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
            return nullptr;
        }
        it = s_Atlases.emplace(key, std::move(atlas)).first;
    }
    return &it->second;
}

CMwNod* MakeAtlasBitmap(CDataBuildContext& context, const SDataProduct& product)
{
    const SFontAtlas* atlas = GetAtlas(context, product.m_Arg);
    // A missing atlas gives a null product rather than an empty bitmap.
    return atlas ? NewPixelsBitmap(atlas->m_Width, atlas->m_Height, atlas->m_Texels, false) : nullptr;
}

std::string BitmapPath(const SFontSpec& spec)
{
    // Resets Resource rows to the built-in file name, the same path Add gives their bitmap
    // product.
    return spec.m_BitmapPath ? spec.m_BitmapPath : CSystemEngine::s_SystemFidNames[spec.m_BitmapBuiltIn];
}

CMwNod* MakeFont(CDataBuildContext& context, const SDataProduct& product)
{
    const SFontSpec& spec = s_Fonts[product.m_Arg];
    const SFontAtlas* atlas = GetAtlas(context, product.m_Arg);
    // Finds the atlas bitmap made by this row's bitmap product under the same root and path.
    CPlugBitmap* bitmap = context.FindAs<CPlugBitmap>(spec.m_Root, BitmapPath(spec));
    // Without either the atlas or the saved bitmap, no font is made.
    if (atlas == nullptr || bitmap == nullptr)
        return nullptr;
    CPlugFontBitmap* font = new CPlugFontBitmap;
    font->SetBitmap(bitmap);
    font->SetGlyphs(atlas->m_Glyphs.data(), static_cast<u32>(atlas->m_Glyphs.size()));
    font->SetMetrics(atlas->m_CellHeight, atlas->m_BaseLine);
    font->SetIsAlphaBlended(true);
    return font;
}

void Add(CDataProductList& list, u32 font, bool isBitmap)
{
    const SFontSpec& spec = s_Fonts[font];
    SDataProduct product;
    product.m_Root = spec.m_Root;
    product.m_Arg = font;
    product.m_ClassId = isBitmap ? CPlugBitmap::ClassId : CPlugFontBitmap::ClassId;
    product.m_Make = isBitmap ? &MakeAtlasBitmap : &MakeFont;
    // Built-in products are saved by index, and their path is that index's system name, so
    // BitmapPath finds them again.
    if (spec.m_Root == EDataRoot::Resource)
    {
        product.m_Save = EDataSave::BuiltIn;
        product.m_BuiltInIndex = isBitmap ? spec.m_BitmapBuiltIn : spec.m_FontBuiltIn;
        product.m_Path = CSystemEngine::s_SystemFidNames[product.m_BuiltInIndex];
    }
    else
    {
        product.m_Save = EDataSave::Knv;
        product.m_Path = isBitmap ? spec.m_BitmapPath : spec.m_FontPath;
    }
    list.push_back(product);
}
} // namespace

void AddDataProductsFonts(CDataProductList& list)
{
    for (u32 font = 0; font < std::size(s_Fonts); ++font)
    {
        // The bitmap goes into the list ahead of its font, whose MakeFont looks the bitmap up.
        Add(list, font, true);
        Add(list, font, false);
    }
}
