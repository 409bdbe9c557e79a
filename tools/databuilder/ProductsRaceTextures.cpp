// The race's own textures ("OrqCommon\Media\Texture\"): a flag badge for
// every code of the game's built-in flag list, in its order (the results
// panel, the rules dock and the boat labels show them), made from the bands
// of data/Flags.tsv with the code's letters in the Arial atlas over them;
// and the rain's streak.
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "DataTable.h"
#include "FontAtlas.h"

#include "foundation/base/MwRandom.h"
#include "plug/image/PlugBitmap.h"
#include "regatta/Salvorin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr const char* TextureFolder = "OrqCommon\\Media\\Texture\\";
constexpr u32 FlagWidth = 64;
constexpr u32 FlagHeight = 32;
// The letters: DejaVu Sans Bold at this pixel height.
constexpr const char* LetterFont = "DejaVuSans-Bold.ttf";
constexpr u32 LetterPixels = 20;
constexpr u32 RainWidth = 8;
constexpr u32 RainHeight = 64;
constexpr u32 FoamSide = 64;
constexpr u32 SplashSide = 32;

struct SFlagBands
{
    bool m_Vertical = false;
    std::vector<u32> m_Colours; // 0xRRGGBB
};

bool ParseColour(const std::string& text, u32& out)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = static_cast<u32>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// The bands of every built-in code: a line per code, in the list's order;
// false with the error when the table is missing or wrong.
bool ReadFlagTable(CDataBuildContext& context, std::vector<SFlagBands>& table, std::string& error)
{
    std::string text;
    if (!context.ReadTable("Flags.tsv", text))
        error = "cannot read " + context.GetTableFolder() + "/Flags.tsv";
    u32 index = 0;
    for (const SDataTableLine& line : error.empty() ? SplitDataTable(text) : std::vector<SDataTableLine>{})
    {
        const std::vector<std::string>& f = line.m_Fields;
        if (index >= CSalvorin::BuiltInFlagCount)
        {
            DataTableFail(error, "Flags.tsv", line.m_Number, "more lines than flag codes");
            break;
        }
        if (f[0] != CSalvorin::s_BuiltInFlagCodes[index])
        {
            DataTableFail(error, "Flags.tsv", line.m_Number,
                          std::string("expected the code ") + CSalvorin::s_BuiltInFlagCodes[index]);
            break;
        }
        SFlagBands bands;
        if (f.size() < 4 || f.size() > 6 || (f[1] != "H" && f[1] != "V"))
        {
            DataTableFail(error, "Flags.tsv", line.m_Number, "a code, H or V and two to four colours");
            break;
        }
        bands.m_Vertical = f[1] == "V";
        for (size_t i = 2; i < f.size() && error.empty(); ++i)
        {
            u32 colour = 0;
            if (!ParseColour(f[i], colour))
                DataTableFail(error, "Flags.tsv", line.m_Number, "a colour is RRGGBB");
            bands.m_Colours.push_back(colour);
        }
        if (!error.empty())
            break;
        table.push_back(bands);
        ++index;
    }
    if (error.empty() && index != CSalvorin::BuiltInFlagCount)
        error = "Flags.tsv: " + std::to_string(index) + " codes instead of " +
                std::to_string(CSalvorin::BuiltInFlagCount);
    return error.empty();
}

// The flag table of the run's folder, read once; null (named on stderr once)
// when it does not read.
const std::vector<SFlagBands>* GetFlagTable(CDataBuildContext& context)
{
    static std::map<std::string, std::pair<bool, std::vector<SFlagBands>>> s_Tables;
    auto it = s_Tables.find(context.GetTableFolder());
    if (it == s_Tables.end())
    {
        std::vector<SFlagBands> table;
        std::string error;
        const bool ok = ReadFlagTable(context, table, error);
        if (!ok)
            std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
        it = s_Tables.emplace(context.GetTableFolder(), std::make_pair(ok, std::move(table))).first;
    }
    return it->second.first ? &it->second.second : nullptr;
}

// The letters' atlas of the run's font folder, rendered once.
const SFontAtlas* GetLetterAtlas(CDataBuildContext& context)
{
    return GetFontAtlasOnce(context.GetFontFolder() + "/" + LetterFont, LetterPixels);
}

const SPlugGlyph* FindGlyph(const SFontAtlas& atlas, char c)
{
    for (const SPlugGlyph& glyph : atlas.m_Glyphs)
        if (glyph.m_Code == static_cast<u8>(c))
            return &glyph;
    return nullptr;
}

