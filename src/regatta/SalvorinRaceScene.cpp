// The game object's race world and display options: the game's search
// folders and the site folders of a race, the file names a race world is
// composed of, the set-up of the race's regatta (weather, wind, site scene,
// sky, sea, in-game menu) and the display options applied to the viewport.
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GameMenu.h"
#include "hms/HmsViewport.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeFrustrum.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqRegatta.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneFxOverlay.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "scene/toys/SceneMobilSnow.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"
#include "system/SystemWindow.h"

#include <algorithm>
#include <cstring>

namespace
{
// One folder the engine searches when loading a node of class m_ClassId; the folder's path is
// m_Base followed by m_SubPath, so {"OrqCommon", "\\Media\\Solid\\"} gives
// "OrqCommon\\Media\\Solid\\".
struct SSearchFolder
{
    const char* m_Base;
    const char* m_SubPath;
    u32 m_ClassId;
};

// In search order: a class searches its folders in the order they come here.
const SSearchFolder s_SearchFolders[] = {
    {"OrqCommon", "\\Mobil\\Toy\\Boat\\", CSceneToyBoat::ClassId},
    {"OrqCommon", "\\Media\\Solid\\", CPlugSolid::ClassId},
    {"OrqCommon", "\\Media\\Texture\\", CPlugBitmap::ClassId},
    {"OrqCommon", "\\Media\\Shader\\ShaderMaterial\\", CPlugShaderMaterial::ClassId},
    {"OrqCommon", "\\Media\\Shader\\ShaderApply\\", CPlugShaderApply::ClassId},
    {"OrqCommon", "\\Media\\Shader\\ShaderMaterial\\", CPlugShader::ClassId},
    {"OrqCommon", "\\Media\\Shader\\ShaderApply\\", CPlugShader::ClassId},
    {"OrqCommon", "\\Scene3d\\", CScene3d::ClassId},
    {"OrqCommon", "\\Scene3d\\", CSceneFxOverlay::ClassId},
    {"Menus", "\\Mobil\\Toy\\DisplayProgress\\", CSceneToyDisplayProgress::ClassId},
    {"Menus", "\\Media\\Solid\\", CPlugSolid::ClassId},
    {"Menus", "\\Media\\Texture\\", CPlugBitmap::ClassId},
    {"Menus\\Menu\\", "", CGameMenu::ClassId},
    {"Ui", "\\Media\\Solid\\", CPlugSolid::ClassId},
    {"Ui", "\\Media\\Texture\\", CPlugBitmap::ClassId},
    {"Ui", "\\Media\\Font\\", CPlugFont::ClassId},
    {"Ui", "\\Media\\Shader\\ShaderMaterial\\", CPlugShaderMaterial::ClassId},
    {"Ui", "\\Scene3d\\", CScene3d::ClassId},
    {"RegattaCommon", "\\Mobil\\", CSceneMobil::ClassId},
    {"RegattaCommon", "\\Media\\Shader\\ShaderApply\\", CSceneMobil::ClassId},
};

// Indexed by the race's site, 0 to 4; GetSiteRegattaFolder and GetSiteSwellFolder send any other
// site to entry 0. Both tables must keep the same site order.
const char* const s_SiteRegattaFolders[] = {
    "Cowes\\GameStage\\Regatta\\",      "Auckland\\GameStage\\Regatta\\",
    "LaTrinite\\GameStage\\Regatta\\",  "SanFrancisco\\GameStage\\Regatta\\",
    "PortoCervo\\GameStage\\Regatta\\",
};
const char* const s_SiteSwellFolders[] = {
    "Cowes\\SeaHouleTable\\",        "Auckland\\SeaHouleTable\\",   "LaTrinite\\SeaHouleTable\\",
    "SanFrancisco\\SeaHouleTable\\", "PortoCervo\\SeaHouleTable\\",
};

// Indexed by weather minus 1, so weather 1 to 4 gives Sunny, Stormy, Rainy, Cloudy. WeatherStormy
// and WeatherRainy below must match the positions of Stormy and Rainy here.
const char* const s_WeatherWords[] = {"Sunny", "Stormy", "Rainy", "Cloudy"};
// Indexed by wind force minus 1, like s_WindStrengths: force 1 gives the digit "3" and 8, force 5
// gives "7" and 28.
const char* const s_ForceDigits[] = {"3", "4", "5", "6", "7"};
const f32 s_WindStrengths[] = {8.0f, 13.0f, 18.0f, 23.0f, 28.0f};
// Indexed by the viewport's device kind 0 to 2; s_DevicePartsSky carries the file extension with
// the device part.
const char* const s_DevicePartsSea[] = {"PC0", "PC1", "PC2"};
const char* const s_DevicePartsSky[] = {"PC0.ShaderApply.Knv", "PC1.ShaderApply.Knv", "PC2.ShaderApply.Knv"};
// Sea grid size per sea quality 0 to 4; ComposeRaceSceneNames resets any larger quality to 0
// before it indexes here.
const u32 s_SeaGrids[] = {20, 40, 60, 100, 200};

constexpr u32 WeatherStormy = 2;
constexpr u32 WeatherRainy = 3;
// Starting cost for FindNearestDisplayMode: a mode whose cost reaches this value is never chosen.
constexpr u32 NoCost = 100000;

CSystemEngine* SearchEngine(CSystemEngine* engine)
{
    // Falls back to the global engine when the caller passes none; callers still return early if
    // both are null.
    return engine != nullptr ? engine : GetSystemEngine();
}

void LogRaceScene(const char* text, const char* detail)
{
    // LogLine is shared, so it is cleared first to drop any text left from an earlier message.
    LogLine.Clear();
    LogLine << text << detail << "\r\n";
    LogFlush();
}

// The node of that class found through the search folders, held; none
// when no file loads or the file holds another class.
template <class T>
CMwNodRef<T> LoadByName(const char* name)
{
    CMwNod* nod = nullptr;
    // The class id narrows the folders searched, but the loaded node is still checked below.
    if (!LoadNodByName(name, nod, T::ClassId) || nod == nullptr)
        return nullptr;
    // Holds the node so that it is released when the wrong class returns nullptr.
    CMwNodRef<CMwNod> held(nod);
    if (!nod->IsKindOf(T::ClassId))
        return nullptr;
    return CMwNodRef<T>(static_cast<T*>(nod));
}

u32 ReadViewportWord(CHmsViewport& viewport, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder out;
    // Returns 0 when the parameter cannot be read, so a failed read looks like a stored 0.
    if (viewport.ParamGet(&path, &out) != MwParam_Ok || out.m_Value == nullptr)
        return 0;
    return *static_cast<const u32*>(out.m_Value);
}

u32 WriteViewportWord(CHmsViewport& viewport, u32 memberId, u32 value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return viewport.ParamSet(&path, &value);
}

u32 DepthIndex(const CHmsViewport& viewport)
{
    // 1 when the viewport is set to 32-bit full screen, 0 for 16-bit; the same encoding as
    // m_MenuOptionsColorDepth.
    return viewport.IsFullScreen32Bit() ? 1 : 0;
}

bool IsFullScreen(const CHmsViewport& viewport)
{
    return viewport.GetWindow() != nullptr && viewport.GetWindow()->m_IsFullScreen != 0;
}

// The mode and depth as they were chosen, through the viewport's own checks.
void SelectModeAndDepth(CHmsViewport& viewport, u32 modeIndex, u32 depth)
{
    viewport.SelectFullScreenMode(modeIndex);
    // Selecting a mode can change the depth, so the depth is compared after the mode is selected.
    if (DepthIndex(viewport) != depth)
        viewport.SelectFullScreenBitDepth(depth);
}

// Stops full screen and starts it again with the selection; 1 on success.
u32 RestartFullscreen(CHmsViewport& viewport)
{
    // A refresh rate chosen for the old mode may not exist in the new one, so it is reset to 0
    // before restarting.
    WriteViewportWord(viewport, CHmsViewport::Member_FullScreenRefreshRate, 0); // the default rate
    viewport.StopFullscreen();
    return viewport.StartFullscreen();
}
} // namespace

