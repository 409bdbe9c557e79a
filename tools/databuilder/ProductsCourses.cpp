// The courses: the solids of the marks, the committee boat and the course
// indicators ("OrqCommon\Media\Solid\"), then the eight regattas of each
// racing site (site + "\GameStage\Regatta\" + length word + "_Fleet" or
// "_MR"), laid out from data/Courses.tsv with the site's turn of the wind.
//
// A regatta holds one scene of one sector: its ambient light, a sea with a
// swell table of its own (the race gives it the swells of the wind force),
// the wind field "Vent", the weak current "Courant", and the course mobils
// ("Bouee" + number for the buoys, "Comite" for the committee boat, as the
// boats' contacts expect them), each wrapped by a game mobil that its course
// component points at; the three course indicators and the two line
// shaders, and the gun (the race's sound, by reference). Every mobil draws
// an instance of its solid's file.
#include "CourseSolids.h"
#include "CourseTable.h"
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "RaceSounds.h"
#include "audio/PlugSound.h"

#include "game/GameMobil.h"
#include "geometry/GmIso4.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRegatta.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyMeteo.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace
{
constexpr const char* CourseSolidFolder = "OrqCommon\\Media\\Solid\\";
constexpr const char* RegattaFolder = "\\GameStage\\Regatta\\";
// The regattas of one site, in the product's argument.
constexpr u32 RegattasPerSite = 2 * SCourseTable::LengthCount;
constexpr f32 DegToRad = std::numbers::pi_v<f32> / 180.f;
// The wind field's force as the file holds it; a race sets the force of its
// wind strength (ForceGlobale = strength / SiteIntensity).
constexpr f32 WindForce = 13.f;
// The swell of the regatta's own table: a 32 x 32 height and foam pattern.
constexpr u32 SwellSide = 32;

std::string CourseSolidPath(ECourseSolid solid)
{
    return std::string(CourseSolidFolder) + GetCourseSolidName(solid);
}

bool ReadCourses(CDataBuildContext& context, SCourseTable& table)
{
    std::string text, error;
    if (!context.ReadTable("Courses.tsv", text))
        error = "cannot read " + context.GetTableFolder() + "/Courses.tsv";
    else
        ParseCourseTable(text, table, error);
    if (error.empty())
        return true;
    std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
    return false;
}

CMwNod* MakeSolid(CDataBuildContext&, const SDataProduct& product)
{
    return NewCourseSolid(static_cast<ECourseSolid>(product.m_Arg));
}

// Rolling crests along the swell's travel (the rows), bent a little across
// it; the foam (red) rides on the highest part of each crest. The height is
// in the alpha byte, as the swell reads it.
CPlugBitmap* NewSwellBitmap()
{
    std::vector<u8> texels(SwellSide * SwellSide * 4);
    const f32 turn = 2.f * std::numbers::pi_v<f32> / SwellSide;
    for (u32 y = 0; y < SwellSide; ++y)
        for (u32 x = 0; x < SwellSide; ++x)
        {
            const f32 wave =
                std::sin(turn * (static_cast<f32>(y) + 1.5f * std::sin(turn * static_cast<f32>(x))));
            const s32 height = 128 + static_cast<s32>(std::lround(110.f * wave));
            const s32 foam = std::clamp((height - 200) * 6, 0, 255);
            u8* t = &texels[(static_cast<size_t>(y) * SwellSide + x) * 4];
            t[0] = 0;
            t[1] = 0;
            t[2] = static_cast<u8>(foam);
            t[3] = static_cast<u8>(std::clamp(height, 0, 255));
        }
    return NewPixelsBitmap(SwellSide, SwellSide, texels, false);
}

CSceneToySea* NewSea()
{
    CSceneToySea* sea = new CSceneToySea;
    sea->SetIdName("Mer");
    sea->CreateSurface();
    const CMwNodRef<CSceneToySeaHoule> swell(new CSceneToySeaHoule);
    const CMwNodRef<CPlugBitmap> bitmap(NewSwellBitmap());
    swell->SetTexture(bitmap.Get());
    swell->SetRepresented(60.f, 45.f);
    swell->SetAmplitude(0.8f);
    swell->m_Speed = 4.f;
    sea->GetHouleTable()->AppendHoule(swell.Get());
    return sea;
}

CSceneToyMeteo* NewField(const char* name, u32 type, f32 directionDegrees, f32 force)
{
    CSceneToyMeteo* field = new CSceneToyMeteo;
    field->SetIdName(name);
    field->SetMeteoType(type);
    field->SetSiteIntensity(1.f);
    field->SetForceGlobale(force);
    field->SetDirectionGlobale(directionDegrees * DegToRad);
    return field;
}

// A mobil of that name drawing an instance of the solid.
CSceneMobil* NewCourseMobil(const std::string& name, CPlugSolid* solid)
{
    CSceneMobil* mobil = new CSceneMobil;
    mobil->SetIdName(name.c_str());
    const CMwNodRef<CPlugSolid> instance(solid->Instantiate());
    mobil->SetSolid(instance.Get());
    return mobil;
}

// A line shader: lit by its emissive colour only (the course display sets
// it per camera).
CPlugShaderApply* NewLineShader(const f32 (&rgba)[4])
{
    CPlugShaderApply* shader = new CPlugShaderApply;
    shader->SetColors(rgba, false, false);
    return shader;
}

// Every mobil of the scene as a loaded scene places it: one that no motion
// moves is static for the renderer and the collisions, the others not. The
// file then holds what loading it gives back.
void SettleSceneMobils(CScene3d* scene)
{
    for (u32 i = 0; i < scene->GetMobilCount(); ++i)
    {
        if (CSceneMobil* mobil = scene->GetMobil(i))
            mobil->SettleStaticFlags();
    }
}

CMwNod* MakeRegatta(CDataBuildContext& context, const SDataProduct& product)
{
    SCourseTable table;
    if (!ReadCourses(context, table))
        return nullptr;
    const u32 site = product.m_Arg / RegattasPerSite;
    const std::string length = GetCourseLengthWord(product.m_Arg % RegattasPerSite / 2);
    const ECourseKind kind = product.m_Arg % 2 ? ECourseKind::MatchRace : ECourseKind::Fleet;
    SCourse siteCourse;
    const SCourse* course = nullptr;
    for (const SCourse& entry : table.m_Courses)
        if (site < SiteCount && entry.m_Length == length && entry.m_Kind == kind)
        {
            siteCourse = TurnCourseForSite(entry, table.m_SiteTurns[site]);
            course = &siteCourse;
        }
    CPlugSolid* solids[static_cast<u32>(ECourseSolid::Count)];
    for (u32 i = 0; i < static_cast<u32>(ECourseSolid::Count); ++i)
    {
        solids[i] =
            context.FindAs<CPlugSolid>(EDataRoot::GameData, CourseSolidPath(static_cast<ECourseSolid>(i)));
        if (!solids[i])
            return nullptr;
    }
    if (!course)
        return nullptr;
    CPlugSound* gun = context.FindAs<CPlugSound>(EDataRoot::GameData, GetRaceSoundFile(ERaceSound::Gun));
    if (gun == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: %s needs the sound %s\n", product.m_Path.c_str(),
                     GetRaceSoundFile(ERaceSound::Gun).c_str());
        return nullptr;
    }

    // The scene: one sector with its own ambient light, the sea, the wind
    // and the current.
    const CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(CScene3d::SectorFlag_AmbientLight);
    const CMwNodRef<CSceneToySea> sea(NewSea());
    sector->AddMobil(sea.Get(), GmIso4Identity);
    const CMwNodRef<CSceneToyMeteo> wind(
        NewField("Vent", CSceneToyMeteo::MeteoType_Vent, course->m_WindDirection, WindForce));
    sector->AddMobil(wind.Get(), GmIso4Identity);
    const CMwNodRef<CSceneToyMeteo> current(NewField("Courant", CSceneToyMeteo::MeteoType_Courant,
                                                     course->m_CurrentDirection, course->m_CurrentSpeed));
    sector->AddMobil(current.Get(), GmIso4Identity);

    // The course: each point a component whose game mobil wraps a buoy or
    // the committee boat, saved where the point lies (the committee boat
    // heading into the wind, as a boat at anchor lies).
    // Handed back without a reference of ours, as every product is; nothing
    // below takes and drops one on it.
    COrqRegatta* regatta = new COrqRegatta;
    u32 buoys = 0;
    for (const SCoursePoint& point : LayOutCourse(table, *course))
    {
        COrqCourseComponent* component = regatta->AddCourseComponent();
        component->SetType(point.m_Type);
        component->SetSide(point.m_Side);
        const ECourseSolid solid = point.m_Committee ? ECourseSolid::Committee : ECourseSolid::Buoy;
        const CMwNodRef<CSceneMobil> mobil(
            NewCourseMobil(point.m_Committee ? std::string("Comite") : "Bouee" + std::to_string(++buoys),
                           solids[static_cast<u32>(solid)]));
        regatta->FindOrAddCourseMobil(mobil.Get());
        GmIso4 location = GmIso4Identity;
        if (point.m_Committee)
            location.RotateY(-course->m_WindDirection * DegToRad);
        location.SetTranslation(point.m_X, 0.f, point.m_Z);
        regatta->FindCourseMobil(mobil.Get())->m_SavedLocation = location;
        regatta->AttachCourseMobil(mobil.Get(), component);
    }
    regatta->SetScene(scene.Get());
    // The start and penalty gun, by reference.
    regatta->SetGunSound(gun);

    // The indicators and the line shaders.
    const CMwNodRef<CSceneMobil> left(
        NewCourseMobil("PassingIndicatorLeft", solids[static_cast<u32>(ECourseSolid::LeftIndicator)]));
    const CMwNodRef<CSceneMobil> right(
        NewCourseMobil("PassingIndicatorRight", solids[static_cast<u32>(ECourseSolid::RightIndicator)]));
    const CMwNodRef<CSceneMobil> finish(
        NewCourseMobil("FinishIndicator", solids[static_cast<u32>(ECourseSolid::FinishIndicator)]));
    regatta->SetLeftPassingIndicator(left.Get());
    regatta->SetRightPassingIndicator(right.Get());
    regatta->SetStartEndLineIndicator(finish.Get());
    const CMwNodRef<CPlugShaderApply> startShader(NewLineShader({1.f, 1.f, 0.f, 1.f}));
    const CMwNodRef<CPlugShaderApply> endShader(NewLineShader({0.f, 1.f, 0.f, 1.f}));
    regatta->SetStartLineShader(startShader.Get());
    regatta->SetEndLineShader(endShader.Get());
    SettleSceneMobils(scene.Get());
    return regatta;
}
} // namespace

void AddDataProductsCourses(CDataProductList& list)
{
    for (u32 i = 0; i < static_cast<u32>(ECourseSolid::Count); ++i)
    {
        AddGameDataProduct(list, EDataSave::Knv, CourseSolidPath(static_cast<ECourseSolid>(i)),
                           CPlugSolid::ClassId, &MakeSolid, i);
    }
    for (u32 site = 0; site < SiteCount; ++site)
        for (u32 length = 0; length < SCourseTable::LengthCount; ++length)
            for (ECourseKind kind : {ECourseKind::Fleet, ECourseKind::MatchRace})
            {
                SCourse course;
                course.m_Length = GetCourseLengthWord(length);
                course.m_Kind = kind;
                AddGameDataProduct(list, EDataSave::Knv,
                                   s_SiteNames[site] + std::string(RegattaFolder) + GetCourseFileName(course),
                                   COrqRegatta::ClassId, &MakeRegatta,
                                   site * RegattasPerSite + length * 2 +
                                       (kind == ECourseKind::MatchRace ? 1u : 0u));
            }
}
