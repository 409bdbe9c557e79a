// The second racing mode's files:
// - "Media\Font\Texture\Comic.Texture.knv" and "Media\Font\Comic.Font.knv":
//   the mode's text font, rendered from the DejaVu fonts as the game's are;
// - "Mobil\Vehicle\SandYacht\Blue.SandYacht.Knv": the land yacht of every
//   pilot, a box hull on three wheels ("FrontWheel", "LeftWheel",
//   "RightWheel", the side ones hung from their arms) with a "Mast" holding
//   its "Sail", and a polar text of its own;
// - "Galevin\Level01.Galevin.Knv": the default race, a flat sand ground
//   (ground kind 5) under gravity and daylight, with two start locations
//   facing the first of three gates chained A -> B -> C -> A, the bonuses
//   "Heart", "Gold" and "Special" under the trigger group "Bonuses" along
//   the legs, and the path "CourseTour" round the course;
// - "Modes\Galevin.Game.Knv": the mode's application, started by "/galevin".
// - "Media\Solid\": the menus' models, the HUD's icons, the logo, the wind
//   indicator's arrow and the sun of the race.
// The mode's music and HUD sounds are not made: the mode leaves their
// fields empty.
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "FontAtlas.h"
#include "ModeSolids.h"

#include "game/GameStageTriggers.h"
#include "game/GameTriggerGroup.h"
#include "game/modes/Galevin.h"
#include "game/modes/GalevinBonus.h"
#include "game/modes/GalevinCheckPoint.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinRace.h"
#include "geometry/GmSurf.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurfaceGeom.h"
#include "plug/text/PlugFileText.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "scene/Scene3d.h"
#include "scene/SceneField.h"
#include "scene/SceneLight.h"
#include "scene/SceneLocation.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToyVehicleTuning.h"
#include "scene/toys/SceneToyWindIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* ComicBitmapPath = "Media\\Font\\Texture\\Comic.Texture.knv";
constexpr const char* ComicFontPath = "Media\\Font\\Comic.Font.knv";
constexpr const char* ComicTrueType = "DejaVuSansCondensed-Bold.ttf";
constexpr u32 ComicPixelHeight = 32;
// Empty rows above and below each glyph's line. The mode gives its texts a
// line height (0.2 of the screen's half height on the menus, 0.3 on the
// HUD) and places them at fixed points beside its models: the letters take
// about two thirds of the line, so that the names stand clear of the
// pilots' portraits and the longest texts stay on the screen.
constexpr u32 ComicLeadingAbove = 8;
constexpr u32 ComicLeadingBelow = 9;
constexpr s32 ComicOutline = 2; // texels
constexpr u16 GroundSandMaterial = 5;
constexpr f32 GroundHalfSize = 400.f;
constexpr const char* CourseTourName = "CourseTour";

// The land yacht's polar: boat speed by wind angle, for two wind speeds.
const char* const YachtPolar = "VPP_FILE\r\n2\r\n"
                               "20 5 0 0 0.7853982 6 1.5707964 10 2.3561945 9 3.1415927 5 0 0\r\n"
                               "150 5 0 0 0.7853982 20 1.5707964 30 2.3561945 25 3.1415927 15 0 0\r\n";

// ------------------------------------------------------------- the font

// A dark rim round every glyph, inside its own cell: the mode draws its
// texts white, on the menus' pale sand as on the sky and the course, and the
// rim keeps them readable on both. Each texel's alpha becomes the largest
// coverage within the radius; its colour stays white where the glyph itself
// covers it and darkens to black over the rim.
void OutlineGlyphs(SFontAtlas& atlas, s32 radius)
{
    const auto texel = [&atlas](u32 x, u32 y) { return (static_cast<size_t>(y) * atlas.m_Width + x) * 4; };
    std::vector<u8> coverage;
    for (const SPlugGlyph& glyph : atlas.m_Glyphs)
    {
        const u32 x0 = static_cast<u32>(std::lround(glyph.m_Left * static_cast<f32>(atlas.m_Width)));
        const u32 x1 = std::min(atlas.m_Width, static_cast<u32>(std::lround(glyph.m_Right * atlas.m_Width)));
        const u32 y0 = static_cast<u32>(std::lround(glyph.m_Top * static_cast<f32>(atlas.m_Height)));
        const u32 y1 =
            std::min(atlas.m_Height, static_cast<u32>(std::lround(glyph.m_Bottom * atlas.m_Height)));
        if (x1 <= x0 || y1 <= y0)
            continue;
        const u32 w = x1 - x0, h = y1 - y0;
        coverage.assign(static_cast<size_t>(w) * h, 0);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                coverage[static_cast<size_t>(y) * w + x] = atlas.m_Texels[texel(x0 + x, y0 + y) + 3];
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
            {
                u8 rim = 0;
                for (s32 dy = -radius; dy <= radius; ++dy)
                    for (s32 dx = -radius; dx <= radius; ++dx)
                    {
                        const s32 sx = static_cast<s32>(x) + dx, sy = static_cast<s32>(y) + dy;
                        if (dx * dx + dy * dy > radius * radius || sx < 0 || sy < 0 ||
                            sx >= static_cast<s32>(w) || sy >= static_cast<s32>(h))
                            continue;
                        rim = std::max(rim, coverage[static_cast<size_t>(sy) * w + static_cast<u32>(sx)]);
                    }
                const u8 own = coverage[static_cast<size_t>(y) * w + x];
                const size_t at = texel(x0 + x, y0 + y);
                const u8 grey = rim == 0 ? 0 : static_cast<u8>(255u * own / rim);
                atlas.m_Texels[at] = atlas.m_Texels[at + 1] = atlas.m_Texels[at + 2] = grey;
                atlas.m_Texels[at + 3] = rim;
            }
    }
}

