// Windows, frames, grid labels and overlays: the window's rectangle of the
// size written, the frame growing to hold its children and its title, the
// grid label's cells ("Cadres" then one tree a cell) and their texts, the
// overlay's camera and its clamped draw rectangle, and their menu archives
// (with the refused grid sizes).
#include "control/ControlArrayTarget.h"
#include "control/ControlEngine.h"
#include "control/ControlFrame.h"
#include "control/ControlGridLabel.h"
#include "control/ControlOverlay.h"
#include "control/ControlTestUtil.h"
#include "control/ControlWindow.h"
#include "foundation/LogCapture.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "geometry/GmRect.h"
#include "hms/HmsCamera.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "scene/SceneCamera.h"
#include "scene/SceneTestUtil.h"

#include <string>

namespace
{
using namespace MwTestPaths;

class ControlWindowOverlayTest : public CSceneFixture
{
protected:
    CMwNodRef<CPlugFontBitmap> m_Font = NewBoxGlyphFont();
};

// A child whose tree spans a box with its top-left corner at its origin.
class CFrameChild : public CTestControl
{
public:
    CFrameChild(f32 width, f32 height)
    {
        SetTree(new CPlugTree); // the solid owns its tree
        GmBox box;
        box.m_Center = {-width / 2, -height / 2, 0.f};
        box.m_HalfSize = {width / 2, height / 2, 0.f};
        GetTree()->SetBBox(box);
    }
};

// The quad of the root's child tree at an index.
SQuadShape ChildQuad(CControl& control, u32 index)
{
    CPlugTree* child = control.GetTree()->GetChild(index);
    return FirstQuadOf(*static_cast<CPlugVisualQuads2D*>(child->GetVisual()));
}
} // namespace

TEST_F(ControlWindowOverlayTest, WindowDrawsItsRectangleOfTheSizeWritten)
{
    CMwNodRef<CControlWindow> window = new CControlWindow;
    EXPECT_EQ(window->GetMemberCount(), 48u);
    EXPECT_EQ(window->GetChunkCount(), 27u);
    EXPECT_TRUE(window->HasFlag(CControl::Flag_Stored));
    // Width and Height are plain members: what is written is kept, as a
    // menu file's chunk or a frame's growth keeps it.
    for (f32 width : {0.3f, 2.f, 0.01f, 0.f})
    {
        EXPECT_EQ(WriteMemberOf(*window, CControlWindow::MemberWidth, &width), u32(MwParam_Ok));
        EXPECT_EQ(window->GetWidth(), width);
    }
    const f32 width = 1.6f;
    const f32 height = 1.2f;
    WriteMemberOf(*window, CControlWindow::MemberWidth, &width);
    WriteMemberOf(*window, CControlWindow::MemberHeight, &height);
    EXPECT_EQ(window->GetHeight(), height);
    const f32 red[3] = {1.f, 0.f, 0.f};
    EXPECT_EQ(WriteMemberOf(*window, CControlWindow::MemberColor, red), u32(MwParam_Ok));

    window->BuildVisual();
    // The container's white quad, then the rectangle from the origin
    // towards -x and -y.
    ASSERT_EQ(window->GetTree()->GetChildCount(), 2u);
    const SQuadShape quad = ChildQuad(*window, 1);
    EXPECT_NEAR(quad.m_X, -0.8f, 1e-6f);
    EXPECT_NEAR(quad.m_Y, -0.6f, 1e-6f);
    EXPECT_NEAR(quad.m_Width, 1.6f, 1e-6f);
    EXPECT_NEAR(quad.m_Height, 1.2f, 1e-6f);
    EXPECT_EQ(quad.m_Color[0], 1.f);
    EXPECT_EQ(quad.m_Color[1], 0.f);

    // A press or Enter on a window does nothing.
    CMwNodRef<CTestControl> child = new CTestControl;
    ASSERT_TRUE(window->AddChild(child.Get()));
    window->SetFocusChild(child.Get());
    window->SetFlag(CControl::Flag_Pressed, true);
    window->UpdateFocused();
    EXPECT_EQ(child->m_Actions, 0u);
}

