// A race of the built data drawn on the OpenGL backend in a 640 x 480
// window, with what the boats carry on the water: the local boat's crew on
// its deck, the boats' shadows on the sea, their wakes and bow sprays and splashes. Each
// is taken away in turn and the picture drawn again, unchanged otherwise
// (the clock stands still between the pictures): the pixels that change
// are that part's, and they lie where it is (the crew on the boat, the
// shadow and the wake on the sea below the horizon). A rainy race is drawn
// with and without the rain's veil, and against a sunny one. The pictures are
// written as TGA files into the test's temporary folder (kept in the
// working folder with SALVORIN_KEEP_PICTURES=1).
#include "BuiltRace.h"
#include "ViewportShot.h"

#include "hms/HmsItem.h"
#include "platform/GlTestHarness.h"
#include "plug/func/MotionTeamManager.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqRegatta.h"
#include "scene/Scene3d.h"
#include "scene/SceneFx.h"
#include "scene/SceneObjectLink.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/toys/SceneMobilParticlesFX.h"
#include "scene/toys/SceneToyTrail.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace
{
constexpr u32 EffectsShotWidth = 640;
constexpr u32 EffectsShotHeight = 480;

// The part of the picture the test compares: the sea and the boats around
// the local boat, clear of the display's panels and of the sea's nearest
// rows (drawn anew each frame).
constexpr u32 SceneX0 = 128, SceneY0 = 100, SceneX1 = 512, SceneY1 = 340;

// The pixels of that part that differ between two pictures by more than a
// little in any channel: their count, their bounds and the average
// brightness (0..765) they have in each picture.
struct SEffectsChange
{
    u32 m_Count = 0;
    u32 m_X0 = SceneX1, m_Y0 = SceneY1, m_X1 = 0, m_Y1 = 0;
    f32 m_BrightnessA = 0.f, m_BrightnessB = 0.f;
};

SEffectsChange EffectsChanged(const SGlPicture& a, const SGlPicture& b)
{
    SEffectsChange change;
    u64 sumA = 0, sumB = 0;
    for (u32 y = SceneY0; y < SceneY1; ++y)
        for (u32 x = SceneX0; x < SceneX1; ++x)
        {
            const u8* p = a.At(x, y);
            const u8* q = b.At(x, y);
            bool differs = false;
            for (u32 k = 0; k < 3; ++k)
                differs = differs || std::abs(int(p[k]) - int(q[k])) > 6;
            if (!differs)
                continue;
            ++change.m_Count;
            change.m_X0 = std::min(change.m_X0, x);
            change.m_Y0 = std::min(change.m_Y0, y);
            change.m_X1 = std::max(change.m_X1, x);
            change.m_Y1 = std::max(change.m_Y1, y);
            sumA += u64(p[0] + p[1] + p[2]);
            sumB += u64(q[0] + q[1] + q[2]);
        }
    if (change.m_Count)
    {
        change.m_BrightnessA = f32(sumA) / f32(change.m_Count);
        change.m_BrightnessB = f32(sumB) / f32(change.m_Count);
    }
    return change;
}

template <typename F>
void ForEachBoatStem(CSceneMobil* boat, F&& f)
{
    for (u32 i = 0; i < boat->GetObjectLinkCount(); ++i)
    {
        CSceneObjectLink* link = boat->GetObjectLink(i);
        CSceneObject* object = link != nullptr ? link->GetObject() : nullptr;
        if (object != nullptr && object->IsKindOf(CSceneToyStem::ClassId))
            f(static_cast<CSceneToyStem*>(object));
    }
}
} // namespace

class RaceEffectsGlTest : public CBuiltRaceFixture
{
protected:
    SGlPicture Shoot(const char* name) { return ShootRace(name, EffectsShotWidth, EffectsShotHeight); }
};