// The atlas laid out again with every cell taller by the rows above and
// below its glyph (the base line moved down by the rows above); false when
// the cells no longer fit one atlas.
bool AddComicLeading(SFontAtlas& atlas, u32 above, u32 below)
{
    constexpr u32 Pad = 1;
    const u32 oldHeight = atlas.m_CellHeight;
    const u32 cellHeight = oldHeight + above + below;
    const u32 width = atlas.m_Width;
    std::vector<std::pair<u32, u32>> places(atlas.m_Glyphs.size());
    u32 x = Pad, y = Pad;
    for (size_t i = 0; i < atlas.m_Glyphs.size(); ++i)
    {
        const u32 w = atlas.m_Glyphs[i].m_Advance;
        if (x + w + Pad > width)
        {
            x = Pad;
            y += cellHeight + Pad;
        }
        places[i] = {x, y};
        x += w + Pad;
    }
    u32 height = 1;
    while (height < y + cellHeight + Pad)
        height *= 2;
    if (height > FontAtlasMaxSide)
        return false;
    std::vector<u8> texels(static_cast<size_t>(width) * height * 4, 0);
    for (size_t t = 0; t < texels.size(); t += 4)
        texels[t] = texels[t + 1] = texels[t + 2] = 0xFF;
    for (size_t i = 0; i < atlas.m_Glyphs.size(); ++i)
    {
        SPlugGlyph& glyph = atlas.m_Glyphs[i];
        const u32 x0 = static_cast<u32>(std::lround(glyph.m_Left * static_cast<f32>(atlas.m_Width)));
        const u32 y0 = static_cast<u32>(std::lround(glyph.m_Top * static_cast<f32>(atlas.m_Height)));
        const u32 w = glyph.m_Advance;
        const auto [nx, ny] = places[i];
        for (u32 row = 0; row < oldHeight && y0 + row < atlas.m_Height; ++row)
            for (u32 col = 0; col < w && x0 + col < atlas.m_Width; ++col)
                for (u32 k = 0; k < 4; ++k)
                    texels[(static_cast<size_t>(ny + above + row) * width + nx + col) * 4 + k] =
                        atlas.m_Texels[(static_cast<size_t>(y0 + row) * atlas.m_Width + x0 + col) * 4 + k];
        glyph.m_Left = static_cast<f32>(nx) / static_cast<f32>(width);
        glyph.m_Top = static_cast<f32>(ny) / static_cast<f32>(height);
        glyph.m_Right = static_cast<f32>(nx + w) / static_cast<f32>(width);
        glyph.m_Bottom = static_cast<f32>(ny + cellHeight) / static_cast<f32>(height);
    }
    atlas.m_Texels = std::move(texels);
    atlas.m_Height = height;
    atlas.m_CellHeight = cellHeight;
    atlas.m_BaseLine += above;
    return true;
}

const SFontAtlas* GetComicAtlas(CDataBuildContext& context)
{
    static SFontAtlas s_Atlas;
    static bool s_Made = false;
    if (!s_Made)
    {
        std::string error;
        if (!RenderFontAtlas(context.GetFontFolder() + "/" + ComicTrueType, ComicPixelHeight, s_Atlas, error))
        {
            std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
            return nullptr;
        }
        if (!AddComicLeading(s_Atlas, ComicLeadingAbove, ComicLeadingBelow))
        {
            std::fprintf(stderr, "salvorin2-data: the glyphs of %s with their leading do not fit one atlas\n",
                         ComicTrueType);
            return nullptr;
        }
        OutlineGlyphs(s_Atlas, ComicOutline);
        s_Made = true;
    }
    return &s_Atlas;
}

CMwNod* MakeComicBitmap(CDataBuildContext& context, const SDataProduct&)
{
    const SFontAtlas* atlas = GetComicAtlas(context);
    return atlas ? NewPixelsBitmap(atlas->m_Width, atlas->m_Height, atlas->m_Texels, false) : nullptr;
}

CMwNod* MakeComicFont(CDataBuildContext& context, const SDataProduct&)
{
    const SFontAtlas* atlas = GetComicAtlas(context);
    CPlugBitmap* bitmap = context.FindAs<CPlugBitmap>(EDataRoot::GameData, ComicBitmapPath);
    if (atlas == nullptr || bitmap == nullptr)
        return nullptr;
    CPlugFontBitmap* font = new CPlugFontBitmap;
    font->SetBitmap(bitmap);
    font->SetGlyphs(atlas->m_Glyphs.data(), static_cast<u32>(atlas->m_Glyphs.size()));
    font->SetMetrics(atlas->m_CellHeight, atlas->m_BaseLine);
    font->SetIsAlphaBlended(true);
    return font;
}

// ------------------------------------------------------------- meshes and shapes

constexpr f32 Blue[4] = {0.15f, 0.3f, 0.85f, 1.f};
constexpr f32 Black[4] = {0.1f, 0.1f, 0.1f, 1.f};
constexpr f32 Wood[4] = {0.6f, 0.45f, 0.25f, 1.f};
constexpr f32 Canvas[4] = {0.95f, 0.95f, 0.9f, 1.f};
constexpr f32 Sand[4] = {0.87f, 0.76f, 0.5f, 1.f};
constexpr f32 SandDark[4] = {0.8f, 0.68f, 0.42f, 1.f};
constexpr f32 CheckRed[4] = {0.9f, 0.15f, 0.1f, 1.f};
constexpr f32 NextGreen[4] = {0.15f, 0.85f, 0.25f, 1.f};
constexpr f32 Gold[4] = {1.f, 0.8f, 0.1f, 1.f};
constexpr f32 HeartRed[4] = {0.9f, 0.1f, 0.25f, 1.f};
constexpr f32 SpecialCyan[4] = {0.2f, 0.8f, 0.9f, 1.f};