// Children spanning 0.4 by 0.2 under a title of half-height 0.02: the bar
// is 0.044 high and the window grows to 0.44 by 0.2684.
TEST_F(ControlWindowOverlayTest, FrameGrowsToHoldItsChildrenAndTitle)
{
    CMwNodRef<CControlFrame> frame = new CControlFrame;
    EXPECT_EQ(frame->GetMemberCount(), 54u);
    EXPECT_EQ(frame->GetChunkCount(), 28u);
    EXPECT_TRUE(frame->IsKindOf(CControlWindow::ClassId));
    EXPECT_EQ(frame->GetClassInfo()->GetParent(), &CControlContainer::s_MwClassInfo);
    EXPECT_EQ(frame->GetMemberId(45), u32(CControlWindow::MemberWidth));
    EXPECT_EQ(frame->GetMemberId(48), u32(CControlFrame::MemberTitle));
    EXPECT_STREQ(frame->GetTitle().GetText(), "Untitled Frame");
    {
        CLogCapture log;
        frame->BuildVisual();
        EXPECT_EQ(log.Text(), "Unable to create Frame : no font\r\n");
    }

    frame = new CControlFrame;
    frame->SetSize(0.05f, 0.05f);
    frame->SetFont(m_Font.Get());
    const f32 textHeight = 0.04f;
    EXPECT_EQ(WriteMemberOf(*frame, CControlFrame::MemberHeight, &textHeight), u32(MwParam_Ok));
    EXPECT_FLOAT_EQ(frame->GetHeight(), 0.05f) << "the frame's Height is the text's";
    ASSERT_TRUE(frame->AddChild(new CFrameChild(0.4f, 0.2f)));
    frame->BuildVisual();
    EXPECT_NEAR(frame->GetWidth(), 0.44f, 1e-6f);
    EXPECT_NEAR(frame->GetHeight(), 0.2684f, 1e-6f);

    // Bar and body from the children's right edge (x 0), the top at
    // 0 + 0.044; the title placed in the bar.
    const SQuadShape bar = ChildQuad(*frame, 1);
    EXPECT_NEAR(bar.m_X, -0.22f, 1e-6f);
    EXPECT_NEAR(bar.m_Y, 0.022f, 1e-6f);
    EXPECT_NEAR(bar.m_Height, 0.044f, 1e-6f);
    EXPECT_EQ(bar.m_Color[2], 1.f);
    const SQuadShape body = ChildQuad(*frame, 2);
    EXPECT_NEAR(body.m_Y, 0.044f - (0.044f + 0.2684f) / 2, 1e-6f);
    EXPECT_NEAR(body.m_Height, 0.2684f - 0.044f, 1e-6f);
    EXPECT_EQ(body.m_Color[0], 0.5f);
    CPlugTree* title = frame->GetTitleTree();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(frame->GetTree()->GetChild(3), title);
    // "Untitled Frame": 14 characters of 0.02, so th.x = 0.14.
    EXPECT_NEAR(title->GetLocation().m_Trans.x, -0.014f, 1e-6f);
    EXPECT_NEAR(title->GetLocation().m_Trans.y, 0.002f, 1e-6f);

    // A second build never shrinks it.
    frame->SetSize(1.f, 1.f);
    frame->BuildVisual();
    EXPECT_FLOAT_EQ(frame->GetWidth(), 1.f);
}

TEST_F(ControlWindowOverlayTest, FrameTitleChangedAfterTheBuildIsWhite)
{
    CMwNodRef<CControlFrame> frame = new CControlFrame;
    frame->SetFont(m_Font.Get());
    const f32 red[3] = {1.f, 0.f, 0.f};
    EXPECT_EQ(WriteMemberOf(*frame, CControlFrame::MemberTextColor, red), u32(MwParam_Ok));
    frame->BuildVisual();
    auto* text = static_cast<CPlugVisualQuads2D*>(frame->GetTitleTree()->GetVisual());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(FirstQuadOf(*text).m_Color[1], 0.f) << "built in TextColor";
    const CFastString title("Options");
    EXPECT_EQ(WriteMemberOf(*frame, CControlFrame::MemberTitle, &title), u32(MwParam_Ok));
    EXPECT_STREQ(frame->GetTitle().GetText(), "Options");
    EXPECT_EQ(FirstQuadOf(*text).m_Color[1], 1.f) << "drawn white";
    EXPECT_EQ(FirstQuadOf(*text).m_Color[2], 1.f);
}