// Paired by index with the heights: index 2 is 1024x768. m_MenuOptionsResolution selects the pair.
const u32 CSalvorin::s_ResolutionWidths[ResolutionCount] = {640, 800, 1024, 1280, 1600};
const u32 CSalvorin::s_ResolutionHeights[ResolutionCount] = {480, 600, 768, 960, 1200};

// ---------------------------------------------------------------------------
// Search folders.

void CSalvorin::SetupSearchFolders(CSystemEngine* engine)
{
    engine = SearchEngine(engine);
    if (engine == nullptr)
        return;
    // Clearing first makes repeated calls replace the folder list rather than add to it.
    engine->ClearSearchFolders();
    // A class searches its folders in table order, and the shader folders appear under both their
    // own class and CPlugShader, so a load as CPlugShader finds either kind.
    for (const SSearchFolder& folder : s_SearchFolders)
        engine->AddSearchFolder(folder.m_ClassId, CFastString(folder.m_Base, folder.m_SubPath, "").GetText());
    // The default media folders come after every table entry.
    AddDefaultMediaFolders(engine);
}

const char* CSalvorin::GetSiteRegattaFolder(u32 site)
{
    // Any site above 4 falls back to site 0.
    return s_SiteRegattaFolders[site <= 4 ? site : 0];
}