// ------------------------------------------------------------- the yacht

// Half extents of the box whose inertia the yacht's body gets: the side
// wheels 1 m out, the hull's height, the front wheel 2 m ahead and the side
// ones 1 m behind, with their radius.
constexpr GmVec3 YachtInertiaHalfDiag{1.f, 0.4f, 1.7f};
// The radius (m) of the circle the yacht runs on at full lock, whatever its
// speed (its yaw rate is its speed over this radius): a land yacht's turning
// circle, some four lengths of its 3.6 m across. A tuning's own 1 m made it
// spin on the spot: a quarter turn for a 0.3 s tap of the key under way.
constexpr f32 YachtTurningRadius = 15.f;

CMwNod* MakeYacht(CDataBuildContext&, const SDataProduct&)
{
    const GmVec3 hull{0.5f, 0.2f, 1.6f};
    CPlugTree* root = ModeNode("SandYacht", {0.f, 0.f, 0.f}, nullptr, Blue);
    root->AddChild(
        ModeNode(CGalevin::HullName, {0.f, 0.6f, 0.f}, &hull, Blue, ModeShape(GmSurfType_Box, hull)));
    const GmVec3 wheel{0.4f, 0.4f, 0.15f};
    root->AddChild(ModeNode("FrontWheel", {0.f, 0.4f, 2.f}, &wheel, Black,
                            ModeShape(GmSurfType_Sphere, {0.4f, 0.4f, 0.4f})));
    const char* arms[] = {"LeftAbsorberAngular", "RightAbsorberAngular"};
    const char* wheels[] = {"LeftWheel", "RightWheel"};
    for (u32 side = 0; side < 2; ++side)
    {
        const GmVec3 beam{0.5f, 0.05f, 0.05f};
        CPlugTree* arm = ModeNode(arms[side], {side == 0 ? -0.5f : 0.5f, 0.4f, -1.f}, &beam, Wood);
        arm->AddChild(ModeNode(wheels[side], {side == 0 ? -0.5f : 0.5f, 0.f, 0.f}, &wheel, Black,
                               ModeShape(GmSurfType_Sphere, {0.4f, 0.4f, 0.4f})));
        root->AddChild(arm);
    }
    const GmVec3 pole{0.05f, 3.f, 0.05f};
    CPlugTree* mast = ModeNode("Mast", {0.f, 0.8f, 0.4f}, &pole, Wood);
    const GmVec3 cloth{0.02f, 2.5f, 1.2f};
    mast->AddChild(ModeNode("Sail", {0.f, 3.f, -1.2f}, &cloth, Canvas));
    mast->AddChild(ModeNode("MastCollision", {0.f, 6.f, 0.f}, nullptr, Wood,
                            ModeShape(GmSurfType_Sphere, {0.2f, 0.2f, 0.2f})));
    root->AddChild(mast);

    // The mode sets up the wheels and the automatic sail of each player's
    // copy: the file holds the yacht as loading gives it back.
    auto* yacht = new CSceneToySandYacht;
    yacht->SetIdName("BlueSandYacht");
    // The body turns with the inertia of a box of its own mass over the
    // wheels' extent (a tuning's own is that of a 1 kg cube): the wheels'
    // contacts then carry its weight instead of spinning it, so it stands
    // still and runs straight.
    CSceneToyVehicleTuning* tuning = yacht->GetCurrentTuning();
    tuning->m_InertiaMass = tuning->m_Mass;
    tuning->m_InertiaHalfDiag = YachtInertiaHalfDiag;
    tuning->m_SteerRadiusMin = YachtTurningRadius;
    yacht->SetSolid(CMwNodRef<CPlugSolid>(ModeSolid(root, 300.f)).Get());
    CMwNodRef<CPlugFileText> polar(new CPlugFileText);
    polar->SetText(YachtPolar);
    yacht->SetVppFile(polar.Get());
    return yacht;
}

// ------------------------------------------------------------- the race

GmIso4 At(f32 x, f32 y, f32 z)
{
    GmIso4 location = GmIso4Identity;
    location.SetTranslation(x, y, z);
    return location;
}

// A mobil of the scene with its own solid, placed and named, in the
// collision group: the ground is built (the yachts collide with it), the
// checkpoints and bonuses detect the yachts that touch them.
CSceneMobil* AddMobil(CSceneSector* sector, const char* name, CPlugTree* root, const GmIso4& at, u32 group)
{
    CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
    mobil->SetIdName(name);
    mobil->SetSolid(CMwNodRef<CPlugSolid>(ModeSolid(root, 1.f)).Get());
    mobil->GetItem()->SetCollisionGroup(group);
    sector->AddMobil(mobil.Get(), at);
    return mobil.Get();
}

// The course, in the order of a lap: the two start places side by side
// facing +x, across the mode's wind (which blows toward -z), the first gate
// straight ahead of them, the second up the wind on a close reach, the third
// back across it, and the way home down the wind. Each gate faces the leg
// that arrives at it.
const GmVec3 GalevinStartPlaces[] = {{-20.f, 1.f, -64.f}, {-20.f, 1.f, -56.f}};
const struct
{
    const char* m_Name;
    GmVec3 m_At;
    GmVec3 m_Facing;
} GalevinCourseGates[] = {{"CheckPointA", {60.f, 4.f, -60.f}, {1.f, 0.f, 0.f}},
                          {"CheckPointB", {150.f, 4.f, 30.f}, {1.f, 0.f, 1.f}},
                          {"CheckPointC", {-90.f, 4.f, 60.f}, {-8.f, 0.f, 1.f}}};

