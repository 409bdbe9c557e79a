// The boat's label: its reflected shape, what Build makes (text and quad
// trees, their shaders, the constant apparent size, NameDelta), a missing
// font, and the camera hook: no boat, its own cameras, every other camera,
// following the boat's position but not its turns.
#include "scene/boat/SceneToyBoatInfo.h"

#include "foundation/LogCapture.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads.h"
#include "scene/SceneCamera.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include "BoatArchiveTestUtil.h"
#include "BoatSceneTestUtil.h"

#include <string>

namespace
{
using ToyInfo = CSceneToyBoatInfo;

class SceneToyBoatInfoTest : public CBoatSceneFixture
{
protected:
    SceneToyBoatInfoTest() : m_Engine(m_Root) {}

    // A small font saved under the game font's name in the game data.
    void SaveFont()
    {
        CMwNodRef<CPlugFontBitmap> font(new CPlugFontBitmap);
        font->SetMetrics(32, 24);
        const SPlugGlyph glyphs[] = {{'A', {}, 0.f, 0.f, .5f, 1.f, 20}, {'b', {}, .5f, 0.f, 1.f, 1.f, 10}};
        font->SetGlyphs(glyphs, 2);
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path(std::string("Fonts\\").append(ToyInfo::FontName)).c_str(),
                                  font.Get(), nullptr, 8, 0, false));
        m_Engine.Restart();
        m_Engine->AddSearchFolder(CPlugFont::ClassId, "Fonts\\");
    }
    // A boat whose tree box is 4 high (y from -1 to 3), placed at (x, 0, z)
    // with the heading.
    CSceneToyBoat* Boat(f32 x, f32 z, f32 heading)
    {
        CSceneToyBoat* boat = NewBoat(x, z, heading);
        CMwNodRef<CPlugVisualQuads> side(new CPlugVisualQuads);
        side->SetVertexCount(4);
        const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
        side->SetQuadXY(0.f, 1.f, 0.f, 2.f, 4.f, white, 0);
        side->UpdateBBox();
        auto* hull = new CPlugTree; // the solid owns it
        hull->SetVisual(side.Get(), nullptr, false);
        boat->SetTree(hull);
        EXPECT_FLOAT_EQ(boat->GetTree()->GetBBox().m_HalfSize.y, 2.f);
        return boat;
    }
    // The label built for the boat and placed in the sector.
    CMwNodRef<ToyInfo> Label(CSceneToyBoat* boat)
    {
        CMwNodRef<ToyInfo> label(new ToyInfo);
        label->Build(boat, "AbbA", m_Flag.Get());
        m_Sector->AddMobil(label.Get(), SceneAt(0, 0, 0));
        return label;
    }
    // What the renderer does before drawing the label's corpus for a camera.
    static void Render(ToyInfo& label, CHmsCamera* camera)
    {
        CHmsItem* item = label.GetItem();
        ASSERT_NE(item->m_RenderCallback, nullptr);
        bool visible = true;
        item->m_RenderCallback(item->GetCallbackContext(), camera, &visible);
    }
    static CMwNodRef<CSceneCamera> Camera(f32 yaw)
    {
        CMwNodRef<CSceneCamera> camera(new CSceneCamera);
        GmIso4 location = SceneAt(0, 30, -50);
        location.m_Rot.RotateY(yaw);
        location.m_Rot.RotateX(0.3f);
        camera->GetHmsCamera()->SetLocation(location);
        return camera;
    }

    CSystemTempFolder m_Root;
    CKnvTestEngine m_Engine;
    CMwNodRef<CPlugBitmap> m_Flag{new CPlugBitmap};
};
} // namespace