const char* CSalvorin::GetSiteSwellFolder(u32 site)
{
    return s_SiteSwellFolders[site <= 4 ? site : 0];
}

void CSalvorin::SetupSiteFolders(CSystemEngine* engine)
{
    engine = SearchEngine(engine);
    if (engine == nullptr)
        return;
    // Rebuilding the common folders first clears the previous race's site folders, so only the
    // current site's are searched.
    SetupSearchFolders(engine);
    // Without a race description the first site's folders are used.
    const u32 site = m_RaceDesc != nullptr ? m_RaceDesc->m_Site : 0;
    engine->AddSearchFolder(COrqRegatta::ClassId, GetSiteRegattaFolder(site));
    engine->AddSearchFolder(CSceneToySeaHouleTable::ClassId, GetSiteSwellFolder(site));
}

// ---------------------------------------------------------------------------
// Composed names and random choices.

CSalvorin::SRaceSceneNames CSalvorin::ComposeRaceSceneNames(u32 weather, u32 windForce, u32 deviceKind,
                                                            u32 seaQuality)
{
    // Out-of-range weather or force fall back to the first entry. Example: weather 2, force 3,
    // device 1, sea quality 3 give word "Stormy", force index 2 and sea part "Insane".
    const char* const word = s_WeatherWords[weather >= 1 && weather <= 4 ? weather - 1 : 0];
    const u32 force = windForce >= 1 && windForce <= 5 ? windForce - 1 : 0;
    const char* const seaDevice = deviceKind <= 2 ? s_DevicePartsSea[deviceKind] : "";
    const char* const skyDevice = deviceKind <= 2 ? s_DevicePartsSky[deviceKind] : "";
    if (seaQuality > 4)
        seaQuality = 0;
    const char* const seaPart = seaQuality >= 3 ? "Insane" : "";

    SRaceSceneNames names;
    // Continuing the example: "SceneStormy.Scene3d.Knv",
    // "ShaderSeaStormyPC1Insane.ShaderApply.Knv", "ShaderSkyStormyPC1.ShaderApply.Knv",
    // "SeaHouleForce5Insane.SeaHouleTable.Knv", "RainVeilStormy.SceneFx.Knv", wind 18 and grid
    // 100.
    names.m_SiteScene = CFastString("Scene", word, ".Scene3d.Knv");
    names.m_SeaShader = CFastString("ShaderSea", word, seaDevice);
    names.m_SeaShader.Append(seaPart);
    names.m_SeaShader.Append(".ShaderApply.Knv");
    names.m_SkyShader = CFastString("ShaderSky", word, skyDevice);
    names.m_SwellTable = CFastString("SeaHouleForce", s_ForceDigits[force], seaPart);
    names.m_SwellTable.Append(".SeaHouleTable.Knv");
    // Only stormy and rainy weather name a rain veil; otherwise m_RainVeil stays empty, which
    // SetupWeatherEffect reads as no effect.
    if (weather == WeatherStormy || weather == WeatherRainy)
        names.m_RainVeil = CFastString("RainVeil", word, ".SceneFx.Knv");
    names.m_WindStrength = s_WindStrengths[force];
    names.m_SeaGrid = s_SeaGrids[seaQuality];
    return names;
}