// A location at the point whose forward axis (Z) is the horizontal
// direction, upright.
GmIso4 GalevinFacing(const GmVec3& at, const GmVec3& direction)
{
    GmIso4 location = GmIso4Identity;
    const GmVec3 up{0.f, 1.f, 0.f};
    const GmVec3 forward = GmVec3{direction.x, 0.f, direction.z}.GetNormalized();
    location.m_Rot.SetColumn(0, up.Cross(forward));
    location.m_Rot.SetColumn(1, up);
    location.m_Rot.SetColumn(2, forward);
    location.SetTranslation(at.x, at.y, at.z);
    return location;
}

// The course's tour: a closed loop a few metres above the sand, from the
// start places through the three gates and back, one key time unit per
// metre. The menu's race preview flies it.
void AddCourseTour(CScene3d* scene, CSceneSector* sector)
{
    const GmVec3 points[] = {{-20.f, 6.f, -60.f}, {60.f, 6.f, -60.f}, {150.f, 6.f, 30.f}, {30.f, 6.f, 50.f},
                             {-90.f, 6.f, 60.f},  {-15.f, 6.f, 0.f},  {-20.f, 6.f, -60.f}};
    ModeTourPath(scene, sector, CourseTourName, points, 1.f);
}

// Daylight: a sun high over the course and an ambient light, so that the
// sand, the yachts and the gates show their colours (a sector's default
// ambient light alone leaves them at a third of them).
void AddGalevinDaylight(CSceneSector* sector)
{
    CMwNodRef<CSceneLight> sun(new CSceneLight);
    sun->CreateDirectional(GmVec3{0.55f, 0.55f, 0.5f});
    GmIso4 place = GmIso4Identity;
    place.m_Rot.SetFromDir(GmVec3{0.35f, -1.f, 0.2f}.GetNormalized());
    sector->AddObject(sun.Get(), place);
    CMwNodRef<CSceneLight> ambient(new CSceneLight);
    ambient->CreateAmbient(GmVec3{0.6f, 0.6f, 0.6f});
    sector->AddObject(ambient.Get(), GmIso4Identity);
}

constexpr f32 SandPatchSize = 25.f;
constexpr f32 SandPatchTop = 0.02f; // over the slab's top

// The darker patches of the ground's chequer, drawn only (the slab below
// carries the ground's collision).
CPlugTree* NewGalevinSandPatches()
{
    std::vector<std::pair<GmVec3, GmVec3>> patches;
    const s32 half = static_cast<s32>(GroundHalfSize / SandPatchSize);
    for (s32 i = -half; i < half; ++i)
        for (s32 j = -half; j < half; ++j)
            if ((i + j) % 2 == 0)
            {
                const f32 x = static_cast<f32>(i) * SandPatchSize, z = static_cast<f32>(j) * SandPatchSize;
                patches.push_back({{x, 0.f, z}, {x + SandPatchSize, SandPatchTop, z + SandPatchSize}});
            }
    CPlugTree* tree = ModeNode("SandPatches", {0.f, 0.f, 0.f}, nullptr, SandDark);
    const CMwNodRef<CPlugVisualIndexedTriangles> visual(ModeBoxesVisual(patches));
    const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    shader->SetColors(SandDark, true, true);
    tree->SetVisual(visual.Get(), shader.Get(), false);
    return tree;
}

constexpr f32 GateHalfWidth = 12.f;
constexpr f32 GateHalfHeight = 4.f;

// A gate, its origin half way up the way through it: two posts striped red
// and white, the marks a pilot aims between, and a banner over the way. The
// trigger's box fills the way between the posts.
CPlugTree* NewGalevinGate(const char* name)
{
    const GmVec3 way{GateHalfWidth, GateHalfHeight, 1.f};
    CPlugTree* root = ModeNode(name, {0.f, 0.f, 0.f}, nullptr, CheckRed, ModeShape(GmSurfType_Box, way));
    const GmVec3 stripe{0.4f, 1.5f, 0.4f};
    for (f32 side : {-1.f, 1.f})
        for (u32 i = 0; i < 3; ++i)
            root->AddChild(
                ModeNode(i % 2 == 0 ? "PostRed" : "PostWhite",
                         {side * (GateHalfWidth + stripe.x), 3.f * static_cast<f32>(i) - 2.5f, 0.f}, &stripe,
                         i % 2 == 0 ? CheckRed : Canvas));
    const GmVec3 banner{GateHalfWidth, 0.6f, 0.1f};
    root->AddChild(ModeNode("Banner", {0.f, GateHalfHeight + 0.6f, 0.f}, &banner, CheckRed));
    // The mark of the next gate: a green band over the banner and a green
    // beacon high over the way, seen from afar; the mode shows it while the
    // gate is a pilot's next one.
    CPlugTree* mark = ModeNode(CGalevin::NextMarkName, {0.f, GateHalfHeight + 2.f, 0.f}, nullptr, NextGreen);
    const GmVec3 band{GateHalfWidth, 0.5f, 0.15f};
    mark->AddChild(ModeNode("NextBand", {0.f, 0.f, 0.f}, &band, NextGreen));
    const GmVec3 beacon{1.5f, 1.5f, 0.3f};
    mark->AddChild(ModeNode("NextBeacon", {0.f, 4.f, 0.f}, &beacon, NextGreen));
    mark->SetFlag(CPlugTree::Flag_IsVisible, false);
    root->AddChild(mark);
    return root;
}

