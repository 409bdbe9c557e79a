// 2D scenes: the sector and its overlay zones, the overlay rectangle and its
// members, the placement of mobils (no duplicate check), the shown texts in
// the game font, and the scene's chunk with its malformed forms.
#include "scene/Scene2d.h"
#include "foundation/LogCapture.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsZoneDynamic.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

#include "SceneTestUtil.h"
#include "boat/BoatArchiveTestUtil.h"

#include <string>

namespace
{
class Scene2dTest : public CSceneFixture
{
protected:
    Scene2dTest() : m_Engine(m_Root) {}

    static u32 CorpusCount(const CHmsZone* zone) { return zone->GetCorpusBuckets().GetCount(); }

    // A small font saved under the game font's name in the game data.
    void SaveTextFont()
    {
        CMwNodRef<CPlugFontBitmap> font(new CPlugFontBitmap);
        font->SetMetrics(32, 24);
        const SPlugGlyph glyphs[] = {{'h', {}, 0.f, 0.f, .5f, 1.f, 20}, {'i', {}, .5f, 0.f, 1.f, 1.f, 10}};
        font->SetGlyphs(glyphs, 2);
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Fonts\\").append(CScene2d::TextFontName)).c_str(),
                                  font.Get(), nullptr, 8, 0, false));
        m_Engine.Restart();
        m_Engine->AddSearchFolder(CPlugFont::ClassId, "Fonts\\");
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
};

class Scene2dArchiveTest : public CBoatArchiveTest
{
protected:
    static void SetUpTestSuite()
    {
        CreateMwIdNameTable();
        CMwClassInfo::InitAll();
    }
};
} // namespace

TEST_F(Scene2dTest, DefaultsAndCounts)
{
    CMwNodRef<CScene2d> scene(new CScene2d);
    EXPECT_EQ(scene->GetMemberCount(), 19u);
    EXPECT_EQ(scene->GetChunkCount(), 5u);
    EXPECT_TRUE(scene->IsKindOf(CScene::ClassId));
    EXPECT_EQ(MemberGet<GmVec2>(*scene, CScene2d::Member_OverlayMin), GmVec2(-1.f, -1.f));
    EXPECT_EQ(MemberGet<GmVec2>(*scene, CScene2d::Member_OverlayMax), GmVec2(1.f, 1.f));
    EXPECT_EQ(MemberGet<GmVec2>(*scene, CScene2d::Member_TextPosition), GmVec2(0.f, 0.f));
    EXPECT_EQ(MemberGet<f32>(*scene, CScene2d::Member_TextLifeTime), 1.f);
    EXPECT_EQ(MemberGet<f32>(*scene, CScene2d::Member_TextHeight), 0.05f);
    EXPECT_EQ(MemberGet<f32>(*scene, CScene2d::Member_TextRatioXY), 1.f);
    EXPECT_STREQ(MemberGet<CFastString>(*scene, CScene2d::Member_ShowText).GetText(), "");
    EXPECT_EQ(scene->GetSector(), nullptr);
    EXPECT_EQ(scene->GetOverlayZone(), nullptr);
}

// The sector is made once; every call gives it a new overlay zone of the
// rectangle. The corners written through the members apply at once.
TEST_F(Scene2dTest, SectorZonesAndTheOverlayRectangle)
{
    CMwNodRef<CScene2d> scene(new CScene2d);
    CSceneSector* sector = scene->CreateSector(-1.f, -1.f, 0.f, 0.f);
    ASSERT_NE(sector, nullptr);
    CMwNodRef<CHmsZoneOverlay> first(scene->GetOverlayZone());
    ASSERT_TRUE(first);
    EXPECT_EQ(sector->GetZone(), first.Get());
    EXPECT_EQ(first->GetOwner(), sector);
    EXPECT_EQ(sector->GetScene(), scene.Get());
    EXPECT_EQ(first->m_Rect[2], 0.f);

    EXPECT_EQ(scene->CreateSector(), sector) << "the stored rectangle, the same sector";
    EXPECT_NE(scene->GetOverlayZone(), first.Get());
    EXPECT_EQ(sector->GetZone(), scene->GetOverlayZone());
    EXPECT_EQ(scene->GetOverlayZone()->m_Rect[2], 0.f);
    EXPECT_EQ(first->GetRefCount(), 1u) << "the old zone let go";

    const GmVec2 lower(-0.5f, -0.5f);
    ASSERT_EQ(MemberSet(*scene, CScene2d::Member_OverlayMin, &lower), u32(MwParam_Ok));
    const f32* rect = scene->GetOverlayZone()->m_Rect;
    EXPECT_EQ(rect[0], -0.5f);
    EXPECT_EQ(rect[1], -0.5f);
    EXPECT_EQ(rect[2], 0.f);
    const GmVec2 upper(0.75f, 1.f);
    ASSERT_EQ(MemberSet(*scene, CScene2d::Member_OverlayMax, &upper), u32(MwParam_Ok));
    EXPECT_EQ(rect[2], 0.75f);
    EXPECT_EQ(rect[3], 1.f);
    EXPECT_EQ(MemberGet<GmVec2>(*scene, CScene2d::Member_OverlayMin), lower);

    scene->SetVisible(false);
    EXPECT_FALSE(scene->GetOverlayZone()->IsVisible());
}