TEST_F(ControlWindowOverlayTest, WindowAndFrameMenuArchiveRoundTrip)
{
    CMwNodRef<CControlFrame> frame = new CControlFrame;
    frame->SetSize(0.3f, 0.7f);
    frame->SetTitle("Boats");
    frame->SetFont(m_Font.Get());
    const std::string bytes = SaveMenuBytes(*frame);
    WriteKnvReadSeedBytes("control_frame", bytes);
    CMwNodRef<CMwNod> loaded = LoadMenuBytes(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetClassId(), CControlFrame::ClassId);
    auto* read = static_cast<CControlFrame*>(loaded.Get());
    EXPECT_FLOAT_EQ(read->GetHeight(), 0.7f);
    EXPECT_STREQ(read->GetTitle().GetText(), "Boats");
    ASSERT_NE(read->GetFont(), nullptr);
    EXPECT_TRUE(read->GetFont()->IsKindOf(CPlugFontBitmap::ClassId));

    CMwNodRef<CControlWindow> window = new CControlWindow;
    window->SetSize(1.5f, 0.5f);
    const std::string windowBytes = SaveMenuBytes(*window);
    WriteKnvReadSeedBytes("control_window", windowBytes);
    CMwNodRef<CMwNod> readWindow = LoadMenuBytes(windowBytes);
    ASSERT_NE(readWindow.Get(), nullptr);
    EXPECT_FLOAT_EQ(static_cast<CControlWindow*>(readWindow.Get())->GetWidth(), 1.5f);
}

TEST_F(ControlWindowOverlayTest, GridLabelBuildsCadresThenOneTreePerCell)
{
    CMwNodRef<CControlGridLabel> grid = new CControlGridLabel;
    EXPECT_EQ(grid->GetMemberCount(), 39u);
    EXPECT_EQ(grid->GetChunkCount(), 23u);
    EXPECT_FALSE(grid->HasFlag(CControl::Flag_CanHaveFocus | CControl::Flag_IsMouseFocus |
                               CControl::Flag_BoundByPath));
    {
        CLogCapture log;
        grid->BuildVisual();
        EXPECT_EQ(log.Text(), "Unable to create GridLabel : no font\r\n");
    }
    grid->SetFont(m_Font.Get());
    grid->BuildVisual();
    CPlugTree* first = grid->GetTree();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetChildCount(), 1u);

    const u32 rows = 4;
    const u32 columns = 10;
    EXPECT_EQ(WriteMemberOf(*grid, CControlGridLabel::MemberRows, &rows), u32(MwParam_Ok));
    EXPECT_EQ(WriteMemberOf(*grid, CControlGridLabel::MemberColumns, &columns), u32(MwParam_Ok));
    ASSERT_EQ(grid->GetLabels().GetCount(), 40u);
    for (const CFastString& label : grid->GetLabels())
        EXPECT_STREQ(label.GetText(), "X");
    CPlugTree* root = grid->GetTree();
    ASSERT_EQ(root->GetChildCount(), 41u);
    CPlugTree* cadres = root->GetChild(0);
    EXPECT_STREQ(cadres->GetId().GetName().GetText(), "Cadres");
    EXPECT_FALSE(cadres->IsVisible());
    for (u32 i = 1; i < 41; ++i)
    {
        EXPECT_EQ(root->GetChild(i)->GetChildCount(), 1u) << "one child a character";
        EXPECT_TRUE(root->GetChild(i)->IsVisible());
    }

    // Element 13 of a 10-column grid is the cell at column 3, row 1.
    const CFastString text("QR");
    EXPECT_EQ(WriteMemberOf(*grid, CControlGridLabel::MemberLabels, &text, 13), u32(MwParam_Ok));
    EXPECT_STREQ(grid->GetLabels()[13].GetText(), "QR");
    CPlugTree* cell = grid->GetCellTree(3, 1);
    ASSERT_EQ(cell, root->GetChild(14));
    EXPECT_EQ(cell->GetChildCount(), 2u);
    EXPECT_NEAR(cell->GetLocation().m_Trans.x, -3 * 0.04f, 1e-6f);
    EXPECT_NEAR(cell->GetLocation().m_Trans.y, -0.04f, 1e-6f);
    EXPECT_TRUE(cell->HasFlag(CPlugTree::Flag_UseLocation));

    // Spacing scales both steps; the cells keep their texts.
    const f32 spacing = 2.f;
    EXPECT_EQ(WriteMemberOf(*grid, CControlGridLabel::MemberSpacing, &spacing), u32(MwParam_Ok));
    EXPECT_NEAR(grid->GetCellTree(3, 1)->GetLocation().m_Trans.x, -3 * 0.08f, 1e-6f);
    EXPECT_EQ(grid->GetCellTree(3, 1)->GetChildCount(), 2u);

    // A write of the whole array, or past the cells, changes nothing.
    EXPECT_EQ(WriteMemberOf(*grid, CControlGridLabel::MemberLabels, &text), u32(MwParam_Ok));
    EXPECT_NE(WriteMemberOf(*grid, CControlGridLabel::MemberLabels, &text, 40), u32(MwParam_Ok));
}