u32 CSalvorin::ChooseWeather(u32 weather)
{
    // A value from a peer or an old file outside the table counts as random.
    return weather >= 1 && weather <= 4 ? weather : NextRandom(1, 4);
}

u32 CSalvorin::ChooseWindForce(u32 windForce)
{
    // A force set in the race description is kept as it is; only 0 draws a random one.
    if (windForce != 0)
        return windForce;
    const COrqConfig* config = GetConfig();
    // On a server or client, or with force 7 unlocked in the config, the random draw may reach 5,
    // whose force digit is "7"; otherwise its upper bound is 4.
    const bool force7 = m_Server || m_Client || (config != nullptr && config->m_Force7Unlocked != 0);
    return NextRandom(1, force7 ? 5 : 4);
}

bool CSalvorin::IsBareFileName(const char* name)
{
    // A null or empty name is refused.
    if (name == nullptr || *name == '\0')
        return false;
    // Accepts only a name with no folder part: any backslash, slash, colon, "..", or a name that
    // is exactly "." is refused, so "..\\a" and "c:a" fail while "a.b" passes.
    return std::strpbrk(name, "\\/:") == nullptr && std::strstr(name, "..") == nullptr &&
           std::strcmp(name, ".") != 0;
}

// ---------------------------------------------------------------------------
// The race world.

bool CSalvorin::SetupRaceScene()
{
    // 1.
    TeardownRace();
    // The race world is rebuilt from a torn-down state, so any previous race is cleared before
    // loading.
    ResetPicking(true);
    m_GameMode = 1;
    // The race step command is installed once; an installed one is left as it is.
    if (m_RaceStepCommand && !m_RaceStepCommand->IsInstalled())
        m_RaceStepCommand->Install();

    // 2. to 11.
    if (!m_CurrentRegatta && !LoadRaceRegatta())
        return false;

    // 3.
    if (CScene2d* overlay = GetOverlayScene())
        if (GetViewport() != nullptr && overlay->GetOverlayZone() != nullptr)
            GetViewport()->OverlayAdd(overlay->GetOverlayZone());

    // 4.
    SetCursorShader(nullptr);
    ShowCursor();

    // 5.
    if (GetInGameMenu() == nullptr)
    {
        // The in-game menu's file name carries the current language's text, e.g. a text X gives
        // "InGame_X.Menu.Knv"; without a language it is "InGame_.Menu.Knv".
        const COrqLanguage* language = COrqLanguages::Get().GetCurrent();
        const char* code = language != nullptr ? language->GetText(117) : nullptr;
        const CFastString menuName("InGame_", code != nullptr ? code : "", ".Menu.Knv");
        // If the menu does not load, the race still starts without an in-game menu, and the next
        // set-up tries again.
        if (CMwNodRef<CGameMenu> menu = LoadByName<CGameMenu>(menuName.GetText()))
        {
            menu->SetGame(this);
            SetInGameMenu(menu.Get());
        }
    }

    // 6.
    if (COrqRegatta* regatta = static_cast<COrqRegatta*>(m_CurrentRegatta.Get()))
        regatta->SetNombredetours((m_RaceDesc != nullptr ? m_RaceDesc->m_Laps : 0) + 1);
    return true;
}