// AddMobil lists the mobil before telling it, without looking for it first;
// RemoveAllMobils empties the list and the zone.
TEST_F(Scene2dTest, MobilsListedTwiceAndAllRemoved)
{
    CMwNodRef<CScene2d> scene(new CScene2d);
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    CMwNodRef<CRecordingMobil> label(new CRecordingMobil);
    CMwNodRef<CSceneMobil> icon(new CSceneMobil);
    scene->AddMobil(label.Get(), SceneAt(0.5f, 0.25f, 0));
    scene->AddMobil(label.Get(), SceneAt(0, 0, 0));
    scene->AddMobil(icon.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(scene->GetMobilCount(), 3u);
    EXPECT_EQ(label->GetRefCount(), 3u);
    EXPECT_EQ(label->m_Log, (std::vector<std::string>{"added", "added"}));
    EXPECT_EQ(label->m_SectorAtEntry, scene->GetSector());
    EXPECT_EQ(label->m_XAtEntry, 0.5f);
    EXPECT_EQ(CorpusCount(scene->GetOverlayZone()), 3u);

    scene->DetachMobil(icon.Get());
    EXPECT_EQ(scene->GetMobilCount(), 2u);
    EXPECT_EQ(icon->GetScene(), nullptr);
    EXPECT_EQ(icon->GetItem()->GetCorpusCount(), 0u);

    scene->RemoveAllMobils();
    EXPECT_EQ(scene->GetMobilCount(), 0u);
    EXPECT_EQ(CorpusCount(scene->GetOverlayZone()), 0u);
    EXPECT_EQ(label->GetRefCount(), 1u);
    EXPECT_EQ(label->GetScene(), nullptr);

    // An element added to the Mobils member is placed once.
    CMwMemberPath path(1);
    path.SetFromMemberIds({CScene::Member_Mobils});
    path.ResetCursor();
    ASSERT_EQ(scene->ParamAdd(&path, icon.Get()), u32(MwParam_Ok));
    path.ResetCursor();
    ASSERT_EQ(scene->ParamAdd(&path, icon.Get()), u32(MwParam_Ok));
    EXPECT_EQ(scene->GetMobilCount(), 1u);
    EXPECT_EQ(CorpusCount(scene->GetOverlayZone()), 1u);
}

// A shown text is a timed text toy at the text position; with a life time of
// two seconds it is gone a little after two seconds of the frame timer.
TEST_F(Scene2dTest, ShownTextLivesForItsLifeTime)
{
    SaveTextFont();
    CMwNodRef<CScene2d> scene(new CScene2d);
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    scene->m_TextLifeTime = 2.f;
    scene->m_TextPosition = GmVec2(0.25f, -0.5f);
    const CFastString text("hi");
    ASSERT_EQ(MemberSet(*scene, CScene2d::Member_ShowText, &text), u32(MwParam_Ok));
    ASSERT_EQ(scene->GetMobilCount(), 1u);
    CSceneMobil* toy = scene->GetMobil(0);
    ASSERT_NE(toy->GetTree(), nullptr);
    EXPECT_EQ(toy->GetLocation(nullptr)->m_Trans, (GmVec3{0.25f, -0.5f, 0.f}));
    EXPECT_EQ(CorpusCount(scene->GetOverlayZone()), 1u);

    scene->ShowText("i"); // the font is kept: no second load needed
    EXPECT_EQ(scene->GetMobilCount(), 2u);

    for (u32 i = 0; i < 19; ++i)
        Frame(100);
    EXPECT_EQ(scene->GetMobilCount(), 2u) << "1.9 s";
    Frame(100);
    Frame(100);
    EXPECT_EQ(scene->GetMobilCount(), 0u) << "2.1 s";
    EXPECT_EQ(CorpusCount(scene->GetOverlayZone()), 0u);
}

TEST_F(Scene2dTest, AMissingFontShowsNoText)
{
    CMwNodRef<CScene2d> scene(new CScene2d);
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    CLogCapture log;
    scene->ShowText("lost");
    EXPECT_EQ(scene->GetMobilCount(), 0u);
    const std::string line = "Scene2d: the font Arial.Font.knv could not be loaded: no text shown\r\n";
    const std::string text = log.Text();
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "one line";
}

// The chunk keeps the rectangle and the sector with its overlay zone; a
// sector that is none, or whose zone is not an overlay zone, fails it.
TEST_F(Scene2dArchiveTest, ChunkRoundTripAndMalformedSectors)
{
    CMwNodRef<CScene2d> scene(new CScene2d);
    scene->CreateSector(-0.5f, -1.f, 1.f, 0.5f);
    CMwNodRef<CMwNod> loaded = Load(Save(scene.Get(), "scene_2d"));
    ASSERT_TRUE(loaded && loaded->IsKindOf(CScene2d::ClassId));
    auto* copy = static_cast<CScene2d*>(loaded.Get());
    ASSERT_NE(copy->GetSector(), nullptr);
    EXPECT_EQ(copy->GetSector()->GetScene(), copy);
    ASSERT_NE(copy->GetOverlayZone(), nullptr);
    EXPECT_EQ(copy->GetSector()->GetZone(), copy->GetOverlayZone());
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(copy->GetOverlayRect()[i], scene->GetOverlayRect()[i]) << i;
        EXPECT_EQ(copy->GetOverlayZone()->m_Rect[i], scene->GetOverlayRect()[i]) << i;
    }

    CMwNodRef<CScene2d> noSector(new CScene2d);
    EXPECT_FALSE(Load(Save(noSector.Get(), "scene_2d_no_sector")));

    CMwNodRef<CScene2d> dynamicZone(new CScene2d);
    dynamicZone->CreateSector(-1.f, -1.f, 1.f, 1.f);
    dynamicZone->GetSector()->CreateZone();
    ASSERT_TRUE(dynamicZone->GetSector()->GetZone()->IsKindOf(CHmsZoneDynamic::ClassId));
    EXPECT_FALSE(Load(Save(dynamicZone.Get(), "scene_2d_dynamic_zone")));
}