// Labels written before the build, without a font or on a grid of no
// column are stored and drawn nothing; sizes beyond 65 536 cells (or that
// overflow 32 bits) are refused.
TEST_F(ControlWindowOverlayTest, GridLabelWritesWithoutCellsAreSafe)
{
    CMwNodRef<CControlGridLabel> grid = new CControlGridLabel;
    ASSERT_TRUE(grid->SetSize(3, 2));
    grid->SetLabel(4, "early");
    EXPECT_STREQ(grid->GetLabels()[4].GetText(), "early");
    EXPECT_EQ(grid->GetTree(), nullptr) << "nothing drawn before the build";
    grid->SetFont(m_Font.Get());
    grid->SetLabel(5, "late");
    EXPECT_EQ(grid->GetTree(), nullptr);
    grid->BuildVisual();
    ASSERT_NE(grid->GetCellTree(1, 1), nullptr);
    EXPECT_EQ(grid->GetCellTree(1, 1)->GetChildCount(), 5u) << "\"early\" drawn at the build";

    CMwNodRef<CControlGridLabel> none = new CControlGridLabel;
    ASSERT_TRUE(none->SetSize(0, 5));
    none->SetFont(m_Font.Get());
    none->BuildVisual();
    none->SetLabel(0, "A");
    const CFastString text("A");
    EXPECT_NE(WriteMemberOf(*none, CControlGridLabel::MemberLabels, &text, 0), u32(MwParam_Ok));
    EXPECT_EQ(none->GetTree()->GetChildCount(), 1u);

    struct SCase
    {
        u32 m_Columns;
        u32 m_Rows;
        bool m_Allowed;
    };
    const SCase cases[] = {{256, 256, true}, {65537, 1, false}, {1, 65537, false}, {0x10000, 0x10001, false}};
    for (const SCase& c : cases)
    {
        CMwNodRef<CControlGridLabel> sized = new CControlGridLabel;
        CLogCapture log;
        EXPECT_EQ(sized->SetSize(c.m_Columns, c.m_Rows), c.m_Allowed);
        EXPECT_EQ(sized->GetLabels().GetCount(), c.m_Allowed ? c.m_Columns * c.m_Rows : 0u);
    }
    const u32 tooMany = 65537;
    EXPECT_NE(WriteMemberOf(*grid, CControlGridLabel::MemberRows, &tooMany), u32(MwParam_Ok));
    EXPECT_EQ(grid->GetRows(), 2u);
}