bool CSalvorin::LoadRaceRegatta()
{
    // 2.
    SetupSiteFolders();

    // The name may come from a host: only a file of the search folders.
    const CFastString fileName = m_RaceDesc != nullptr ? m_RaceDesc->GetRegattaFileName() : CFastString();
    if (!IsBareFileName(fileName.GetText()))
    {
        LogRaceScene("Race not started: not a regatta file name: ", fileName.GetText());
        return false;
    }
    CMwNodRef<COrqRegatta> regatta = LoadByName<COrqRegatta>(fileName.GetText());
    if (!regatta)
    {
        LogRaceScene("Race not started: cannot load the regatta ", fileName.GetText());
        return false;
    }
    // The regatta must have both a sea and a wind; the later steps write into both.
    CSceneToySea* const sea = regatta->GetSea();
    CSceneToyMeteo* const wind = regatta->GetWind();
    if (sea == nullptr || wind == nullptr)
    {
        LogRaceScene("Race not started: no sea or no wind in the regatta ", fileName.GetText());
        return false;
    }

    // 3.
    if (CSceneMobil* rain = static_cast<CSceneMobil*>(m_Rain.Get()))
    {
        // The previous race's rain is detached from its scene before the reference is dropped, so
        // it does not stay in an old scene.
        if (CScene* scene = rain->GetScene())
            scene->DetachMobil(rain);
        m_Rain = nullptr;
    }

    // 4.
    const u32 weather = ChooseWeather(m_RaceDesc->m_Weather);
    CScene3d* const scene = regatta->GetScene();
    // Rain particles are added only for stormy or rainy weather, and only when the rain texture
    // loads and the scene has a sector; otherwise the race has no rain.
    if (weather == WeatherStormy || weather == WeatherRainy)
    {
        CMwNodRef<CPlugBitmap> texture = LoadByName<CPlugBitmap>(RainTextureName);
        CSceneSector* const sector = scene->GetSectorCount() > 0 ? scene->GetSector(0) : nullptr;
        if (texture && sector != nullptr)
        {
            CMwNodRef<CSceneMobilSnow> rain(new CSceneMobilSnow);
            CPlugBitmap* const textures[] = {texture.Get()};
            const u32 counts[] = {RainParticleCount};
            rain->SetupKind(CSceneMobilSnow::Kind_Rain, textures, counts);
            sector->AddMobil(rain.Get(), GmIso4Identity);
            m_Rain = rain.Get();
        }
    }

    // 5.
    if (CSceneToyMeteo* current = regatta->GetCurrentField())
        current->SetSiteIntensity(current->GetSiteIntensity() * NextRandomReal(0.5f, 1.0f));

    // 6. and 7.
    const u32 force = ChooseWindForce(m_RaceDesc->m_WindForce);
    const u32 deviceKind =
        GetViewport() != nullptr ? GetViewport()->m_DeviceInfo.m_DeviceKind : CHmsViewport::EDeviceKind_PC0;
    // The sea quality option selects the swell table, sea shader part and sea grid through the
    // composed names.
    const SRaceSceneNames names = ComposeRaceSceneNames(weather, force, deviceKind, m_MenuOptionsSeaQuality);
    // A field without intensity would take an endless force: it gets
    // the strength itself.
    const f32 siteIntensity = wind->GetSiteIntensity();
    // The global force is scaled so that force times site intensity gives the composed strength:
    // strength 18 with intensity 1.5 gives 12.
    wind->SetForceGlobale(siteIntensity > 0.0f ? names.m_WindStrength / siteIntensity : names.m_WindStrength);

    // 8.
    CMwNodRef<CSceneToySeaHouleTable> swell =
        LoadByName<CSceneToySeaHouleTable>(names.m_SwellTable.GetText());
    CMwNodRef<CScene3d> site = LoadByName<CScene3d>(names.m_SiteScene.GetText());
    CMwNodRef<CPlugShader> sky = LoadByName<CPlugShader>(names.m_SkyShader.GetText());
    // A missing site scene is logged but does not stop the race.
    if (site)
    {
        for (u32 i = 0; i < site->GetMobilCount(); ++i)
        {
            CSceneMobil* const mobil = site->GetMobil(i);
            const MwId* const id = mobil != nullptr ? mobil->GetMwIdPtr() : nullptr;
            // Only the first mobile named "Sky" gets the sky shader; a failed sky load gives it a
            // null shader.
            if (id == nullptr || !id->IsName() || std::strcmp(id->GetName().GetText(), "Sky") != 0)
                continue;
            if (CPlugTree* tree = mobil->GetTree())
                tree->SetShader(sky.Get());
            // The motion solid is rebuilt so the mobile uses its new shader.
            mobil->CreateOrRefreshMotionSolid();
            break;
        }
        // 9.
        regatta->MergeSiteScene(site.Get());
        // Releases this reference once the site scene's content has been merged into the regatta.
        site = nullptr;
    }
    else
    {
        LogRaceScene("Race built without its site scene ", names.m_SiteScene.GetText());
    }

    // The weather effect is set after the merge, on the regatta's own scene.
    SetupWeatherEffect(scene, names);

    // 10.
    CMwNodRef<CPlugShader> seaShader = LoadByName<CPlugShader>(names.m_SeaShader.GetText());
    // A swell table that did not load is set as null.
    sea->SetHouleTable(swell.Get());
    CPlugTreeFrustrum* tree = sea->GetSeaTree();
    // A sea without its own sea tree falls back to its tree when that is a frustum tree; with
    // neither, no grid or shader is set.
    if (tree == nullptr && sea->GetTree() != nullptr && sea->GetTree()->IsKindOf(CPlugTreeFrustrum::ClassId))
        tree = static_cast<CPlugTreeFrustrum*>(sea->GetTree());
    if (tree != nullptr)
    {
        // The grid is square, its side taken from the sea quality, e.g. quality 3 gives 100 by
        // 100.
        tree->BuildGrid(1, 1, names.m_SeaGrid, names.m_SeaGrid);
        tree->SetShader(seaShader.Get());
    }
    // Rebuilt after the swell table, grid and shader change so the sea's solid matches them.
    sea->CreateOrRefreshMotionSolid();

    // 11.
    SetCurrentRegatta(regatta.Get());
    return true;
}