TEST_F(SceneToyBoatInfoTest, ShapeAndNoBoat)
{
    CMwNodRef<ToyInfo> label(new ToyInfo);
    EXPECT_EQ(label->GetMemberCount(), 20u);
    EXPECT_EQ(label->GetMemberId(18), 0x0A075000u);
    EXPECT_EQ(label->GetMemberId(19), 0x0A075001u);
    for (u32 kind : {0x0A075000u, 0x0A012000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(label->IsKindOf(kind)) << std::hex << kind;
    EXPECT_EQ(MemberGet<GmVec3>(*label, ToyInfo::Member_NameDelta), (GmVec3{0.f, 0.f, 0.f}));
    CMwNodRef<CMwNod> made(NewNodFromClassId(ToyInfo::ClassId));
    EXPECT_TRUE(made && made->IsKindOf(ToyInfo::ClassId)) << "made through the registry";

    // No boat: never placed nor shown.
    m_Sector->AddMobil(label.Get(), SceneAt(5, 6, 7));
    label->Hide();
    CMwNodRef<CSceneCamera> camera = Camera(0.5f);
    Render(*label, camera->GetHmsCamera());
    EXPECT_FALSE(label->IsVisible());
    EXPECT_EQ(label->GetLocation(nullptr)->m_Trans, (GmVec3{5.f, 6.f, 7.f}));
    EXPECT_EQ(label->GetLocation(nullptr)->m_Rot.m[0], 1.f);
}

// Build: the text in the game font and the flag's quad beside it, both drawn
// last without lighting; an apparent size of 0.08 x the text's width; no
// light emitter; NameDelta from the label's box and the boat's.
TEST_F(SceneToyBoatInfoTest, BuildMakesTheLabel)
{
    SaveFont();
    CSceneToyBoat* boat = Boat(0, 0, 0);
    CMwNodRef<ToyInfo> label = Label(boat);
    EXPECT_EQ(label->GetBoat(), boat);
    EXPECT_EQ(BoatGetNod(*label, ToyInfo::Member_Boat), boat);

    CPlugTree* text = label->GetTextTree();
    CPlugTree* quad = label->GetQuadTree();
    ASSERT_TRUE(text && quad);
    ASSERT_NE(text->GetVisual(), nullptr) << "the name is written";
    const f32 half = text->GetBBox().m_HalfSize.x;
    ASSERT_GT(half, 0.f);
    EXPECT_EQ(text->GetLocation().m_Trans, (GmVec3{half, 0.f, 0.f}));
    EXPECT_TRUE(quad->UsesLocation());
    EXPECT_EQ(quad->GetLocation().m_Trans, (GmVec3{0.9f * half, 0.375f, 0.f}));
    for (CPlugTree* tree : {text, quad})
    {
        const CPlugShader* shader = tree->GetShader();
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(shader->HasFlag(CPlugShader::Flag_SortCustom));
        EXPECT_EQ(shader->GetSortPosition(), u32(CPlugShader::SortPosition_Ending));
        EXPECT_EQ(shader->GetSortIndex(), 3u);
        // Drawn over the scene: no sail or hull hides a label.
        EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_SortZTest));
        EXPECT_FALSE(shader->HasFlag(CPlugShader::Flag_SortZWrite));
    }
    const CPlugVisual* quads = quad->GetVisual();
    ASSERT_TRUE(quads && quads->IsKindOf(CPlugVisualQuads::ClassId));
    EXPECT_EQ(quads->GetVertexCount(), 4u);
    const CPlugVertex* corners = static_cast<const CPlugVisualQuads*>(quads)->GetVertices();
    EXPECT_EQ(corners[0].m_Position, (GmVec3{0.5f, -0.375f, 0.f}));
    EXPECT_EQ(corners[3].m_Position, (GmVec3{-0.5f, 0.375f, 0.f}));
    ASSERT_TRUE(quad->GetShader()->IsKindOf(CPlugShaderMaterial::ClassId));
    const CPlugBitmapAddress* map = quad->GetShader()->GetMap(CPlugShaderMaterial::Map_Diffuse);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetBitmap(), m_Flag.Get());

    ASSERT_EQ(label->GetTree()->GetChildCount(), 2u);
    EXPECT_EQ(label->GetTree()->GetChild(0), text) << "the text first";
    const SHmsConstantScreenSize* size = label->GetItem()->GetConstantScreenSize();
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->m_Enabled, 1u);
    EXPECT_EQ(size->m_Active, 1u);
    EXPECT_FLOAT_EQ(size->m_ReferenceSize, 0.08f * 2.f * half);
    EXPECT_FALSE(label->GetItem()->GetIsLightEmitter());

    const GmVec3 centre = label->GetTree()->GetBBox().m_Center;
    EXPECT_EQ(label->m_NameDelta, (GmVec3{centre.x, centre.y + 0.5f * 2.f, centre.z - 2.f}));
}