TEST_F(ControlWindowOverlayTest, GridLabelMenuArchiveRefusesTooManyCells)
{
    CMwNodRef<CControlGridLabel> grid = new CControlGridLabel;
    ASSERT_TRUE(grid->SetSize(9, 7));
    grid->SetLabel(0, "kept only here");
    std::string bytes = SaveMenuBytes(*grid);
    WriteKnvReadSeedBytes("control_grid_label", bytes);
    CMwNodRef<CMwNod> loaded = LoadMenuBytes(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    auto* read = static_cast<CControlGridLabel*>(loaded.Get());
    EXPECT_EQ(read->GetRows(), 7u);
    EXPECT_EQ(read->GetColumns(), 9u);
    ASSERT_EQ(read->GetLabels().GetCount(), 63u);
    EXPECT_STREQ(read->GetLabels()[0].GetText(), "X") << "labels are not stored";

    // Rows 7, columns 9 become 65 537 rows of 1 column (the archive is
    // text: its chunk ids in hexadecimal, its numbers in decimal lines).
    ASSERT_TRUE(ReplaceAfter(bytes, "\n7016000\r\n", "\r\n7\r\n9\r\n", "\r\n65537\r\n1\r\n"));
    WriteKnvReadSeedBytes("control_grid_label_too_many_cells", bytes);
    EXPECT_EQ(LoadMenuBytes(bytes).Get(), nullptr);
}

// At (0.8, 0, 0) with Width 0.5 and Height 1 the draw rectangle is
// (0.3, -1, 1, 1); the camera is made once, switched on in a scene and off
// out of it.
TEST_F(ControlWindowOverlayTest, OverlayCameraFollowsTheSceneWithAClampedRectangle)
{
    CMwNodRef<CControlOverlay> overlay = new CControlOverlay;
    EXPECT_EQ(overlay->GetMemberCount(), 35u);
    EXPECT_EQ(overlay->GetChunkCount(), 24u);
    EXPECT_EQ(overlay->GetWidth(), 1.f);

    // No scene: no camera.
    m_Sector->AddMobil(overlay.Get(), SceneAt(0.8f, 0, 0));
    EXPECT_EQ(overlay->GetCamera(), nullptr);
    overlay->Detach();

    CMwNodRef<CScene3d> shown = new CScene3d;
    shown->AddNewSector(0);
    overlay->SetSceneAndSize(shown.Get(), 0.5f, 1.f);
    EXPECT_EQ(overlay->GetCamera(), nullptr) << "made when the overlay enters a scene";
    m_Sector->AddMobil(overlay.Get(), SceneAt(0.8f, 0, 0));
    CSceneCamera* camera = overlay->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsCameraOn());
    EXPECT_EQ(camera->GetFov(), 60.f);
    EXPECT_TRUE(camera->HasListener());
    const GmRect& rect = camera->GetHmsCamera()->GetDrawRect();
    EXPECT_FLOAT_EQ(rect.m_X0, 0.3f);
    EXPECT_FLOAT_EQ(rect.m_Y0, -1.f);
    EXPECT_FLOAT_EQ(rect.m_X1, 1.f);
    EXPECT_FLOAT_EQ(rect.m_Y1, 1.f);

    // A new Width (kept in range) and a move redraw the rectangle.
    const f32 width = 0.01f;
    EXPECT_EQ(WriteMemberOf(*overlay, CControlOverlay::MemberWidth, &width), u32(MwParam_Ok));
    EXPECT_FLOAT_EQ(overlay->GetWidth(), 0.05f);
    overlay->SetLocation(SceneAt(-0.5f, 0.2f, 0), nullptr);
    EXPECT_FLOAT_EQ(camera->GetHmsCamera()->GetDrawRect().m_X0, -0.55f);
    EXPECT_FLOAT_EQ(camera->GetHmsCamera()->GetDrawRect().m_Y1, 1.f);

    overlay->Detach();
    EXPECT_FALSE(camera->IsCameraOn());
    m_Sector->AddMobil(overlay.Get(), SceneAt(0, 0, 0));
    EXPECT_EQ(overlay->GetCamera(), camera) << "the same camera";
    EXPECT_TRUE(camera->IsCameraOn());

    // A new scene while in a scene: the old camera goes, a new one comes.
    CMwNodRef<CSceneCamera> old = camera;
    CMwNodRef<CScene3d> other = new CScene3d;
    other->AddNewSector(0);
    EXPECT_EQ(WriteMemberOf(*overlay, CControlOverlay::MemberScene, other.Get()), u32(MwParam_Ok));
    ASSERT_NE(overlay->GetCamera(), nullptr);
    EXPECT_NE(overlay->GetCamera(), old.Get());
    EXPECT_FALSE(old->IsCameraOn());
    overlay->Detach();
}