CMwNod* MakeLevel01(CDataBuildContext&, const SDataProduct&)
{
    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(0);
    AddGalevinDaylight(sector);
    // A pale blue sky behind the course, seen far enough for the loop.
    scene->m_CameraClearColor = GmVec3{0.55f, 0.75f, 0.95f};

    // The ground: a flat slab of sand, its top at height 0, patched with
    // darker sand in a chequer the eye measures the speed by.
    const GmVec3 slab{GroundHalfSize, 1.f, GroundHalfSize};
    CPlugTree* ground = ModeNode("Ground", {0.f, 0.f, 0.f}, nullptr, Sand, nullptr);
    ground->AddChild(
        ModeNode("Slab", {0.f, -1.f, 0.f}, &slab, Sand, ModeShape(GmSurfType_Box, slab, GroundSandMaterial)));
    ground->AddChild(NewGalevinSandPatches());
    AddMobil(sector, "Ground", ground, GmIso4Identity, EHmsCollisionGroup_Build);

    // Gravity.
    const CMwNodRef<CSceneField> gravity(new CSceneField);
    gravity->SetIdName("Gravity");
    sector->AddObject(gravity.Get(), GmIso4Identity);
    gravity->SwitchOn();

    for (const GmVec3& start : GalevinStartPlaces)
        sector->AddObject(CMwNodRef<CSceneLocation>(new CSceneLocation).Get(),
                          GalevinFacing(start, {1.f, 0.f, 0.f}));

    CGalevinRace* race = new CGalevinRace; // handed back without a reference of ours
    race->InitProps();
    race->SetScene(scene.Get());
    auto* triggers = static_cast<CGameStageTriggers*>(race->FindProp(CGameStageTriggers::ClassId));

    // The checkpoints: the gates, A -> B -> C -> A.
    CGalevinCheckPoint* points[std::size(GalevinCourseGates)] = {};
    for (u32 i = 0; i < std::size(GalevinCourseGates); ++i)
    {
        const auto& gate = GalevinCourseGates[i];
        CSceneMobil* mobil = AddMobil(sector, gate.m_Name, NewGalevinGate(gate.m_Name),
                                      GalevinFacing(gate.m_At, gate.m_Facing), EHmsCollisionGroup_Detection);
        CMwNodRef<CGalevinCheckPoint> point(new CGalevinCheckPoint);
        point->SetIdName(gate.m_Name);
        triggers->AddTrigger(point.Get());
        point->SetMobil(mobil);
        points[i] = point.Get();
    }
    for (u32 i = 0; i < std::size(points); ++i)
        points[i]->SetNextCheckPoint(points[(i + 1) % std::size(points)]);
    race->SetMainCheckPoint(points[0]);

    // The bonuses, one on each leg, switched on together by their group.
    CMwNodRef<CGameTriggerGroup> group(new CGameTriggerGroup);
    group->SetIdName(CGalevin::BonusGroupName);
    triggers->AddTrigger(group.Get());
    const struct
    {
        const char* m_Name;
        u32 m_Type;
        f32 m_Respawn;
        const f32 (&m_Colour)[4];
        GmIso4 m_At;
    } bonuses[] = {
        {"Heart", GalevinBonus_Heart, CGalevinBonus::HeartRespawnSeconds, HeartRed, At(105.f, 1.5f, -15.f)},
        {"Gold", GalevinBonus_Gold, CGalevinBonus::GoldRespawnSeconds, Gold, At(30.f, 1.5f, 45.f)},
        {"Special", GalevinBonus_Special, CGalevinBonus::SpecialRespawnSeconds, SpecialCyan,
         At(-15.f, 1.5f, 0.f)}};
    const GmVec3 token{1.f, 1.f, 0.25f};
    for (const auto& b : bonuses)
    {
        CSceneMobil* mobil = AddMobil(sector, b.m_Name,
                                      ModeNode(b.m_Name, {0.f, 0.f, 0.f}, &token, b.m_Colour,
                                               ModeShape(GmSurfType_Sphere, {1.2f, 1.2f, 1.2f})),
                                      b.m_At, EHmsCollisionGroup_Detection);
        CMwNodRef<CGalevinBonus> bonus(new CGalevinBonus);
        bonus->SetIdName(b.m_Name);
        bonus->m_BonusType = b.m_Type;
        // Stored as loading sets them, so the file reads back unchanged.
        bonus->m_IsRespawning = 1;
        bonus->m_RespawningTime = b.m_Respawn;
        triggers->AddTrigger(bonus.Get());
        bonus->SetMobil(mobil);
        group->AddTrigger(bonus.Get());
    }
    AddCourseTour(scene.Get(), sector);
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
        if (CSceneMobil* mobil = scene->GetMobil(i))
            mobil->SettleStaticFlags();
    return race;
}

// ------------------------------------------------------------- 2D models

// The colours of a model of the menus or the HUD, emitted without ambient
// or diffuse light, as the game's own HUD draws its elements: a 2D scene is
// drawn with whatever lights the scene drawn before it left on (the menus'
// dim ambient light, the race's sun).
void GalevinEmitColours(CPlugTree* tree)
{
    CPlugShader* shader = tree->GetShader();
    if (shader != nullptr && shader->IsKindOf(CPlugShaderGeneric::ClassId))
    {
        auto* generic = static_cast<CPlugShaderGeneric*>(shader);
        f32 rgba[4] = {1.f, 1.f, 1.f, 1.f};
        bool ambient = false, diffuse = false;
        generic->GetColors(rgba, ambient, diffuse);
        generic->SetUseAmbientDiffuse(false, false);
        const f32 rgb[3] = {rgba[0], rgba[1], rgba[2]};
        generic->SetEmissive(true, rgb, false);
    }
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        if (CPlugTree* child = tree->GetChild(i))
            GalevinEmitColours(child);
}

