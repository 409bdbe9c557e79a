// The toys' data on a copy of the built data folder: every file a toy loads
// by name resolves through the game's search folders as the class the toy
// asks for, and the toys made there take it (the land yacht's sand
// textures, the wind indicator's model); the land yacht's sound, which this
// build does not make, leaves its field empty.
#include "DataProducts.h"
#include "regatta/SalvorinGameFixture.h"

#include "SalvorinPaths.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "scene/toys/SceneToySandYacht.h"
#include "scene/toys/SceneToyTrail.h"
#include "scene/toys/SceneToyWindIndicator.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class ToysDataTest : public SalvorinGameFixture
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override
    {
        std::filesystem::copy(SALVORIN_BUILT_DATA, m_Root.Native(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        CSalvorin::SetupSearchFolders();
    }

    // Loads the file by name as the class, as the toys do; held for the test.
    bool Resolves(const char* name, u32 classId)
    {
        CMwNod* nod = nullptr;
        if (!LoadNodByName(name, nod, classId) || nod == nullptr)
            return false;
        m_Loaded.emplace_back(nod);
        return nod->IsKindOf(classId);
    }

    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

TEST_F(ToysDataTest, EveryToyFileResolvesByName)
{
    for (const char* name : {CSceneToySandYacht::SandTrailFile, CSceneToySandYacht::ParticleSandFile})
        EXPECT_TRUE(Resolves(name, CPlugBitmap::ClassId)) << name;
    EXPECT_TRUE(Resolves(CSceneToyWindIndicator::ModelFile, CPlugSolid::ClassId));
    for (const char* name : {CSceneToyMotorbike::SparklesTextureFile, CSceneToyMotorbike::SmokeTextureFile,
                             CSceneToyMotorbike::TrailTextureFile, CSceneToyMotorbike::SkidMarkTextureFile})
        EXPECT_TRUE(Resolves(name, CPlugBitmap::ClassId)) << name;
}

TEST_F(ToysDataTest, MotorbikeTakesItsParticleAndTrailTextures)
{
    CMwNodRef<CSceneToyMotorbike> bike(new CSceneToyMotorbike);
    for (CSceneMobilParticlesFX* fx : {bike->GetFXSparkles(), bike->GetFXSkidding(), bike->GetFXWater()})
    {
        ASSERT_NE(fx, nullptr);
        if (fx->GetShader() && fx->GetShader()->IsKindOf(CPlugShaderApply::ClassId))
        {
            EXPECT_NE(fx->GetTexture(), nullptr);
        }
    }
    CMwNodRef<CScene3d> scene(new CScene3d);
    CSceneSector* sector = scene->AddNewSector(0);
    sector->AddMobil(bike.Get(), GmIso4Identity);
    bike->CreateTrails();
    for (CSceneToyTrail* trail : {bike->GetTrailRearBreak(), bike->GetSpeedTrail(), bike->GetSkidMarkTrail()})
    {
        ASSERT_NE(trail, nullptr);
        EXPECT_NE(trail->GetTrailBitmap(), nullptr);
    }
    EXPECT_EQ(bike->GetTrailRearBreak()->GetTrailBitmap(), bike->GetSpeedTrail()->GetTrailBitmap());
    bike->Detach();
}

TEST_F(ToysDataTest, ToysTakeTheirFiles)
{
    CMwNodRef<CSceneToySandYacht> yacht(new CSceneToySandYacht);
    ASSERT_NE(yacht->GetSandTrailBitmap(), nullptr);
    ASSERT_NE(yacht->GetFXSand(), nullptr);
    // Quad sprites draw through the built-in sprite shader when it loads: the
    // sand's texture is then on the effect's own copy of it.
    if (yacht->GetFXSand()->GetShader() &&
        yacht->GetFXSand()->GetShader()->IsKindOf(CPlugShaderApply::ClassId))
    {
        EXPECT_NE(yacht->GetFXSand()->GetTexture(), nullptr);
    }
    // No sound resource is built yet: the field stays empty.
    EXPECT_EQ(yacht->GetSandSound(), nullptr);
    yacht->SetupWheels(true);
    EXPECT_EQ(yacht->GetWheel(1).m_TrailBitmap.Get(), yacht->GetSandTrailBitmap());
    CMwNodRef<CSceneToyWindIndicator> indicator(new CSceneToyWindIndicator);
    indicator->LoadModel();
    ASSERT_NE(indicator->GetTree(), nullptr);
    EXPECT_TRUE(indicator->GetTree()->HasFlag(CPlugTree::Flag_UseLocation));
}
} // namespace