TEST_F(ControlWindowOverlayTest, OverlayPickAreaIsInvisibleAndPickable)
{
    CMwNodRef<CControlOverlay> overlay = new CControlOverlay;
    overlay->SetSceneAndSize(nullptr, 0.25f, 2.f);
    overlay->BuildVisual();
    CPlugTree* tree = overlay->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->IsVisible());
    EXPECT_TRUE(tree->HasFlag(CPlugTree::Flag_IsPickable));
    const SQuadShape quad = FirstQuadOf(*static_cast<CPlugVisualQuads2D*>(tree->GetVisual()));
    EXPECT_NEAR(quad.m_Width, 0.5f, 1e-6f);
    EXPECT_NEAR(quad.m_Height, 2.f, 1e-6f);
    EXPECT_EQ(quad.m_Color[0], 0.f);
    overlay->SetVisible(true);
    EXPECT_TRUE(tree->IsVisible());

    // The container's procedure and the engine make overlays too.
    CControlEngine engine;
    CMwNodRef<CMwNod> made = engine.CreateNodByClassId(CControlOverlay::ClassId, nullptr);
    ASSERT_TRUE(made);
    CMwNodRef<CControlContainer> container = new CControlContainer;
    CMwNodRef<CControl> fresh = container->NewOverlay();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetClassId(), CControlOverlay::ClassId);

    // The AddOverlay procedure gives the overlay its scene and size.
    CMwNodRef<CScene3d> shown = new CScene3d;
    CMwNod* scene = shown.Get();
    f32 width = 0.3f;
    f32 height = 0.2f;
    GmVec3 position{0.f, 0.f, 0.f};
    CFastString id("View");
    CMwNod* out = nullptr;
    CMwMemberPath path;
    Fill(path,
         {M(CControlContainer::MemberAddOverlay), Arg(&scene, MwPathKind_ArgNod),
          Arg(&height, MwPathKind_ArgReal), Arg(&width, MwPathKind_ArgReal),
          Arg(&position, MwPathKind_ArgVec3), Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), u32(MwParam_Ok));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetClassId(), CControlOverlay::ClassId);
    auto* added = static_cast<CControlOverlay*>(out);
    EXPECT_EQ(added->GetScene(), shown.Get());
    EXPECT_FLOAT_EQ(added->GetWidth(), 0.3f);
    EXPECT_FLOAT_EQ(added->GetHeight(), 0.2f);
    for (u32 id : {CControlWindow::ClassId, CControlFrame::ClassId, CControlGridLabel::ClassId})
    {
        CMwNodRef<CMwNod> other = engine.CreateNodByClassId(id, nullptr);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->GetClassId(), id);
    }
}

// The current chunk installs the scene through SetScene; the older one
// turns its rectangle into Width and Height.
TEST_F(ControlWindowOverlayTest, OverlayMenuArchiveChunks)
{
    CMwNodRef<CControlOverlay> overlay = new CControlOverlay;
    CMwNodRef<CScene3d> shown = new CScene3d;
    overlay->SetSceneAndSize(shown.Get(), 0.5f, 0.25f);
    std::string bytes = SaveMenuBytes(*overlay);
    WriteKnvReadSeedBytes("control_overlay", bytes);
    CMwNodRef<CMwNod> loaded = LoadMenuBytes(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    auto* read = static_cast<CControlOverlay*>(loaded.Get());
    EXPECT_FLOAT_EQ(read->GetWidth(), 0.5f);
    EXPECT_FLOAT_EQ(read->GetHeight(), 0.25f);
    ASSERT_NE(read->GetScene(), nullptr);

    // The older chunk: a scene of none, then the rectangle (0.1, 0.2) to
    // (0.5, 0.9).
    CMwNodRef<CControlOverlay> plain = new CControlOverlay;
    std::string older = SaveMenuBytes(*plain);
    ASSERT_TRUE(ReplaceAfter(older, "\n7013001\r\n", "4294967295\r\n1.000000\r\n1.000000\r\n",
                             "4294967295\r\n0.1\r\n0.2\r\n0.5\r\n0.9\r\n"));
    ASSERT_TRUE(ReplaceAfter(older, "", "\n7013001\r\n", "\n7013000\r\n"));
    WriteKnvReadSeedBytes("control_overlay_older_chunk", older);
    CMwNodRef<CMwNod> readOlder = LoadMenuBytes(older);
    ASSERT_NE(readOlder.Get(), nullptr);
    EXPECT_NEAR(static_cast<CControlOverlay*>(readOlder.Get())->GetWidth(), 0.4f, 1e-6f);
    EXPECT_NEAR(static_cast<CControlOverlay*>(readOlder.Get())->GetHeight(), 0.7f, 1e-6f);
}