// The solid of a 2D model whose colours are emitted.
CPlugSolid* GalevinFlatSolid(CPlugTree* root)
{
    GalevinEmitColours(root);
    return ModeSolid(root, 0.f);
}

// A text in the mode's font, white with its dark rim, of the line height,
// its middle at the point; null without the font.
CPlugTree* NewGalevinText(CDataBuildContext& context, const char* text, f32 lineHeight, const GmVec3& middle)
{
    auto* font = context.FindAs<CPlugFontBitmap>(EDataRoot::GameData, ComicFontPath);
    if (font == nullptr)
        return nullptr;
    auto* tree = new CPlugTree; // owned by its parent
    tree->SetIdName("Text");
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    font->FillTextVisual(tree, static_cast<u32>(std::strlen(text)), text, GmVec2{lineHeight, 1.f}, white,
                         false);
    // The font's blended letters receive no shadow, as a loaded shader that
    // blends does not: the file holds what loading it gives back.
    if (CPlugShader* shader = tree->GetShader(); shader != nullptr && shader->IsTranslucentBlended())
        shader->SetReceivers(false, shader->HasFlag(CPlugShader::Flag_ProjectorReceiver));
    tree->UpdateBBox(true);
    tree->SetUseLocation(true);
    tree->SetLocationTranslation(middle - tree->GetBBox().m_Center);
    tree->UpdateBBox(true);
    return tree;
}

// ------------------------------------------------------------- the menu models

// The menus' models, in 2D scene units (x grows to the left of the screen):
// pilots as figures of two boxes, the cursor a frame around a pilot's
// figure, the race picture, the arrows and the loading sign flat boxes.
// The pilots' colours are the mode's own: their yachts' hulls take them.
constexpr const f32 (&PilotColours)[6][4] = CGalevin::PilotColours;
constexpr f32 MenuRed[4] = {0.85f, 0.15f, 0.1f, 1.f};
constexpr f32 MenuDark[4] = {0.2f, 0.15f, 0.1f, 1.f};
// A pilot's figure stands below its place: the menus write the pilot's name
// above and to the side of the place, two lines reaching down to 0.12 below
// it, and the next row's names begin 0.4 below the first row's figures. The
// bottom row's places are 0.625 above the screen's lower edge: the cursor's
// frame ends just inside it.
constexpr f32 PilotHeadY = -0.195f;
constexpr f32 PilotBodyY = -0.285f;
constexpr f32 PilotBodyHalfHeight = 0.055f;
constexpr f32 PilotFrameTop = -0.14f;
constexpr f32 PilotFrameBottom = -0.35f;

CPlugSolid* NewMenuBox(const char* name, const GmVec3& half, const f32 (&rgba)[4])
{
    return GalevinFlatSolid(ModeNode(name, {0.f, 0.f, 0.f}, &half, rgba));
}

template <u32 Pilot>
CMwNod* MakeMenuPilot(CDataBuildContext&, const SDataProduct&)
{
    CPlugTree* root = ModeNode("Pilot", {0.f, 0.f, 0.f}, nullptr, Black);
    const GmVec3 body = {0.06f, PilotBodyHalfHeight, 0.01f};
    const GmVec3 head = {0.035f, 0.035f, 0.01f};
    root->AddChild(ModeNode("Body", {0.f, PilotBodyY, 0.f}, &body, PilotColours[Pilot]));
    root->AddChild(ModeNode("Head", {0.f, PilotHeadY, 0.f}, &head, Canvas));
    return GalevinFlatSolid(root);
}

CMwNod* MakeMenuSelectPlayer(CDataBuildContext&, const SDataProduct&)
{
    CPlugTree* root = ModeNode("Cursor", {0.f, 0.f, 0.f}, nullptr, Black);
    const f32 middle = 0.5f * (PilotFrameTop + PilotFrameBottom);
    const f32 half = 0.5f * (PilotFrameTop - PilotFrameBottom);
    const GmVec3 bar = {0.12f, 0.01f, 0.01f};
    const GmVec3 side = {0.01f, half, 0.01f};
    root->AddChild(ModeNode("Top", {0.f, PilotFrameTop, 0.f}, &bar, MenuRed));
    root->AddChild(ModeNode("Bottom", {0.f, PilotFrameBottom, 0.f}, &bar, MenuRed));
    root->AddChild(ModeNode("Left", {-0.12f, middle, 0.f}, &side, MenuRed));
    root->AddChild(ModeNode("Right", {0.12f, middle, 0.f}, &side, MenuRed));
    return GalevinFlatSolid(root);
}

CMwNod* MakeMenuRaceDemo(CDataBuildContext&, const SDataProduct&)
{
    return NewMenuBox("RaceDemo", {0.6f, 0.45f, 0.01f}, Sand);
}

CMwNod* MakeMenuSelectRace(CDataBuildContext&, const SDataProduct&)
{
    CPlugTree* root = ModeNode("SelectRace", {0.f, 0.f, 0.f}, nullptr, Black);
    const GmVec3 bar = {0.62f, 0.015f, 0.01f};
    const GmVec3 side = {0.015f, 0.47f, 0.01f};
    root->AddChild(ModeNode("Top", {0.f, 0.32f, 0.f}, &bar, MenuRed));
    root->AddChild(ModeNode("Bottom", {0.f, -0.62f, 0.f}, &bar, MenuRed));
    root->AddChild(ModeNode("Left", {-0.62f, -0.15f, 0.f}, &side, MenuRed));
    root->AddChild(ModeNode("Right", {0.62f, -0.15f, 0.f}, &side, MenuRed));
    return GalevinFlatSolid(root);
}