// Without the font the label has its quad and no text, and the log says so.
TEST_F(SceneToyBoatInfoTest, MissingFont)
{
    CSceneToyBoat* boat = Boat(0, 0, 0);
    CLogCapture log;
    CMwNodRef<ToyInfo> label = Label(boat);
    const std::string line =
        "BoatInfo: the font Arial.Font.knv could not be loaded: the label has no text\r\n";
    EXPECT_NE(log.Text().find(line), std::string::npos) << log.Text();
    ASSERT_NE(label->GetTextTree(), nullptr);
    EXPECT_EQ(label->GetTextTree()->GetVisual(), nullptr);
    ASSERT_NE(label->GetQuadTree(), nullptr);
    EXPECT_EQ(label->GetQuadTree()->GetLocation().m_Trans, (GmVec3{0.f, 0.375f, 0.f}));
    CMwNodRef<CSceneCamera> camera = Camera(0.f);
    Render(*label, camera->GetHmsCamera());
    EXPECT_TRUE(label->IsVisible());
}

// Hidden in a camera registered with the label; in any other it takes the
// camera's rotation at the boat's position + NameDelta, whatever the boat's
// heading and heel.
TEST_F(SceneToyBoatInfoTest, FacesEveryOtherCameraAboveItsBoat)
{
    SaveFont();
    CSceneToyBoat* boat = Boat(10, 20, 0.7f);
    CMwNodRef<ToyInfo> label = Label(boat);
    CMwNodRef<CSceneCamera> own = Camera(0.2f);
    CMwNodRef<CSceneCamera> other = Camera(1.1f);
    label->AddCamera(own.Get());

    Render(*label, own->GetHmsCamera());
    EXPECT_FALSE(label->IsVisible());

    const GmVec3 delta = label->m_NameDelta;
    const GmMat3& facing = other->GetHmsCamera()->GetLocation().m_Rot;
    struct
    {
        f32 x, z, heading, heel;
    } const moves[] = {{10, 20, 0.7f, 0.f}, {-4, 8, 2.5f, 0.4f}, {30, -2, -1.f, -0.6f}};
    for (const auto& m : moves)
    {
        GmIso4 location = BoatAt(m.x, m.z, m.heading);
        location.m_Rot.RotateZ(m.heel);
        location.m_Trans.y = 0.5f;
        boat->SetLocation(location, nullptr);
        Render(*label, other->GetHmsCamera());
        EXPECT_TRUE(label->IsVisible());
        const GmIso4* placed = label->GetLocation(nullptr);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->m_Trans, (GmVec3{m.x + delta.x, 0.5f + delta.y, m.z + delta.z})) << m.heading;
        for (u32 i = 0; i < 9; ++i)
            EXPECT_EQ(placed->m_Rot.m[i], facing.m[i]) << "the camera's rotation only";
    }
    Render(*label, own->GetHmsCamera());
    EXPECT_FALSE(label->IsVisible()) << "hidden again in its own camera";
}

// The label follows without a reference; a boat that goes leaves it without
// a boat instead of a dangling one.
TEST_F(SceneToyBoatInfoTest, HoldsNoReferenceOnItsBoat)
{
    CMwNodRef<CSceneToyBoat> boat(new CSceneToyBoat);
    CMwNodRef<ToyInfo> label(new ToyInfo);
    ASSERT_EQ(MemberSet(*label, ToyInfo::Member_Boat, boat.Get()), u32(MwParam_Ok));
    EXPECT_EQ(label->GetBoat(), boat.Get());
    EXPECT_EQ(boat->GetRefCount(), 1u);
    EXPECT_EQ(MemberSet(*label, ToyInfo::Member_Boat, label.Get()), u32(MwParam_NullOrRange)) << "not a boat";
    boat.Reset();
    EXPECT_EQ(label->GetBoat(), nullptr);
    CMwNodRef<CSceneCamera> camera = Camera(0.f);
    m_Sector->AddMobil(label.Get(), SceneAt(1, 2, 3));
    Render(*label, camera->GetHmsCamera());
    EXPECT_EQ(label->GetLocation(nullptr)->m_Trans, (GmVec3{1.f, 2.f, 3.f}));
}
