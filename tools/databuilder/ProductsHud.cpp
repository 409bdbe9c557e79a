// The in-race display ("Ui\"): the panel solids the UI player loads by name
// ("Ui\Media\Solid\"), laid out from the tables of data/ui/ (HudLayout.h);
// the lighting scene the display's own scene is copied from ("Ui\Scene3d\");
// the four button shaders every panel uses for hover and selection
// ("Ui\Media\Shader\ShaderMaterial\").
#include "DataProducts.h"
#include "HudLayout.h"

#include "hms/HmsZone.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "regatta/OrqUIPlayer.h"
#include "scene/Scene3d.h"
#include "scene/SceneLight.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <cstdio>
#include <string>

namespace
{
constexpr const char* SolidFolder = "Ui\\Media\\Solid\\";
constexpr const char* SceneFolder = "Ui\\Scene3d\\";
constexpr const char* ShaderFolder = "Ui\\Media\\Shader\\ShaderMaterial\\";
constexpr const char* FontFolder = "Ui\\Media\\Font\\";

// The panel solids and their layout tables. The boat information panel is
// not made: a race never creates it.
struct SHudSolid
{
    const char* m_File;
    const char* m_Table;
};
const SHudSolid s_HudSolids[] = {
    {COrqUIPlayer::MainSolid, "ui/UIMain.tsv"},       {COrqUIPlayer::RulesSolid, "ui/UIISAFNew.tsv"},
    {COrqUIPlayer::PenaltySolid, "ui/UIPenalty.tsv"}, {COrqUIPlayer::ResultsSolid, "ui/UIENDCOURSE.tsv"},
    {COrqUIPlayer::ChatSolid, "ui/UIChat.tsv"},       {COrqUIPlayer::RadarSolid, "ui/UIRadarNew.tsv"},
    {COrqUIPlayer::HeelSolid, "ui/UIGite.tsv"},       {COrqUIPlayer::EfficiencySolid, "ui/UIEfficacite.tsv"},
    {COrqUIPlayer::CompassSolid, "ui/UICompas.tsv"},
};

// The button shaders: normal, hovered, selected, selected and hovered.
struct SButtonShader
{
    const char* m_File;
    f32 m_Rgb[3];
};
const SButtonShader s_ButtonShaders[] = {
    {"Button.ShaderMaterial.Knv", {0.25f, 0.35f, 0.5f}},
    {"ButtonFocus.ShaderMaterial.Knv", {0.55f, 0.7f, 0.9f}},
    {"ButtonSelected.ShaderMaterial.Knv", {0.2f, 0.6f, 0.25f}},
    {"ButtonSelectedFocus.ShaderMaterial.Knv", {0.5f, 0.9f, 0.45f}},
};

CMwNod* MakeHudSolid(CDataBuildContext& context, const SDataProduct& product)
{
    const char* table = s_HudSolids[product.m_Arg].m_Table;
    std::string text, error;
    SHudLayout layout;
    if (!context.ReadTable(table, text))
        error = "cannot read " + context.GetTableFolder() + "/" + table;
    else
        ParseHudLayout(text, table, layout, error);
    if (!error.empty())
    {
        std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
        return nullptr;
    }
    // The docks' handles are captioned in the display's font.
    CPlugFont* font =
        context.FindAs<CPlugFont>(EDataRoot::GameData, std::string(FontFolder) + COrqUIPlayer::FontName);
    if (font == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: the display needs the font %s\n", COrqUIPlayer::FontName);
        return nullptr;
    }
    // Kept in the form it loads back in: loading settles the captions' text
    // shaders' flags (a blended shader receives no shadows), so the solid as
    // built would not save back byte for byte once loaded.
    // Both are held by nobody yet.
    CPlugSolid* built = NewHudSolid(layout, font);
    CMwNod* loaded = built;
    if (built != nullptr && DuplicateNod(loaded, false) && loaded != nullptr && loaded != built)
    {
        if (loaded->IsKindOf(CPlugSolid::ClassId))
        {
            delete built;
            return loaded;
        }
        delete loaded;
    }
    return built;
}

// One sector, a white directional light from above and behind the viewer
// and a grey ambient light: the display's elements emit their colours, so
// the lights only serve what a panel adds with lit shaders. The sector's
// zone has no fog: the panels keep their colours at any depth.
CMwNod* MakeLightning(CDataBuildContext&, const SDataProduct&)
{
    CScene3d* scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector(0);
    if (CHmsZone* zone = sector->GetZone())
        zone->SetFogFormula(EHmsFogFormula_None);
    CMwNodRef<CSceneLight> sun(new CSceneLight);
    sun->CreateDirectional(GmVec3{1.f, 1.f, 1.f});
    GmIso4 place = GmIso4Identity;
    place.m_Rot.SetFromDir(GmVec3{0.f, -0.5f, 1.f});
    sector->AddObject(sun.Get(), place);
    CMwNodRef<CSceneLight> ambient(new CSceneLight);
    ambient->CreateAmbient(GmVec3{0.4f, 0.4f, 0.4f});
    sector->AddObject(ambient.Get(), GmIso4Identity);
    return scene;
}

CMwNod* MakeButtonShader(CDataBuildContext&, const SDataProduct& product)
{
    const SButtonShader& colour = s_ButtonShaders[product.m_Arg];
    CPlugShaderMaterial* shader = new CPlugShaderMaterial;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, colour.m_Rgb, false);
    return shader;
}
} // namespace

void AddDataProductsHud(CDataProductList& list)
{
    for (u32 i = 0; i < std::size(s_ButtonShaders); ++i)
        AddGameDataProduct(list, EDataSave::Knv, std::string(ShaderFolder) + s_ButtonShaders[i].m_File,
                           CPlugShaderMaterial::ClassId, &MakeButtonShader, i);
    AddGameDataProduct(list, EDataSave::Knv, std::string(SceneFolder) + COrqUIPlayer::SceneName,
                       CScene3d::ClassId, &MakeLightning);
    for (u32 i = 0; i < std::size(s_HudSolids); ++i)
        AddGameDataProduct(list, EDataSave::Knv, std::string(SolidFolder) + s_HudSolids[i].m_File,
                           CPlugSolid::ClassId, &MakeHudSolid, i);
}