void CSalvorin::SetupWeatherEffect(CScene3d* scene, const SRaceSceneNames& names)
{
    if (scene == nullptr)
        return;
    // Stays null when the weather names no veil or the veil fails to load, so SetSceneFx then
    // clears any previous effect.
    CMwNodRef<CSceneFxOverlay> veil;
    if (!names.m_RainVeil.IsEmpty())
    {
        veil = LoadByName<CSceneFxOverlay>(names.m_RainVeil.GetText());
        if (!veil)
            LogRaceScene("Race built without the rain's veil ", names.m_RainVeil.GetText());
    }
    scene->SetSceneFx(veil.Get());
    // Cameras are updated before the effect starts so it runs with the scene's current cameras.
    scene->UpdateCameras();
    if (veil)
        veil->SetRunning(true);
}

void CSalvorin::HookWeatherEffect()
{
    COrqRegatta* regatta = static_cast<COrqRegatta*>(m_CurrentRegatta.Get());
    CScene3d* scene = regatta != nullptr ? regatta->GetScene() : nullptr;
    CSceneFx* fx = scene != nullptr ? scene->GetSceneFx() : nullptr;
    if (fx == nullptr)
        return;
    scene->UpdateCameras();
    // A running effect only has its cameras hooked again; a stopped one is started.
    if (fx->IsRunning())
        fx->HookCameras(true);
    else
        fx->SetRunning(true);
}

// ---------------------------------------------------------------------------
// Display settings.

s32 CSalvorin::FindNearestDisplayMode(const CExactArray<CHmsDisplayMode>& modes, u32 width, u32 height)
{
    s32 best = -1;
    u32 bestCost = NoCost;
    for (u32 i = 0; i < modes.GetCount(); ++i)
    {
        const u32 w = modes[i].m_Width;
        const u32 h = modes[i].m_Height;
        // Sizes come from the device: kept in 64 bits so that no sum wraps.
        const u64 cost = (w > width ? 3ull * (w - width) : u64(width - w)) +
                         (h > height ? 2ull * (h - height) : u64(height - h));
        // Strict comparison keeps the first of equal-cost modes; -1 means no mode or none below
        // NoCost.
        if (cost < bestCost)
        {
            bestCost = static_cast<u32>(cost);
            best = static_cast<s32>(i);
        }
    }
    return best;
}

void CSalvorin::ApplyDisplaySettings()
{
    if (CHmsViewport* viewport = GetViewport())
        ApplyDisplaySettingsTo(*viewport);
}