// Side 1: the arrow on the left of the race picture, pointing left.
template <int Side>
CMwNod* MakeMenuArrow(CDataBuildContext&, const SDataProduct&)
{
    CPlugTree* root = ModeNode(Side > 0 ? "ArrowLeft" : "ArrowRight", {0.f, 0.f, 0.f}, nullptr, Black);
    const GmVec3 shaft = {0.04f, 0.015f, 0.01f};
    const GmVec3 tip = {0.015f, 0.04f, 0.01f};
    root->AddChild(ModeNode("Shaft", {0.7f * Side, 0.f, 0.f}, &shaft, MenuDark));
    root->AddChild(ModeNode("Tip", {0.75f * Side, 0.f, 0.f}, &tip, MenuDark));
    return GalevinFlatSolid(root);
}

// The loading sign: "Loading..." on a gold plate, low on the page (the
// model is placed at the page's middle), below the split screen's two
// pilots, their names and the "Vs" between them.
constexpr f32 LoadingSignY = -0.55f;

CMwNod* MakeMenuLoading(CDataBuildContext& context, const SDataProduct&)
{
    CPlugTree* root = ModeNode("Loading", {0.f, 0.f, 0.f}, nullptr, Gold);
    const GmVec3 plate = {0.3f, 0.09f, 0.01f};
    root->AddChild(ModeNode("Plate", {0.f, LoadingSignY, 0.02f}, &plate, Gold));
    GalevinEmitColours(root);
    if (CPlugTree* text = NewGalevinText(context, "Loading...", 0.16f, {0.f, LoadingSignY, 0.f}))
        root->AddChild(text);
    return ModeSolid(root, 0.f);
}

// ------------------------------------------------------------- the race's HUD

// The HUD's icons, in 2D scene units (x to the left): a heart, a gold pan, and four fans
// cheering (figures like the menu's pilots, arms up); the logo over the
// race; the wind indicator's arrow (its root's shader takes the pull's
// colour) and the sun far away over the course.
constexpr f32 LogoBlue[4] = {0.1f, 0.2f, 0.55f, 1.f};
constexpr f32 SunWhite[4] = {1.f, 0.95f, 0.7f, 1.f};

CMwNod* MakeHudHeart(CDataBuildContext&, const SDataProduct&)
{
    CPlugTree* root = ModeNode("Heart", {0.f, 0.f, 0.f}, nullptr, HeartRed);
    const GmVec3 lobe = {0.04f, 0.05f, 0.01f};
    const GmVec3 point = {0.035f, 0.035f, 0.01f};
    root->AddChild(ModeNode("LeftLobe", {-0.035f, 0.02f, 0.f}, &lobe, HeartRed));
    root->AddChild(ModeNode("RightLobe", {0.035f, 0.02f, 0.f}, &lobe, HeartRed));
    root->AddChild(ModeNode("Point", {0.f, -0.04f, 0.f}, &point, HeartRed));
    return GalevinFlatSolid(root);
}

CMwNod* MakeHudGoldPan(CDataBuildContext&, const SDataProduct&)
{
    CPlugTree* root = ModeNode("GoldPan", {0.f, 0.f, 0.f}, nullptr, Gold);
    const GmVec3 pan = {0.07f, 0.025f, 0.01f};
    const GmVec3 handle = {0.05f, 0.008f, 0.01f};
    const GmVec3 nugget = {0.015f, 0.012f, 0.01f};
    root->AddChild(ModeNode("Pan", {0.f, 0.f, 0.f}, &pan, Wood));
    root->AddChild(ModeNode("Handle", {-0.11f, 0.01f, 0.f}, &handle, Wood));
    root->AddChild(ModeNode("Nugget", {-0.02f, 0.035f, -0.005f}, &nugget, Gold));
    root->AddChild(ModeNode("Nugget2", {0.025f, 0.03f, -0.005f}, &nugget, Gold));
    return GalevinFlatSolid(root);
}

template <u32 Fan>
CMwNod* MakeHudFan(CDataBuildContext&, const SDataProduct&)
{
    // Fans in the colours of pilots 0, 1, 3 and 4.
    constexpr u32 Colour[4] = {0, 1, 3, 4};
    const f32(&rgba)[4] = PilotColours[Colour[Fan]];
    CPlugTree* root = ModeNode("Fan", {0.f, 0.f, 0.f}, nullptr, rgba);
    const GmVec3 body = {0.07f, 0.11f, 0.01f};
    const GmVec3 head = {0.05f, 0.05f, 0.01f};
    const GmVec3 arm = {0.015f, 0.07f, 0.01f};
    root->AddChild(ModeNode("Body", {0.f, -0.05f, 0.f}, &body, rgba));
    root->AddChild(ModeNode("Head", {0.f, 0.12f, 0.f}, &head, Canvas));
    root->AddChild(ModeNode("LeftArm", {-0.1f, 0.1f, 0.f}, &arm, rgba));
    root->AddChild(ModeNode("RightArm", {0.1f, 0.1f, 0.f}, &arm, rgba));
    return GalevinFlatSolid(root);
}

// The logo: a little yacht and the mode's name on a blue plate.
CMwNod* MakeLogo(CDataBuildContext& context, const SDataProduct&)
{
    CPlugTree* root = ModeNode("GalevinLogo", {0.f, 0.f, 0.f}, nullptr, LogoBlue);
    const GmVec3 plate = {0.22f, 0.07f, 0.01f};
    const GmVec3 sail = {0.025f, 0.04f, 0.01f};
    const GmVec3 hull = {0.05f, 0.01f, 0.01f};
    root->AddChild(ModeNode("Plate", {0.f, 0.f, 0.02f}, &plate, LogoBlue));
    root->AddChild(ModeNode("Sail", {0.16f, 0.015f, 0.f}, &sail, Canvas));
    root->AddChild(ModeNode("Hull", {0.16f, -0.04f, 0.f}, &hull, Gold));
    GalevinEmitColours(root);
    if (CPlugTree* text = NewGalevinText(context, "Galevin", 0.13f, {-0.05f, 0.f, 0.f}))
        root->AddChild(text);
    return ModeSolid(root, 0.f);
}

