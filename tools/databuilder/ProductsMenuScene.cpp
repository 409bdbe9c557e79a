// The menus' 3D background, "OrqCommon\Scene3d\MenuBackground.Scene3d.Knv",
// then the menus whose pages show it (the main menu, AddMenuFileProducts).
//
// The scene is Cowes on a sunny day as a race there looks: a copy of the
// site scene "SceneSunny" (the sky dome "Sky", the sun, the ambient light,
// the fog and the clear colour) with the sky shader on the dome, the sea
// "Mer" as the race set-up lays it (the force 3 swell table, one grid tile
// of 40 x 40 points, the sunny sea shader), and the first boat of the
// catalogue at anchor ("Boat", an instance of the boat's menu preview solid:
// its class solid in its colours), seen from abreast through the scene's
// camera location. The shaders are those of the first device kind, which
// every device draws. Everything but the copied site scene is referred to by
// file.
#include "BoatTables.h"
#include "DataProducts.h"
#include "MenuFiles.h"
#include "MenuTables.h"
#include "SiteTable.h"

#include "geometry/GmIso4.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace
{
constexpr u32 Weather = 0; // "Sunny"
constexpr u32 Force = 3;   // the lightest swells
constexpr u32 SeaGridPoints = 40;
constexpr const char* DevicePart = "PC0";
// The boat: the first of the first class.
constexpr u32 BoatClass = 0;
constexpr u32 BoatIndex = 0;
// The boat lies at the origin, its bow towards +z. The camera stands
// abreast of it, a little aft (the bearing from the bow, degrees), a few
// metres up and some four boat lengths off; it looks at a point a third of
// the way up the rig, turned aside (by that share of the distance) so that
// the boat stands right of the menus' texts and the horizon lies a little
// below the middle of the screen.
constexpr f32 CameraBearing = 100.f;
constexpr f32 CameraHeight = 4.f;
constexpr f32 CameraDistanceInLengths = 4.5f;
constexpr f32 TargetHeightInMasts = 0.35f;
constexpr f32 LookAside = 0.5f;
constexpr f32 DegToRad = std::numbers::pi_v<f32> / 180.f;

std::string SiteScenePath()
{
    return std::string("OrqCommon\\Scene3d\\Scene") + s_SiteWeatherWords[Weather] + ".Scene3d.Knv";
}

std::string SkyShaderPath()
{
    return std::string("OrqCommon\\Media\\Shader\\ShaderApply\\ShaderSky") + s_SiteWeatherWords[Weather] +
           DevicePart + ".ShaderApply.Knv";
}

std::string SeaShaderPath()
{
    return std::string("OrqCommon\\Media\\Shader\\ShaderApply\\ShaderSea") + s_SiteWeatherWords[Weather] +
           DevicePart + ".ShaderApply.Knv";
}

std::string SwellTablePath()
{
    return "Cowes\\SeaHouleTable\\SeaHouleForce" + std::to_string(Force) + ".SeaHouleTable.Knv";
}

// The boat's preview solid, made by the Boats group.
std::string BoatSolidPath(const std::string& name)
{
    return "Menus\\Media\\Solid\\" + name + ".Solid.Knv";
}

template <class T>
T* Need(CDataBuildContext& context, const std::string& path)
{
    T* found = context.FindAs<T>(EDataRoot::GameData, path);
    if (found == nullptr)
        std::fprintf(stderr, "salvorin2-data: the menus' background needs %s\n", path.c_str());
    return found;
}

CSceneMobil* FindNamedMobil(CScene3d& scene, const char* name)
{
    for (u32 i = 0; i < scene.GetMobilCount(); ++i)
    {
        CSceneMobil* mobil = scene.GetMobil(i);
        const MwId* id = mobil ? mobil->GetMwIdPtr() : nullptr;
        if (id && id->IsName() && std::strcmp(id->GetName().GetText(), name) == 0)
            return mobil;
    }
    return nullptr;
}

// The sea as the race set-up lays the course's: the table, one grid tile
// with the sea shader, the motion solid rebuilt.
CSceneToySea* NewSea(CSceneToySeaHouleTable* swells, CPlugShader* shader)
{
    auto* sea = new CSceneToySea;
    sea->SetIdName("Mer");
    sea->CreateSurface();
    sea->SetHouleTable(swells);
    CPlugTreeFrustrum* tree = sea->GetSeaTree();
    tree->BuildGrid(1, 1, SeaGridPoints, SeaGridPoints);
    tree->SetShader(shader);
    sea->CreateOrRefreshMotionSolid();
    return sea;
}

CMwNod* MakeBackground(CDataBuildContext& context, const SDataProduct&)
{
    SBoatTables tables;
    std::string error;
    if (!ReadBoatTables(context.GetTableFolder(), tables, error))
    {
        std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
        return nullptr;
    }
    const SBoatClassSpec& spec = tables.m_Classes[BoatClass];
    const std::string& boatName = tables.m_Catalogue.m_Classes[BoatClass][BoatIndex].m_Name;
    CScene3d* site = Need<CScene3d>(context, SiteScenePath());
    CPlugShader* sky = Need<CPlugShader>(context, SkyShaderPath());
    CPlugShader* seaShader = Need<CPlugShader>(context, SeaShaderPath());
    CSceneToySeaHouleTable* swells = Need<CSceneToySeaHouleTable>(context, SwellTablePath());
    CPlugSolid* boatSolid = Need<CPlugSolid>(context, BoatSolidPath(boatName));
    if (!site || !sky || !seaShader || !swells || !boatSolid)
        return nullptr;

    // A copy of the site scene, made uncounted as a product is handed back.
    CMwNod* copy = site;
    if (!DuplicateNod(copy, false) || copy == nullptr || copy == site)
        return nullptr;
    if (!copy->IsKindOf(CScene3d::ClassId) || static_cast<CScene3d*>(copy)->GetSectorCount() == 0)
    {
        const CMwNodRef<CMwNod> dropped(copy);
        return nullptr;
    }
    auto* scene = static_cast<CScene3d*>(copy);
    CSceneSector* sector = scene->GetSector(0);

    if (CSceneMobil* dome = FindNamedMobil(*scene, "Sky"))
    {
        if (CPlugTree* tree = dome->GetTree())
            tree->SetShader(sky);
        dome->CreateOrRefreshMotionSolid();
    }

    const CMwNodRef<CSceneToySea> sea(NewSea(swells, seaShader));
    sector->AddMobil(sea.Get(), GmIso4Identity);

    // The boat head to wind at the origin.
    const CMwNodRef<CSceneMobil> boat(new CSceneMobil);
    boat->SetIdName("Boat");
    const CMwNodRef<CPlugSolid> instance(boatSolid->Instantiate());
    boat->SetSolid(instance.Get());
    sector->AddMobil(boat.Get(), GmIso4Identity);

    // What a loaded scene gives back: the mobils that no motion moves are
    // static.
    sea->SettleStaticFlags();
    boat->SettleStaticFlags();

    // The camera abreast of the boat, looking past its rig.
    const f32 bearing = CameraBearing * DegToRad;
    const f32 distance = spec.m_Length * CameraDistanceInLengths;
    const GmVec3 eye{-std::sin(bearing) * distance, CameraHeight, std::cos(bearing) * distance};
    const GmVec3 aside{-std::cos(bearing) * distance * LookAside, 0.f,
                       -std::sin(bearing) * distance * LookAside};
    const GmVec3 target =
        GmVec3{0.f, spec.m_Freeboard + spec.m_MastHeight * TargetHeightInMasts, 0.f} + aside;
    scene->m_CameraLocation.SetLookAt(eye, target, GmVec3{0.f, 1.f, 0.f});
    return scene;
}
} // namespace

void AddDataProductsMenuScene(CDataProductList& list)
{
    AddGameDataProduct(list, EDataSave::Knv, GetMenuBackgroundFile(), CScene3d::ClassId, &MakeBackground);
    for (u32 menu = 0; menu < MenuCount; ++menu)
        if (*GetMenuBackground(menu) != '\0')
            AddMenuFileProducts(list, menu);
}