// Blends a colour of the given coverage (0..255) over the texel.
void Blend(std::vector<u8>& texels, s32 x, s32 y, u32 rgb, u32 coverage)
{
    if (x < 0 || y < 0 || x >= s32(FlagWidth) || y >= s32(FlagHeight) || coverage == 0)
        return;
    u8* t = &texels[(static_cast<size_t>(y) * FlagWidth + x) * 4];
    const u32 src[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF}; // B, G, R
    for (u32 c = 0; c < 3; ++c)
        t[c] = static_cast<u8>((src[c] * coverage + t[c] * (255 - coverage) + 127) / 255);
}

// Draws the text centred on the badge, a dark shadow one texel down and
// right first; false when a letter has no glyph.
bool DrawLetters(std::vector<u8>& texels, const SFontAtlas& atlas, const char* text)
{
    struct SPlaced
    {
        const SPlugGlyph* m_Glyph;
        s32 m_X;
    };
    std::vector<SPlaced> placed;
    s32 width = 0;
    for (const char* c = text; *c; ++c)
    {
        const SPlugGlyph* glyph = FindGlyph(atlas, *c);
        if (glyph == nullptr)
            return false;
        placed.push_back({glyph, width});
        width += static_cast<s32>(glyph->m_Advance);
    }
    const s32 left = (s32(FlagWidth) - width) / 2;
    const s32 top = (s32(FlagHeight) - s32(atlas.m_CellHeight)) / 2;
    for (u32 pass = 0; pass < 2; ++pass)
    {
        const s32 shift = pass == 0 ? 1 : 0;
        const u32 colour = pass == 0 ? 0x101010u : 0xFFFFFFu;
        for (const SPlaced& p : placed)
        {
            const s32 u0 = s32(std::lround(p.m_Glyph->m_Left * f32(atlas.m_Width)));
            const s32 v0 = s32(std::lround(p.m_Glyph->m_Top * f32(atlas.m_Height)));
            const s32 u1 = s32(std::lround(p.m_Glyph->m_Right * f32(atlas.m_Width)));
            const s32 v1 = s32(std::lround(p.m_Glyph->m_Bottom * f32(atlas.m_Height)));
            for (s32 v = std::max(v0, 0); v < std::min(v1, s32(atlas.m_Height)); ++v)
                for (s32 u = std::max(u0, 0); u < std::min(u1, s32(atlas.m_Width)); ++u)
                {
                    const u8 alpha = atlas.m_Texels[(static_cast<size_t>(v) * atlas.m_Width + u) * 4 + 3];
                    Blend(texels, left + p.m_X + (u - u0) + shift, top + (v - v0) + shift, colour, alpha);
                }
        }
    }
    return true;
}

CMwNod* MakeFlag(CDataBuildContext& context, const SDataProduct& product)
{
    const std::vector<SFlagBands>* table = GetFlagTable(context);
    const SFontAtlas* atlas = GetLetterAtlas(context);
    if (table == nullptr || atlas == nullptr)
        return nullptr;
    const SFlagBands& bands = (*table)[product.m_Arg];
    const u32 count = static_cast<u32>(bands.m_Colours.size());
    std::vector<u8> texels(FlagWidth * FlagHeight * 4);
    for (u32 y = 0; y < FlagHeight; ++y)
        for (u32 x = 0; x < FlagWidth; ++x)
        {
            const u32 band = bands.m_Vertical ? x * count / FlagWidth : y * count / FlagHeight;
            const u32 rgb = bands.m_Colours[band];
            u8* t = &texels[(static_cast<size_t>(y) * FlagWidth + x) * 4];
            t[0] = static_cast<u8>(rgb & 0xFF);
            t[1] = static_cast<u8>((rgb >> 8) & 0xFF);
            t[2] = static_cast<u8>((rgb >> 16) & 0xFF);
            t[3] = 255;
        }
    if (!DrawLetters(texels, *atlas, CSalvorin::s_BuiltInFlagCodes[product.m_Arg]))
        return nullptr;
    return NewPixelsBitmap(FlagWidth, FlagHeight, texels, true);
}