// An arrow along +z, the way the wind blows, seen from the chase cameras:
// shaft and head in one visual, so that the root's shader, which takes the
// sail's pull, colours all of it.
CMwNod* MakeWindIndicator(CDataBuildContext&, const SDataProduct&)
{
    const std::pair<GmVec3, GmVec3> boxes[] = {{{-0.25f, -0.25f, -2.f}, {0.25f, 0.25f, 2.f}},
                                               {{-0.8f, -0.25f, 2.f}, {0.8f, 0.25f, 2.6f}},
                                               {{-0.45f, -0.25f, 2.6f}, {0.45f, 0.25f, 3.1f}}};
    CPlugTree* root = ModeNode("WindIndicator", {0.f, 0.f, 0.f}, nullptr, Canvas);
    const CMwNodRef<CPlugVisualIndexedTriangles> visual(ModeBoxesVisual(boxes));
    const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    shader->SetColors(Canvas, true, true);
    root->SetVisual(visual.Get(), shader.Get(), false);
    return ModeSolid(root, 0.f);
}

CMwNod* MakeSolarFlare(CDataBuildContext&, const SDataProduct&)
{
    const GmVec3 disc = {40.f, 40.f, 40.f};
    return ModeSolid(ModeNode("SolarFlare", {0.f, 0.f, 0.f}, &disc, SunWhite), 0.f);
}

// ------------------------------------------------------------- the application

CMwNod* MakeGalevin(CDataBuildContext&, const SDataProduct&)
{
    return new CGalevin;
}
} // namespace

void AddDataProductsGalevin(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, ComicBitmapPath, CPlugBitmap::ClassId, &MakeComicBitmap);
    AddGameDataProduct(list, EDataSave::Knv, ComicFontPath, CPlugFontBitmap::ClassId, &MakeComicFont);
    AddGameDataProduct(list, EDataSave::Knv, "Mobil\\Vehicle\\SandYacht\\Blue.SandYacht.Knv",
                       CSceneToySandYacht::ClassId, &MakeYacht);
    AddGameDataProduct(list, EDataSave::Knv, "Galevin\\Level01.Galevin.Knv", CGalevinRace::ClassId,
                       &MakeLevel01);
    AddGameDataProduct(list, EDataSave::Knv, "Modes\\Galevin.Game.Knv", CGalevin::ClassId, &MakeGalevin);
    const struct
    {
        const char* m_Path;
        CMwNod* (*m_Make)(CDataBuildContext&, const SDataProduct&);
    } menuSolids[] = {
        {"Media\\Solid\\MenuPilotFemale1.Solid.knv", &MakeMenuPilot<0>},
        {"Media\\Solid\\MenuPilotFemale2.Solid.knv", &MakeMenuPilot<1>},
        {"Media\\Solid\\MenuPilotFemale3.Solid.knv", &MakeMenuPilot<2>},
        {"Media\\Solid\\MenuPilotMale1.Solid.knv", &MakeMenuPilot<3>},
        {"Media\\Solid\\MenuPilotMale2.Solid.knv", &MakeMenuPilot<4>},
        {"Media\\Solid\\MenuPilotMale3.Solid.knv", &MakeMenuPilot<5>},
        {"Media\\Solid\\MenuSelectPlayer.Solid.knv", &MakeMenuSelectPlayer},
        {"Media\\Solid\\MenuRaceDemo.Solid.knv", &MakeMenuRaceDemo},
        {"Media\\Solid\\MenuSelectRace.Solid.knv", &MakeMenuSelectRace},
        {"Media\\Solid\\MenuArrowLeft.Solid.knv", &MakeMenuArrow<1>},
        {"Media\\Solid\\MenuArrowRight.Solid.knv", &MakeMenuArrow<-1>},
        {"Media\\Solid\\MenuLoading.Solid.knv", &MakeMenuLoading},
    };
    for (const auto& solid : menuSolids)
        AddGameDataProduct(list, EDataSave::Knv, solid.m_Path, CPlugSolid::ClassId, solid.m_Make);
    CMwNod* (*const hudMakers[CGalevin::HudSolid_Count])(CDataBuildContext&, const SDataProduct&) = {
        &MakeHudHeart, &MakeHudGoldPan, &MakeHudFan<0>, &MakeHudFan<1>, &MakeHudFan<2>, &MakeHudFan<3>};
    for (u32 i = 0; i < CGalevin::HudSolid_Count; ++i)
        AddGameDataProduct(list, EDataSave::Knv, std::string("Media\\Solid\\") + CGalevin::HudSolidFiles[i],
                           CPlugSolid::ClassId, hudMakers[i]);
    const struct
    {
        const char* m_Name;
        CMwNod* (*m_Make)(CDataBuildContext&, const SDataProduct&);
    } raceSolids[] = {{CGalevin::LogoFile, &MakeLogo},
                      {CSceneToyWindIndicator::ModelFile, &MakeWindIndicator},
                      {CGalevinControlPlayer::SunFlareFile, &MakeSolarFlare}};
    for (const auto& solid : raceSolids)
        AddGameDataProduct(list, EDataSave::Knv, std::string("Media\\Solid\\") + solid.m_Name,
                           CPlugSolid::ClassId, solid.m_Make);
}
