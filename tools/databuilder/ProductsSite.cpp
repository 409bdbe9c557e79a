// The racing sites, from data/Weathers.tsv: per weather a scene (a sky dome
// mobil "Sky", the sun, the ambient light, fog and clear colour) that the race
// set-up merges into the course, per weather with rain the rain's veil (a
// screen effect the race set-up gives the course's scene), the sea shaders under every device and sea
// quality name and the sky shaders under every device name (shared by every
// site); per site and wind force the swell tables, plain and "Insane", on the
// swell textures of "Cowes\SeaHouleTable\Texture\" scaled by the site; per
// site the menus' miniature. The textures come first, so that the shaders
// and tables refer to them as files.
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "SiteTable.h"

#include "foundation/base/MwRandom.h"
#include "geometry/GmIso4.h"
#include "hms/HmsItem.h"
#include "hms/HmsZone.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "scene/Scene3d.h"
#include "scene/SceneFxOverlay.h"
#include "scene/SceneLight.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>

namespace
{
constexpr u32 DeviceCount = 3; // device kinds PC0, PC1, PC2
const char* const s_DeviceParts[DeviceCount] = {"PC0", "PC1", "PC2"};
constexpr f64 TwoPi = 2.0 * std::numbers::pi;

// Texture sizes (texels) and the sky dome.
constexpr u32 FoamSide = 64;
constexpr u32 SkyWidth = 4;
constexpr u32 SkyHeight = 64;
constexpr u32 SwellSide = 64;
constexpr u32 VeilSide = 64;
constexpr u32 VeilStreaks = 40; // rain streaks running down the veil
constexpr u32 DomeSegments = 24;
constexpr u32 DomeRings = 6;
constexpr f32 DomeRadius = 1200.f;
constexpr f32 DomeLowest = -5.f; // degrees: the dome reaches a little below the horizon
// World units one repeat of the foam texture covers on the sea.
constexpr f32 FoamTiling = 24.f;

// ---------------------------------------------------------------- names

std::string FoamPath(u32 weather)
{
    return std::string("OrqCommon\\Media\\Texture\\SeaFoam") + s_SiteWeatherWords[weather] + ".Texture.Knv";
}

std::string SkyTexturePath(u32 weather)
{
    return std::string("OrqCommon\\Media\\Texture\\SkyGradient") + s_SiteWeatherWords[weather] +
           ".Texture.Knv";
}

std::string VeilTexturePath(u32 weather)
{
    return std::string("OrqCommon\\Media\\Texture\\RainVeil") + s_SiteWeatherWords[weather] + ".Texture.Knv";
}

std::string VeilPath(u32 weather)
{
    return std::string("OrqCommon\\Scene3d\\RainVeil") + s_SiteWeatherWords[weather] + ".SceneFx.Knv";
}

std::string SwellTexturePath(u32 swell)
{
    return std::string("Cowes\\SeaHouleTable\\Texture\\SeaHoule") + s_SiteSwellNames[swell] + ".Texture.Knv";
}

// ---------------------------------------------------------------- the table

// The site table, read once per table folder; null (the fault said once) when
// it cannot be read.
const SSiteTable* GetSiteTable(CDataBuildContext& context)
{
    static std::map<std::string, std::unique_ptr<SSiteTable>> s_Tables;
    auto it = s_Tables.find(context.GetTableFolder());
    if (it == s_Tables.end())
    {
        std::string text, error;
        auto table = std::make_unique<SSiteTable>();
        if (!context.ReadTable("Weathers.tsv", text))
            error = "cannot read " + context.GetTableFolder() + "/Weathers.tsv";
        else
            ParseSiteTable(text, *table, error);
        if (!error.empty())
        {
            std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
            table.reset();
        }
        it = s_Tables.emplace(context.GetTableFolder(), std::move(table)).first;
    }
    return it->second.get();
}

u8 UnitByte(f64 v)
{
    return static_cast<u8>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void PutTexel(std::vector<u8>& texels, u32 width, u32 x, u32 y, u8 b, u8 g, u8 r, u8 a)
{
    u8* t = &texels[(static_cast<size_t>(y) * width + x) * 4];
    t[0] = b;
    t[1] = g;
    t[2] = r;
    t[3] = a;
}

// A wave over the unit square: whole numbers of periods across (u) and along
// (v), so that it tiles, and its weight.
struct SWave
{
    s32 m_Across;
    s32 m_Along;
    f64 m_Weight;
};

// A field over the unit square that tiles: the sum of the given waves and
// `extra` random ones of weight up to `extraWeight`, each at a random phase;
// normalised to [-1, 1].

std::vector<f64> TilingField(u32 side, std::vector<SWave> waves, u32 extra, f64 extraWeight, u32 seed)
{
    CMwRandom random(seed);
    for (u32 i = 0; i < extra; ++i)
    {
        const s32 across = static_cast<s32>(random.Next() % 9) - 4;
        const s32 along = static_cast<s32>(random.Next() % 6) + 1;
        waves.push_back({across, along, extraWeight * (0.4 + 0.6 * (random.Next() / f64(CMwRandom::Max)))});
    }
    std::vector<f64> phases;
    for (size_t i = 0; i < waves.size(); ++i)
        phases.push_back(TwoPi * (random.Next() / f64(CMwRandom::Max)));
    std::vector<f64> field(static_cast<size_t>(side) * side);
    f64 peak = 0.0;
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x)
        {
            const f64 u = x / f64(side), v = y / f64(side);
            f64 h = 0.0;
            for (size_t i = 0; i < waves.size(); ++i)
                h += waves[i].m_Weight *
                     std::sin(TwoPi * (waves[i].m_Across * u + waves[i].m_Along * v) + phases[i]);
            field[static_cast<size_t>(y) * side + x] = h;
            peak = std::max(peak, std::fabs(h));
        }
    if (peak > 0.0)
        for (f64& h : field)
            h /= peak;
    return field;
}

// ---------------------------------------------------------------- textures

// White foam patches on black, covering the weather's share of the texture;
// the sea shader adds it to the sea's colour. Repeats on the sea.
CMwNod* MakeFoamBitmap(CDataBuildContext& context, const SDataProduct& product)
{
    const SSiteTable* table = GetSiteTable(context);
    if (table == nullptr)
        return nullptr;
    const f64 share = table->m_Weathers[product.m_Arg].m_Foam;
    const std::vector<f64> field =
        TilingField(FoamSide, {{1, 3, 1.0}, {-2, 5, 0.6}}, 6, 0.5, 40 + product.m_Arg);
    // The level above which the weather's share of texels lies.
    std::vector<f64> sorted = field;
    std::sort(sorted.begin(), sorted.end());
    const size_t above = static_cast<size_t>(std::lround(share * static_cast<f64>(sorted.size())));
    const f64 level = above == 0 ? 2.0 : sorted[sorted.size() - above];
    std::vector<u8> texels(FoamSide * FoamSide * 4);
    for (u32 y = 0; y < FoamSide; ++y)
        for (u32 x = 0; x < FoamSide; ++x)
        {
            const f64 h = field[static_cast<size_t>(y) * FoamSide + x];
            const u8 v = h >= level ? UnitByte(0.55 + 0.45 * (h - level) / std::max(1e-6, 1.0 - level)) : 0;
            PutTexel(texels, FoamSide, x, y, v, v, v, 255);
        }
    return NewPixelsBitmap(FoamSide, FoamSide, texels, true);
}

// The sky from overhead (top row) to a little below the horizon (bottom row),
// the horizon colour taking over towards the horizon.
CMwNod* MakeSkyBitmap(CDataBuildContext& context, const SDataProduct& product)
{
    const SSiteTable* table = GetSiteTable(context);
    if (table == nullptr)
        return nullptr;
    const SSiteWeather& weather = table->m_Weathers[product.m_Arg];
    std::vector<u8> texels(SkyWidth * SkyHeight * 4);
    for (u32 y = 0; y < SkyHeight; ++y)
    {
        const f64 t = y / f64(SkyHeight - 1);
        const f64 k = t * t;
        const auto mix = [k](f32 top, f32 horizon) { return UnitByte(top + (horizon - top) * k); };
        const SSiteColor &top = weather.m_SkyTop, &horizon = weather.m_SkyHorizon;
        for (u32 x = 0; x < SkyWidth; ++x)
            PutTexel(texels, SkyWidth, x, y, mix(top.b, horizon.b), mix(top.g, horizon.g),
                     mix(top.r, horizon.r), 255);
    }
    return NewPixelsBitmap(SkyWidth, SkyHeight, texels, true);
}

// A swell's heights (alpha, 128 the still water) and foam (red, on the
// crests), as the swell reads them; whole crests across the texture so that it
// repeats on the sea.
CMwNod* MakeSwellBitmap(CDataBuildContext& context, const SDataProduct& product)
{
    if (GetSiteTable(context) == nullptr)
        return nullptr;
    const std::vector<f64> field =
        TilingField(SwellSide, {{0, 2, 1.0}, {1, 3, 0.35}, {-1, 4, 0.2}}, 4, 0.12, 70 + product.m_Arg);
    std::vector<u8> texels(SwellSide * SwellSide * 4);
    for (u32 y = 0; y < SwellSide; ++y)
        for (u32 x = 0; x < SwellSide; ++x)
        {
            const f64 h = field[static_cast<size_t>(y) * SwellSide + x];
            const u8 height = static_cast<u8>(std::lround(128.0 + 127.0 * h));
            const u8 foam = UnitByte((h - 0.6) / 0.4);
            PutTexel(texels, SwellSide, x, y, 0, 0, foam, height);
        }
    return NewPixelsBitmap(SwellSide, SwellSide, texels, false);
}

// The rain's veil: the weather's veil colour at its share of cover, with
// thin lighter streaks running down it (whole streaks, so that it repeats).
CMwNod* MakeVeilBitmap(CDataBuildContext& context, const SDataProduct& product)
{
    const SSiteTable* table = GetSiteTable(context);
    if (table == nullptr)
        return nullptr;
    const SSiteWeather& weather = table->m_Weathers[product.m_Arg];
    std::vector<f64> streak(static_cast<size_t>(VeilSide) * VeilSide, 0.0);
    CMwRandom random(90 + product.m_Arg);
    for (u32 i = 0; i < VeilStreaks; ++i)
    {
        const u32 x = random.Next() % VeilSide;
        const u32 top = random.Next() % VeilSide;
        const u32 length = 6 + random.Next() % 10;
        for (u32 k = 0; k < length; ++k)
        {
            // Brightest at the streak's head, fading up its tail.
            const f64 v = 1.0 - static_cast<f64>(k) / length;
            f64& texel = streak[static_cast<size_t>((top + VeilSide - k) % VeilSide) * VeilSide + x];
            texel = std::max(texel, v);
        }
    }
    const SSiteColor& c = weather.m_VeilColor;
    std::vector<u8> texels(VeilSide * VeilSide * 4);
    for (u32 y = 0; y < VeilSide; ++y)
        for (u32 x = 0; x < VeilSide; ++x)
        {
            const f64 s = streak[static_cast<size_t>(y) * VeilSide + x];
            const auto lift = [s](f32 v) { return UnitByte(v + (1.0 - v) * 0.35 * s); };
            PutTexel(texels, VeilSide, x, y, lift(c.b), lift(c.g), lift(c.r),
                     UnitByte(weather.m_VeilShare * (1.0 + 0.5 * s)));
        }
    return NewPixelsBitmap(VeilSide, VeilSide, texels, false);
}

// The rain's screen effect: each camera's picture drawn, then the veil
// blended over the whole screen (unlit, repeated a few times across).
CMwNod* MakeVeilFx(CDataBuildContext& context, const SDataProduct& product)
{
    CPlugBitmap* veil = context.FindAs<CPlugBitmap>(EDataRoot::GameData, VeilTexturePath(product.m_Arg));
    if (veil == nullptr)
        return nullptr;
    const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetReceivers(false, false);
    shader->SetFogEnables(false, false);
    shader->SetIsDoubleSided(true);
    shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    CPlugBitmapApply* apply = shader->AddBitmapApply(veil, GxTexOp_Modulate, 0);
    apply->SetTexAddress(GxTexAddress_Wrap, GxTexAddress_Wrap);
    apply->EnableUVTransfo(true, true);
    GmIso3* uv = apply->GetTexCoordTransfo();
    uv->SetIdentity();
    uv->m_Rot.m[0] = 6.f;
    uv->m_Rot.m[3] = 4.f;
    CSceneFxOverlay* fx = new CSceneFxOverlay;
    fx->SetShader(shader.Get());
    return fx;
}

// ---------------------------------------------------------------- shaders

// The sea's colour with the weather's foam added, repeating every few metres
// (the sea grid's texture coordinates are world x and z); the better devices
// add the sun's glints.
CMwNod* MakeSeaShader(CDataBuildContext& context, const SDataProduct& product)
{
    const u32 weather = product.m_Arg / (DeviceCount * 2);
    const u32 device = product.m_Arg / 2 % DeviceCount;
    const SSiteTable* table = GetSiteTable(context);
    CPlugBitmap* foam = context.FindAs<CPlugBitmap>(EDataRoot::GameData, FoamPath(weather));
    if (table == nullptr || foam == nullptr)
        return nullptr;
    const SSiteColor& sea = table->m_Weathers[weather].m_SeaColor;
    CPlugShaderApply* shader = new CPlugShaderApply;
    const f32 colour[4] = {sea.r, sea.g, sea.b, 1.f};
    shader->SetColors(colour, true, true);
    if (device > 0)
    {
        const SSiteColor& sun = table->m_Weathers[weather].m_LightColor;
        shader->SetSpecular(true, {sun.r * 0.6f, sun.g * 0.6f, sun.b * 0.6f}, 32.f);
    }
    CPlugBitmapApply* apply = shader->AddBitmapApply(foam, GxTexOp_Add, 0);
    apply->SetTexAddress(GxTexAddress_Wrap, GxTexAddress_Wrap);
    apply->EnableUVTransfo(true, true);
    GmIso3* uv = apply->GetTexCoordTransfo();
    uv->SetIdentity();
    uv->m_Rot.m[0] = uv->m_Rot.m[3] = 1.f / FoamTiling;
    return shader;
}

// The weather's sky gradient as it is, unlit and unfogged, on both faces of
// the dome.
CMwNod* MakeSkyShader(CDataBuildContext& context, const SDataProduct& product)
{
    const u32 weather = product.m_Arg / DeviceCount;
    CPlugBitmap* gradient = context.FindAs<CPlugBitmap>(EDataRoot::GameData, SkyTexturePath(weather));
    if (gradient == nullptr)
        return nullptr;
    CPlugShaderApply* shader = new CPlugShaderApply;
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    shader->SetColors(white, false, true);
    shader->SetFogEnables(false, false);
    shader->SetIsDoubleSided(true);
    CPlugBitmapApply* apply = shader->AddBitmapApply(gradient, GxTexOp_Replace, 0);
    apply->SetTexAddress(GxTexAddress_Wrap, GxTexAddress_Clamp);
    return shader;
}

// ---------------------------------------------------------------- swell tables

CMwNod* MakeSwellTable(CDataBuildContext& context, const SDataProduct& product)
{
    const u32 site = product.m_Arg / 2 / SiteForceCount;
    const u32 force = product.m_Arg / 2 % SiteForceCount;
    const bool insane = product.m_Arg % 2 != 0;
    const SSiteTable* table = GetSiteTable(context);
    if (table == nullptr || site >= SiteCount)
        return nullptr;
    const f32 scale = table->m_SwellScales[site];
    CPlugBitmap* textures[SiteSwellCount] = {};
    for (u32 s = 0; s < SiteSwellCount; ++s)
        if ((s != SiteSwellChop || insane) &&
            (textures[s] = context.FindAs<CPlugBitmap>(EDataRoot::GameData, SwellTexturePath(s))) == nullptr)
            return nullptr;
    CSceneToySeaHouleTable* houles = new CSceneToySeaHouleTable;
    for (u32 s = 0; s < SiteSwellCount; ++s)
    {
        if (textures[s] == nullptr)
            continue;
        const SSiteSwell& spec = table->m_Swells[s];
        CMwNodRef<CSceneToySeaHoule> houle(new CSceneToySeaHoule);
        houle->m_UsedForAssiette = spec.m_UsedForAssiette;
        houle->m_Speed = spec.m_Speed;
        houle->SetRepresented(spec.m_RepresentedX, spec.m_RepresentedZ);
        houle->SetDeltaWindAngle(spec.m_DeltaWindAngle * std::numbers::pi_v<f32> / 180.f);
        houle->SetAmplitude(spec.m_Amplitudes[force] * scale);
        houle->SetTexture(textures[s]);
        houles->AppendHoule(houle.Get());
    }
    return houles;
}

// ---------------------------------------------------------------- scenes

// A dome of rings from a little below the horizon to the top, seen from
// inside; its texture coordinates run from the top (v 0) down to its lowest
// ring (v 1), once round in u.
CPlugVisualIndexedTriangles* NewSkyDome()
{
    const u32 columns = DomeSegments + 1; // the seam repeated for the texture
    const u32 vertexCount = DomeRings * columns + 1;
    CPlugVertex* vertices = new CPlugVertex[vertexCount];
    GmVec2* uv = new GmVec2[vertexCount];
    const f64 toRadians = std::numbers::pi / 180.0;
    for (u32 r = 0; r < DomeRings; ++r)
    {
        const f64 elevation = DomeLowest + (90.0 - DomeLowest) * r / DomeRings;
        for (u32 s = 0; s < columns; ++s)
        {
            const f64 azimuth = TwoPi * s / DomeSegments;
            const GmVec3 dir{static_cast<f32>(std::cos(elevation * toRadians) * std::cos(azimuth)),
                             static_cast<f32>(std::sin(elevation * toRadians)),
                             static_cast<f32>(std::cos(elevation * toRadians) * std::sin(azimuth))};
            const u32 i = r * columns + s;
            vertices[i] = CPlugVertex{dir * DomeRadius, dir * -1.f, {1.f, 1.f, 1.f, 1.f}};
            uv[i].Set(static_cast<f32>(s) / DomeSegments,
                      static_cast<f32>((90.0 - elevation) / (90.0 - DomeLowest)));
        }
    }
    const u32 top = vertexCount - 1;
    vertices[top] = CPlugVertex{{0.f, DomeRadius, 0.f}, {0.f, -1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
    uv[top].Set(0.5f, 0.f);

    const u32 indexCount = (DomeRings - 1) * DomeSegments * 6 + DomeSegments * 3;
    u16* indices = new u16[indexCount];
    u32 n = 0;
    const auto triangle = [&](u32 a, u32 b, u32 c)
    {
        indices[n++] = static_cast<u16>(a);
        indices[n++] = static_cast<u16>(b);
        indices[n++] = static_cast<u16>(c);
    };
    for (u32 r = 0; r + 1 < DomeRings; ++r)
        for (u32 s = 0; s < DomeSegments; ++s)
        {
            const u32 a = r * columns + s, b = a + 1, c = a + columns, d = c + 1;
            triangle(a, c, b);
            triangle(b, c, d);
        }
    for (u32 s = 0; s < DomeSegments; ++s)
    {
        const u32 a = (DomeRings - 1) * columns + s;
        triangle(a, top, a + 1);
    }

    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(vertexCount, vertices, indexCount, indices);
    visual->AddTexCoordSet(uv);
    visual->UpdateBBox();
    return visual;
}

GmVec3 ToVec(const SSiteColor& c)
{
    return {c.r, c.g, c.b};
}

// One sector holding the sky dome "Sky", the sun and the ambient light; the
// sector's fog and the scene's clear colour. The race set-up dresses "Sky"
// with the sky shader of the device and merges the scene into the course.
CMwNod* MakeScene(CDataBuildContext& context, const SDataProduct& product)
{
    const SSiteTable* table = GetSiteTable(context);
    if (table == nullptr)
        return nullptr;
    const SSiteWeather& weather = table->m_Weathers[product.m_Arg];
    CScene3d* scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector(0);

    CMwNodRef<CSceneMobil> sky(new CSceneMobil);
    sky->SetIdName("Sky");
    CPlugTree* tree = new CPlugTree; // the solid owns its root tree
    tree->SetVisual(NewSkyDome(), nullptr, false);
    tree->UpdateBBox(true);
    sky->SetTree(tree);
    sector->AddMobil(sky.Get(), GmIso4Identity);
    // The dome never moves: static as a read scene makes it (so a load
    // saves back the same).
    sky->SettleStaticFlags();

    CMwNodRef<CSceneLight> sun(new CSceneLight);
    sun->CreateDirectional(ToVec(weather.m_LightColor));
    GmIso4 place = GmIso4Identity;
    place.m_Rot.SetFromDir(
        {weather.m_LightDirection[0], weather.m_LightDirection[1], weather.m_LightDirection[2]});
    sector->AddObject(sun.Get(), place);

    CMwNodRef<CSceneLight> ambient(new CSceneLight);
    ambient->CreateAmbient(ToVec(weather.m_Ambient));
    sector->AddObject(ambient.Get(), GmIso4Identity);

    if (CHmsZone* zone = sector->GetZone())
    {
        zone->SetFogFormula(EHmsFogFormula_Linear);
        zone->m_FogRGB = ToVec(weather.m_FogColor);
        zone->m_FogLinearStart = weather.m_FogStart;
        zone->m_FogLinearEnd = weather.m_FogEnd;
        zone->m_FogLinearDensity = weather.m_FogDensity;
    }
    scene->m_CameraClearColor = ToVec(weather.m_ClearColor);
    return scene;
}

// ---------------------------------------------------------------- the list

} // namespace

namespace
{
// The menus' miniature of the site: a sea square with an island in it, drawn
// in their vertex colours. The menus count x to the left and their depth
// grows away from the eye: a patch faces the eye (-z) with its corners
// clockwise on the screen, else it is culled as a back face.
CPlugTree* NewMiniPatch(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const f32 (&color)[4])
{
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(4);
    CPlugVertex* v = visual->GetVertices();
    const GmVec3 corners[4] = {{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}};
    for (u32 i = 0; i < 4; ++i)
        v[i] = CPlugVertex{corners[i], {0.f, 0.f, -1.f}, {color[0], color[1], color[2], color[3]}};
    for (u16 index : {0, 2, 1, 1, 2, 3})
        visual->GetIndices().Add(index);
    visual->SetUseColorVertex(true);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    // Unlit: the menus light nothing, and their colours are the vertices'.
    shader->SetUseAmbientDiffuse(false, false);
    auto* tree = new CPlugTree;
    tree->SetVisual(visual, shader.Get(), false);
    return tree;
}

// Each site's land in its miniature: up to three rectangles (x0, y0, x1, y1)
// over the sea square (-1, -1) to (1, 1); an empty one ends the list.
struct SMiniLand
{
    f32 m_X0, m_Y0, m_X1, m_Y1;
};
constexpr u32 MiniLandCount = 3;
constexpr SMiniLand s_MiniLands[SiteCount][MiniLandCount] = {
    // Cowes: one island.
    {{-0.6f, 0.2f, 0.5f, 0.8f}, {}, {}},
    // Auckland: a harbour between two shores.
    {{-1.f, 0.55f, 1.f, 1.f}, {-1.f, -1.f, -0.2f, -0.5f}, {0.45f, -0.2f, 0.75f, 0.1f}},
    // La Trinite: a coast along the top with a point.
    {{-1.f, 0.6f, 1.f, 1.f}, {-0.2f, 0.2f, 0.15f, 0.6f}, {}},
    // San Francisco: the strait between two headlands.
    {{-1.f, 0.3f, -0.15f, 1.f}, {0.15f, 0.3f, 1.f, 1.f}, {0.5f, -0.6f, 0.7f, -0.4f}},
    // Porto Cervo: a bay and an islet.
    {{0.3f, -1.f, 1.f, 0.3f}, {-1.f, 0.65f, 1.f, 1.f}, {-0.55f, -0.3f, -0.25f, 0.f}},
};

CMwNod* MakeMiniSite(CDataBuildContext&, const SDataProduct& product)
{
    constexpr f32 Sea[4] = {0.1f, 0.3f, 0.6f, 1.f};
    constexpr f32 Land[4] = {0.3f, 0.55f, 0.2f, 1.f};
    if (product.m_Arg >= SiteCount)
        return nullptr;
    auto* root = new CPlugTree;
    root->AddChild(NewMiniPatch(-1.f, -1.f, 1.f, 1.f, 0.f, Sea));
    for (const SMiniLand& land : s_MiniLands[product.m_Arg])
        if (land.m_X1 > land.m_X0)
            root->AddChild(NewMiniPatch(land.m_X0, land.m_Y0, land.m_X1, land.m_Y1, -0.01f, Land));
    root->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}
} // namespace

void AddDataProductsSite(CDataProductList& list)
{
    for (u32 site = 0; site < SiteCount; ++site)
        AddGameDataProduct(list, EDataSave::Knv,
                           std::string("Menus\\Media\\Solid\\mini") + s_SiteNames[site] + ".Solid.Knv",
                           CPlugSolid::ClassId, &MakeMiniSite, site);
    for (u32 w = 0; w < SiteWeatherCount; ++w)
    {
        AddGameDataProduct(list, EDataSave::Knv, FoamPath(w), CPlugBitmap::ClassId, &MakeFoamBitmap, w);
        AddGameDataProduct(list, EDataSave::Knv, SkyTexturePath(w), CPlugBitmap::ClassId, &MakeSkyBitmap, w);
    }
    const std::string shaders = "OrqCommon\\Media\\Shader\\ShaderApply\\";
    for (u32 w = 0; w < SiteWeatherCount; ++w)
        for (u32 d = 0; d < DeviceCount; ++d)
        {
            for (u32 insane = 0; insane < 2; ++insane)
                AddGameDataProduct(list, EDataSave::Knv,
                                   shaders + "ShaderSea" + s_SiteWeatherWords[w] + s_DeviceParts[d] +
                                       (insane ? "Insane" : "") + ".ShaderApply.Knv",
                                   CPlugShaderApply::ClassId, &MakeSeaShader,
                                   (w * DeviceCount + d) * 2 + insane);
            AddGameDataProduct(list, EDataSave::Knv,
                               shaders + "ShaderSky" + s_SiteWeatherWords[w] + s_DeviceParts[d] +
                                   ".ShaderApply.Knv",
                               CPlugShaderApply::ClassId, &MakeSkyShader, w * DeviceCount + d);
        }
    for (u32 s = 0; s < SiteSwellCount; ++s)
        AddGameDataProduct(list, EDataSave::Knv, SwellTexturePath(s), CPlugBitmap::ClassId, &MakeSwellBitmap,
                           s);
    for (u32 site = 0; site < SiteCount; ++site)
        for (u32 f = 0; f < SiteForceCount; ++f)
            for (u32 insane = 0; insane < 2; ++insane)
                AddGameDataProduct(list, EDataSave::Knv,
                                   s_SiteNames[site] + std::string("\\SeaHouleTable\\SeaHouleForce") +
                                       std::to_string(SiteFirstForce + f) + (insane ? "Insane" : "") +
                                       ".SeaHouleTable.Knv",
                                   CSceneToySeaHouleTable::ClassId, &MakeSwellTable,
                                   (site * SiteForceCount + f) * 2 + insane);
    for (u32 w = 0; w < SiteWeatherCount; ++w)
        AddGameDataProduct(list, EDataSave::Knv,
                           std::string("OrqCommon\\Scene3d\\Scene") + s_SiteWeatherWords[w] + ".Scene3d.Knv",
                           CScene3d::ClassId, &MakeScene, w);
    for (u32 w = 0; w < SiteWeatherCount; ++w)
        if (SiteWeatherRains(w))
        {
            AddGameDataProduct(list, EDataSave::Knv, VeilTexturePath(w), CPlugBitmap::ClassId,
                               &MakeVeilBitmap, w);
            AddGameDataProduct(list, EDataSave::Knv, VeilPath(w), CSceneFxOverlay::ClassId, &MakeVeilFx, w);
        }
}