// A falling drop's streak: white, its alpha strongest along the middle
// column and fading towards both ends, with a faint grain.
CMwNod* MakeRainDrop(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(RainWidth * RainHeight * 4);
    CMwRandom random(11);
    for (u32 y = 0; y < RainHeight; ++y)
        for (u32 x = 0; x < RainWidth; ++x)
        {
            const f32 across = (static_cast<f32>(x) + 0.5f - RainWidth * 0.5f) / (RainWidth * 0.5f);
            const f32 along = (static_cast<f32>(y) + 0.5f) / RainHeight;
            const f32 width = std::max(0.f, 1.f - across * across * 2.5f);
            const f32 length = std::sin(along * 3.14159265f);
            const f32 grain = 0.85f + 0.15f * static_cast<f32>(random.Next() % 256) / 255.f;
            u8* t = &texels[(static_cast<size_t>(y) * RainWidth + x) * 4];
            t[0] = t[1] = t[2] = 255;
            t[3] = static_cast<u8>(std::lround(std::clamp(width * length * grain, 0.f, 1.f) * 200.f));
        }
    return NewPixelsBitmap(RainWidth, RainHeight, texels, false);
}
// The foam of the boats' wakes and bow sprays: white streaks along the
// texture (the direction the boat sails), densest at both edges and in the
// middle, over a faint grain; its alpha follows its light, so that it shows
// added to the water or blended over it.
CMwNod* MakeWakeFoam(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(FoamSide * FoamSide * 4);
    CMwRandom random(23);
    std::vector<f32> streaks(FoamSide);
    for (f32& s : streaks)
        s = 0.5f + 0.5f * static_cast<f32>(random.Next() % 256) / 255.f;
    for (u32 y = 0; y < FoamSide; ++y)
        for (u32 x = 0; x < FoamSide; ++x)
        {
            const f32 u = (static_cast<f32>(x) + 0.5f) / FoamSide;
            auto band = [u](f32 centre, f32 width)
            {
                const f32 d = (u - centre) / width;
                return std::exp(-d * d);
            };
            const f32 edges = band(0.06f, 0.07f) + band(0.94f, 0.07f) + 0.6f * band(0.5f, 0.18f);
            const f32 grain = 0.55f + 0.45f * static_cast<f32>(random.Next() % 256) / 255.f;
            const f32 light = std::clamp(edges * streaks[x] * grain, 0.f, 1.f);
            u8* t = &texels[(static_cast<size_t>(y) * FoamSide + x) * 4];
            t[0] = t[1] = t[2] = static_cast<u8>(std::lround(light * 255.f));
            t[3] = static_cast<u8>(std::lround(light * 220.f));
        }
    return NewPixelsBitmap(FoamSide, FoamSide, texels, false);
}
// A drop of the boats' bow splash: a soft white disc, opaque in the middle
// and fading to its rim, with a faint grain.
CMwNod* MakeSplashDrop(CDataBuildContext&, const SDataProduct&)
{
    std::vector<u8> texels(SplashSide * SplashSide * 4);
    CMwRandom random(29);
    for (u32 y = 0; y < SplashSide; ++y)
        for (u32 x = 0; x < SplashSide; ++x)
        {
            const f32 dx = (static_cast<f32>(x) + 0.5f) / SplashSide * 2.f - 1.f;
            const f32 dy = (static_cast<f32>(y) + 0.5f) / SplashSide * 2.f - 1.f;
            const f32 r = std::sqrt(dx * dx + dy * dy);
            const f32 grain = 0.8f + 0.2f * static_cast<f32>(random.Next() % 256) / 255.f;
            const f32 alpha = std::clamp((1.f - r) * 1.6f, 0.f, 1.f) * grain;
            u8* t = &texels[(static_cast<size_t>(y) * SplashSide + x) * 4];
            t[0] = t[1] = t[2] = 255;
            t[3] = static_cast<u8>(std::lround(alpha * 255.f));
        }
    return NewPixelsBitmap(SplashSide, SplashSide, texels, false);
}
} // namespace

void AddDataProductsRaceTextures(CDataProductList& list)
{
    for (u32 i = 0; i < CSalvorin::BuiltInFlagCount; ++i)
        AddGameDataProduct(list, EDataSave::Knv,
                           std::string(TextureFolder) + CSalvorin::s_BuiltInFlagCodes[i] + ".Texture.Knv",
                           CPlugBitmap::ClassId, &MakeFlag, i);
    AddGameDataProduct(list, EDataSave::Knv, std::string(TextureFolder) + CSalvorin::RainTextureName,
                       CPlugBitmap::ClassId, &MakeRainDrop);
    AddGameDataProduct(list, EDataSave::Knv, std::string(TextureFolder) + CSalvorin::WakeTextureName,
                       CPlugBitmap::ClassId, &MakeWakeFoam);
    AddGameDataProduct(list, EDataSave::Knv, std::string(TextureFolder) + CSalvorin::SplashTextureName,
                       CPlugBitmap::ClassId, &MakeSplashDrop);
}