void CSalvorin::ApplyDisplaySettingsTo(CHmsViewport& viewport)
{
    // 1.
    if (m_MenuOptionsTexturesQuality > 2)
        m_MenuOptionsTexturesQuality = 0;
    if (m_MenuOptionsShaderQuality > 2)
        m_MenuOptionsShaderQuality = 0;
    if (m_MenuOptionsResolution >= ResolutionCount)
        m_MenuOptionsResolution = 0;
    // Only 16 (0) and 32 bits (1) exist.
    if (m_MenuOptionsColorDepth > 1)
        m_MenuOptionsColorDepth = 0;
    const CExactArray<CHmsDisplayMode>& modes = viewport.GetDisplayModes();
    // A mode index past the device's list is reset to 0 before it is used to index the modes.
    if (viewport.m_FullScreenModeIndex >= modes.GetCount())
        viewport.m_FullScreenModeIndex = 0;

    // 2.
    WriteViewportWord(viewport, CHmsViewport::Member_DeviceKind, m_MenuOptionsShaderQuality);
    // The bitmap quality runs the other way from the texture option: option 0 gives 2 and option 2
    // gives 0. It is written only when it differs.
    const u32 bitmapQuality = 2 - m_MenuOptionsTexturesQuality;
    if (ReadViewportWord(viewport, CHmsViewport::Member_BitmapQuality) != bitmapQuality)
        WriteViewportWord(viewport, CHmsViewport::Member_BitmapQuality, bitmapQuality);

    // 3. First pass: the chosen options.
    const u32 previousMode = viewport.m_FullScreenModeIndex;
    const u32 previousDepth = DepthIndex(viewport);
    bool changed = false;

    // 3.1. Without display modes (no display) there is nothing to choose from.
    const u32 width = s_ResolutionWidths[m_MenuOptionsResolution];
    const u32 height = s_ResolutionHeights[m_MenuOptionsResolution];
    if (modes.GetCount() > 0)
    {
        // The exact size selected by the option is kept; only a mismatch searches for the nearest
        // mode.
        const CHmsDisplayMode& mode = modes[viewport.m_FullScreenModeIndex];
        if (mode.m_Width != width || mode.m_Height != height)
        {
            // Without the exact size the nearest mode is kept: choosing it
            // again is no change, so full screen is not restarted for it.
            const s32 nearest = FindNearestDisplayMode(modes, width, height);
            if (nearest >= 0 && static_cast<u32>(nearest) != viewport.m_FullScreenModeIndex)
            {
                viewport.SelectFullScreenMode(static_cast<u32>(nearest));
                changed = true;
            }
        }
    }

    // 3.2.
    if (m_MenuOptionsColorDepth != DepthIndex(viewport))
    {
        viewport.SelectFullScreenBitDepth(m_MenuOptionsColorDepth);
        changed = true;
    }
    if (viewport.m_FullScreenModeIndex < modes.GetCount())
    {
        const CHmsDisplayMode& mode = modes[viewport.m_FullScreenModeIndex];
        // A depth for which the selected mode lists no refresh rates is switched to the other
        // depth.
        if (DepthIndex(viewport) == 1 && mode.m_Rates32.GetCount() == 0)
            viewport.SelectFullScreenBitDepth(0);
        else if (DepthIndex(viewport) == 0 && mode.m_Rates16.GetCount() == 0)
            viewport.SelectFullScreenBitDepth(1);
    }

    // 3.3.
    const u32 types = viewport.GetAntialiasNames().GetCount();
    // The antialiasing option is clamped to the last type the viewport offers, or 0 when it offers
    // none.
    const u32 multiSample = types > 0 ? std::min(m_MenuOptionsAntialiasing, types - 1) : 0;
    if (viewport.m_FullScreenMultiSampleIndex != multiSample)
    {
        viewport.m_FullScreenMultiSampleIndex = multiSample;
        changed = true;
    }

    // 3.4. and 3.5.
    if (!changed || !IsFullScreen(viewport))
        return;
    if (RestartFullscreen(viewport) != 0)
        return;

    // Second pass: the mode and depth full screen had before, once.
    LogLine.Clear();
    LogLine.AppendFormat("Display mode %ux%u refused: back to the previous mode\r\n", width, height);
    LogFlush();
    // Restores the mode and depth saved before the first pass; the antialiasing index keeps its
    // new value.
    SelectModeAndDepth(viewport, previousMode, previousDepth);
    RestartFullscreen(viewport);
}