TEST_F(RaceEffectsGlTest, CrewShadowsWakesAndSpraysShowInTheRace)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(EffectsShotWidth, EffectsShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    Game().m_MenuOptionsShowCharacters = 1;
    ASSERT_TRUE(StartRace(2));
    ASSERT_NO_FATAL_FAILURE(RunUndrawn());
    CSceneToyBoat* boat = LocalBoat();
    ASSERT_NE(boat, nullptr);
    ASSERT_NE(boat->m_TeamManager, nullptr);
    ASSERT_NE(boat->GetWake(), nullptr) << "the boat has no wake";
    ASSERT_NE(boat->GetSplash(), nullptr) << "the boat throws no splash";
    u32 stems = 0;
    ForEachBoatStem(boat, [&](CSceneToyStem*) { ++stems; });
    ASSERT_EQ(stems, 1u) << "the boat carries no bow spray";

    // Under way for a while: the crew settled, the wake and the spray laid.
    SailLocalBoat();
    for (u32 i = 0; i < 240; ++i)
        RaceFrame();
    ASSERT_GT(boat->m_fSpeed, 1.f);
    const SGlPicture all = Shoot("RaceEffectsAll");

    // The crew: small figures on the boat, in the middle of the picture.
    boat->SetViewEquipier(false);
    const SGlPicture noCrew = Shoot("RaceEffectsNoCrew");
    boat->SetViewEquipier(true);
    const SEffectsChange crew = EffectsChanged(all, noCrew);
    EXPECT_GT(crew.m_Count, 40u) << "the crew does not show";
    // Figures on one boat: a small patch of the picture.
    EXPECT_LT(crew.m_X1 - crew.m_X0, 160u);
    EXPECT_LT(crew.m_Y1 - crew.m_Y0, 160u);

    // The shadows: every boat's, darker than the sea they fall on.
    for (u32 p = 0; p < m_Game->GetPlayerCount(); ++p)
        m_Game->GetPlayer(p)->GetMobil()->GetItem()->SetCountShadowTexCasted(0, false);
    const SGlPicture noShadow = Shoot("RaceEffectsNoShadow");
    for (u32 p = 0; p < m_Game->GetPlayerCount(); ++p)
        m_Game->GetPlayer(p)->GetMobil()->GetItem()->SetCountShadowTexCasted(1, false);
    const SEffectsChange shadow = EffectsChanged(all, noShadow);
    EXPECT_GT(shadow.m_Count, 100u) << "no shadow on the sea";
    EXPECT_LT(shadow.m_BrightnessA, shadow.m_BrightnessB) << "the shadow is not darker than the sea";
    // Each shadow's pass over the sea is drawn only where its texture can
    // fall: the picture is the one of passes over the whole view.
    viewport->m_ShadowPassesWhole = true;
    const SGlPicture wholePasses = Shoot("RaceEffectsWholeShadowPasses");
    viewport->m_ShadowPassesWhole = false;
    EXPECT_LE(EffectsChanged(all, wholePasses).m_Count, 20u);

    // The wake and the bow spray and splash: foam on the water around and
    // behind the boat, lighter than the sea.
    ForEachBoatStem(boat, [](CSceneToyStem* stem) { stem->Stop(); });
    boat->GetWake()->Hide();
    boat->GetWake()->GetTrailTree()->SetFlag(CPlugTree::Flag_IsVisible, false);
    if (CPlugTree* drops = boat->GetSplash() ? boat->GetSplash()->GetTree() : nullptr)
        drops->SetFlag(CPlugTree::Flag_IsVisible, false);
    const SGlPicture noFoam = Shoot("RaceEffectsNoFoam");
    const SEffectsChange foam = EffectsChanged(all, noFoam);
    EXPECT_GT(foam.m_Count, 100u) << "no wake or spray on the water";
    EXPECT_GT(foam.m_BrightnessA, foam.m_BrightnessB) << "the foam is not lighter than the sea";
}

namespace
{
// The average brightness (0..765) and colour spread (the largest channel
// less the smallest, 0..255) of a region of the picture.
struct SRegionLook
{
    f32 m_Brightness = 0.f;
    f32 m_Spread = 0.f;
};

SRegionLook LookOf(const SGlPicture& picture, u32 x0, u32 y0, u32 x1, u32 y1)
{
    u64 brightness = 0, spread = 0, count = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
        {
            const u8* p = picture.At(x, y);
            brightness += u64(p[0] + p[1] + p[2]);
            spread += u64(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
            ++count;
        }
    return {f32(brightness) / f32(count), f32(spread) / f32(count)};
}

// The regions compared: the sky above the horizon and the sea before the
// boat, clear of the display's panels.
constexpr u32 SkyX0 = 128, SkyY0 = 20, SkyX1 = 512, SkyY1 = 60;
constexpr u32 SeaX0 = 128, SeaY0 = 300, SeaX1 = 512, SeaY1 = 340;
} // namespace

// A rainy race draws its pictures through the rain's veil: greyer than the
// same frame without it, and its sky darker and greyer than a sunny race's.
TEST_F(RaceEffectsGlTest, RainyRaceIsVeiledGreyAndDarkerThanASunnyOne)
{
    GL_TEST_SYSTEM(system);
    std::filesystem::create_directories(m_Root.Native() + "/Shots");
    ASSERT_NO_FATAL_FAILURE(StartGameInWindow(EffectsShotWidth, EffectsShotHeight));
    auto* viewport = static_cast<CVisionViewportDx8*>(Game().GetViewport());
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(viewport->GetDevice(), nullptr) << "no OpenGL device";
    ASSERT_TRUE(StartRace(2, 0, 3));
    ASSERT_NO_FATAL_FAILURE(RunUndrawn());
    for (u32 i = 0; i < 20; ++i)
        RaceFrame();
    CSceneFx* veil = m_Game->GetRaceRegatta()->GetScene()->GetSceneFx();
    ASSERT_NE(veil, nullptr) << "the rainy race has no veil";
    ASSERT_TRUE(veil->IsRunning());
    ASSERT_GT(veil->GetCameraCount(), 0u);
    const SGlPicture rainy = Shoot("RainyVeiled");
    veil->SetRunning(false);
    const SGlPicture bare = Shoot("RainyBare");
    veil->SetRunning(true);

    // The veil greys the whole picture: sky and sea.
    for (const auto& [name, x0, y0, x1, y1] :
         {std::tuple{"sky", SkyX0, SkyY0, SkyX1, SkyY1}, std::tuple{"sea", SeaX0, SeaY0, SeaX1, SeaY1}})
    {
        const SRegionLook veiled = LookOf(rainy, x0, y0, x1, y1);
        const SRegionLook plain = LookOf(bare, x0, y0, x1, y1);
        EXPECT_LT(veiled.m_Spread, plain.m_Spread) << name << ": the veil does not grey it";
        EXPECT_GT(std::fabs(veiled.m_Brightness - plain.m_Brightness), 3.f) << name << ": no veil drawn";
    }

    // The same course in the sun, without a veil: brighter and bluer.
    ASSERT_TRUE(StartRace(2, 0, 1));
    ASSERT_NO_FATAL_FAILURE(RunUndrawn());
    for (u32 i = 0; i < 20; ++i)
        RaceFrame();
    EXPECT_EQ(m_Game->GetRaceRegatta()->GetScene()->GetSceneFx(), nullptr);
    const SGlPicture sunny = Shoot("Sunny");
    const SRegionLook rainySky = LookOf(rainy, SkyX0, SkyY0, SkyX1, SkyY1);
    const SRegionLook sunnySky = LookOf(sunny, SkyX0, SkyY0, SkyX1, SkyY1);
    EXPECT_LT(rainySky.m_Brightness, sunnySky.m_Brightness) << "the rainy sky is not darker";
    EXPECT_LT(rainySky.m_Spread, sunnySky.m_Spread) << "the rainy sky is not greyer";
    const SRegionLook rainySea = LookOf(rainy, SeaX0, SeaY0, SeaX1, SeaY1);
    const SRegionLook sunnySea = LookOf(sunny, SeaX0, SeaY0, SeaX1, SeaY1);
    EXPECT_LT(rainySea.m_Spread, sunnySea.m_Spread) << "the rainy sea is not greyer";
}
