// Layers and layout formats: placements by index and by name, the layout
// after the container's location, removal and moves keeping each child's
// placement, alignment and spacing formats, their validity and their
// dropping, and the chunks with their read checks.
#include "control/Control.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlLayerCommon.h"
#include "control/ControlLayoutFormat.h"
#include "foundation/MwMemberTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GmBox.h"
#include "geometry/GmRecordBytes.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneTestUtil.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A leaf whose tree has a box of the given size centred on its origin.
class CBoxControl : public CControl
{
public:
    // The tree's box is centred on the origin with half sizes width/2, height/2 and 0.5. A box of
    // width 2 therefore spans x from -1 to 1, and the default height of 1 spans y from -0.5 to
    // 0.5. The alignment and spacing traces below rest on these edges.
    CBoxControl(f32 width, f32 height)
    {
        SetTree(new CPlugTree); // the solid owns its tree
        GmBox box;
        box.m_Center = {0.f, 0.f, 0.f};
        box.m_HalfSize = {width / 2, height / 2, 0.5f};
        GetTree()->SetBBox(box);
    }
};

// A container that counts its top-level layouts.
class CCountingContainer : public CControlContainer
{
public:
    // The counter lets tests tell a top-level layout apart from nested ones. Entries, moves and
    // RequestLayout leave it unchanged. The DoLayout action, and a DoLayout that finds matching
    // counts, each raise it by one.
    void OnLayoutDone() override { ++m_LayoutsDone; }
    u32 m_LayoutsDone = 0;
};

// A layer of the base class: it appends and removes, and places nothing.
class CPlainLayer : public CControlLayer
{
};

GmVec3 V(f32 x, f32 y, f32 z = 0.f)
{
    return {x, y, z};
}

class ControlLayerTest : public CSceneFixture
{
protected:
    // Each control goes into m_Held, so the fixture keeps a reference to it for the whole test.
    // The id name set here is what name mode records. A null name gives a control with no assigned
    // id.
    CBoxControl* Box(const char* name, f32 width, f32 height = 1.f)
    {
        auto* control = new CBoxControl(width, height);
        m_Held.emplace_back(control);
        control->SetIdName(name);
        return control;
    }
    // A box added to the parent at a position.
    CBoxControl* AddBox(CControlContainer* parent, const char* name, f32 width, const GmVec3& at)
    {
        // Only the width is chosen here; the height stays 1. A failed AddChild is reported under
        // the control's name, but the box is still returned.
        CBoxControl* box = Box(name, width);
        EXPECT_TRUE(parent->AddChild(box, at)) << name;
        return box;
    }
    CCountingContainer* Container()
    {
        auto* container = new CCountingContainer;
        m_Held.emplace_back(container);
        return container;
    }
    static CControlLayerCommon& LayerOf(CControlContainer* container)
    {
        // The cast assumes the container's layer is a CControlLayerCommon. It must not be used
        // after SetLayer has installed another kind of layer.
        return *static_cast<CControlLayerCommon*>(container->GetLayer());
    }
    static void Place(CControl* control, const GmVec3& at)
    {
        // The location is set directly, bypassing the layer, so a later layout shows whether it
        // moves the control back.
        GmIso4 location = GmIso4Identity;
        location.SetTranslation(at);
        control->SetLocation(location, nullptr);
    }

    // These references keep every control and container made through the fixture alive until the
    // fixture is destroyed.
    std::vector<CMwNodRef<CControl>> m_Held;
};

// Whether the control's translation is (x, y), with what it is when not.
::testing::AssertionResult IsAt(CControl* control, f32 x, f32 y)
{
    // Only x and y are compared, each within 1e-4; z is ignored. A control with no location always
    // fails, and the message says so.
    const GmIso4* location = control->GetLocation(nullptr);
    if (location && std::fabs(location->m_Trans.x - x) < 1e-4f && std::fabs(location->m_Trans.y - y) < 1e-4f)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    if (location)
        failure << "at (" << location->m_Trans.x << ", " << location->m_Trans.y << ")";
    else
        failure << "without a location";
    return failure << ", expected (" << x << ", " << y << ")";
}
#define EXPECT_AT(control, x, y) EXPECT_TRUE(IsAt(control, x, y))

} // namespace

TEST_F(ControlLayerTest, ClassesMembersChunksAndTheEngine)
{
    CControlEngine engine;
    CMwNod* out = nullptr;
    CMwNodRef<CMwNod> layer = engine.CreateNodByClassId(CControlLayerCommon::ClassId, &out);
    ASSERT_NE(layer.Get(), nullptr);
    EXPECT_EQ(out, layer.Get());
    EXPECT_TRUE(layer->IsKindOf(0x07003000));
    CMwNodRef<CMwNod> format = engine.CreateNodByClassId(0x07014000, &out);
    ASSERT_NE(format.Get(), nullptr);
    EXPECT_TRUE(format->IsKindOf(CControlLayoutFormat::ClassId));
    // An abstract class id yields null instead of a node.
    EXPECT_EQ(engine.CreateNodByClassId(0x07003000, &out), nullptr) << "the layer base is abstract";

    EXPECT_EQ(layer->GetMemberCount(), 3u);
    EXPECT_EQ(format->GetMemberCount(), 1u);
    // Index 0 of the layer's chunk list is not checked here; only indices 1 and 2 and their flags
    // are.
    ASSERT_EQ(layer->GetChunkCount(), 3u);
    EXPECT_EQ(layer->GetChunkId(1), 0x07004000u);
    EXPECT_EQ(layer->GetChunkId(2), 0x07004001u);
    EXPECT_EQ(layer->GetChunkFlags(0x07004000), 1u);
    EXPECT_EQ(layer->GetChunkFlags(0x07004001), 3u);
    ASSERT_EQ(format->GetChunkCount(), 2u);
    EXPECT_EQ(format->GetChunkFlags(0x07014000), 3u);

    // A new container serves itself through a common layer.
    CCountingContainer* root = Container();
    ASSERT_NE(root->GetLayer(), nullptr);
    EXPECT_TRUE(root->GetLayer()->IsKindOf(CControlLayerCommon::ClassId));
    EXPECT_EQ(root->GetLayer()->GetContainer(), root);
}

TEST_F(ControlLayerTest, ThePlainAddOfACommonLayerAddsNothingWhileTheBaseAppends)
{
    CCountingContainer* root = Container();
    CBoxControl* a = Box("A", 2);
    // The one-argument AddChild of the common layer neither adds the child nor sets its parent.
    LayerOf(root).AddChild(a);
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(a->GetParent(), nullptr);

    // The old layer is held here so it stays alive after SetLayer replaces it, and its container
    // link can still be checked.
    CMwNodRef<CControlLayer> old = root->GetLayer();
    root->SetLayer(new CPlainLayer);
    EXPECT_EQ(old->GetContainer(), nullptr) << "the old layer lets the container go";
    ASSERT_TRUE(root->AddChild(a, V(1, 0)));
    CBoxControl* b = AddBox(root, "B", 2, V(2, 0));
    EXPECT_EQ(a->GetParent(), root);
    root->MoveChild(0, 1);
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(root->RemoveChild(a), 1);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 1u);
}

TEST_F(ControlLayerTest, IndexModePlacesEachChildAfterTheContainersLocation)
{
    CCountingContainer* root = Container();
    CBoxControl* a = AddBox(root, "A", 2, V(1, 2));
    CBoxControl* b = AddBox(root, "B", 2, V(-3, 0));
    // In index mode, each AddChild with a position records one placement, in child order.
    ASSERT_EQ(LayerOf(root).GetPlacements().size(), 2u);

    // Turned a quarter about z (rows (0, -1, 0), (1, 0, 0), (0, 0, 1)): the
    // placement is applied first, then the container's location.
    GmIso4 turned = GmIso4Identity;
    // These four entries set the first row to (0, -1, 0) and the second to (1, 0, 0). A's
    // placement (1, 2) turns to (-2, 1), and adding (10, 0) gives (8, 1). B's placement (-3, 0)
    // turns to (0, -3), which gives (10, -3).
    turned.m_Rot.m[0] = 0.f;
    turned.m_Rot.m[1] = -1.f;
    turned.m_Rot.m[3] = 1.f;
    turned.m_Rot.m[4] = 0.f;
    turned.SetTranslation(10, 0, 0);
    // Entering the sector lays the container out. That is why the children's positions can be
    // checked straight away.
    m_Sector->AddMobil(root, turned);
    EXPECT_AT(a, 8.f, 1.f);
    EXPECT_AT(b, 10.f, -3.f);

    // With the turn gone and the translation at (0, 5), A lands at (1, 2) + (0, 5) = (1, 7).
    root->SetLocation(SceneAt(0, 5, 0), nullptr);
    EXPECT_AT(a, 1.f, 7.f);
    EXPECT_AT(b, -3.f, 5.f);
    EXPECT_EQ(root->m_LayoutsDone, 0u) << "entries, moves and requests lay out nested";

    // A request alone is not a top-level layout. The member action on the next line is, and it
    // raises the counter to one.
    root->RequestLayout();
    EXPECT_EQ(root->m_LayoutsDone, 0u);
    EXPECT_EQ(MemberSet(LayerOf(root), CControlLayerCommon::MemberDoLayout, nullptr), MwParam_Ok);
    EXPECT_EQ(root->m_LayoutsDone, 1u) << "the DoLayout action is a top-level layout";

    // A child added while the container is in the scene goes in at once.
    CBoxControl* c = AddBox(root, "C", 2, V(0, -1));
    EXPECT_EQ(c->GetSector(), m_Sector);
}

TEST_F(ControlLayerTest, RemovingAndMovingKeepEachChildsOwnPlacement)
{
    CCountingContainer* root = Container();
    CBoxControl* a = AddBox(root, "A", 1, V(1, 0));
    CBoxControl* b = AddBox(root, "B", 1, V(2, 0));
    CBoxControl* c = AddBox(root, "C", 1, V(3, 0));
    m_Sector->AddMobil(root, SceneAt(0, 0, 0));

    // A was the first child, so RemoveChild returns 0. A's placement goes with it, leaving the
    // placements of B and C.
    EXPECT_EQ(root->RemoveChild(a), 0);
    ASSERT_EQ(LayerOf(root).GetPlacements().size(), 2u);
    root->RequestLayout();
    EXPECT_AT(b, 2.f, 0.f);
    EXPECT_AT(c, 3.f, 0.f);

    // A target index past the end moves B last, and its placement moves with it. Placement 0 is
    // now C's, with x equal to 3.
    root->MoveChild(0, 5);
    EXPECT_EQ(root->GetChild(0), c);
    EXPECT_FLOAT_EQ(LayerOf(root).GetPlacements()[0].m_Trans.x, 3.f);
    root->RequestLayout();
    EXPECT_AT(b, 2.f, 0.f);
    EXPECT_AT(c, 3.f, 0.f);

    // B spans x from 1.5 to 2.5 and C from 2.5 to 3.5. Their union runs from 1.5 to 3.5, which
    // gives centre 2.5 and half size 1.
    GmBox box;
    LayerOf(root).GetBox(box);
    EXPECT_FLOAT_EQ(box.m_Center.x, 2.5f);
    EXPECT_FLOAT_EQ(box.m_HalfSize.x, 1.f);
}

TEST_F(ControlLayerTest, FewerPlacementsThanChildrenPlaceNothingUntilTheCountsMatch)
{
    CCountingContainer* root = Container();
    CBoxControl* a = AddBox(root, "A", 2, V(0, 0));
    CBoxControl* b = AddBox(root, "B", 4, V(0, 0));
    CCountingContainer* inner = Container();
    CBoxControl* deep = AddBox(inner, "Deep", 1, V(1, 0));
    root->AddChild(inner, V(0, 0));
    m_Sector->AddMobil(root, SceneAt(0, 0, 0));
    CControl* both[] = {a, b};
    ASSERT_NE(LayerOf(root).AddFormat(both, CControlLayoutFormat::Format_AlignMin, false), nullptr);

    // A file gives the layer one placement for its three children.
    CClassicBufferMemory stream;
    // The record is a placement count of one, in the first four bytes, followed by nine rotation
    // floats and the translation, 48 bytes in all. With three children and one placement, the
    // counts no longer match.
    u8 record[4 + 48] = {1, 0, 0, 0};
    GmIso4 placement = GmIso4Identity;
    placement.SetTranslation(50, 0, 0);
    for (u32 i = 0; i < 9; ++i)
        GmStoreF32(record + 4 + 4 * i, placement.m_Rot.m[i]);
    GmStoreVec3(record + 40, placement.m_Trans);
    stream.Write(record, sizeof(record));
    stream.SetPosition(0);
    CClassicArchive reader;
    reader.OpenRead(&stream);
    // Reading the chunk replaces the layer's placements with the single one from the record.
    LayerOf(root).ArchiveChunk(reader, CControlLayerCommon::ClassId);
    reader.CloseRead();
    ASSERT_EQ(LayerOf(root).GetPlacements().size(), 1u);

    // The children are moved by hand so the next layout shows whether it touches them.
    Place(a, V(7, 7));
    Place(b, V(-7, 3));
    Place(deep, V(99, 0));
    // With one placement for three children, this layout places nothing. It runs no format, does
    // not lay out the nested container, and does not raise the counter.
    LayerOf(root).DoLayout(false);
    EXPECT_AT(a, 7.f, 7.f);
    EXPECT_AT(b, -7.f, 3.f) << "no format runs";
    EXPECT_AT(deep, 99.f, 0.f) << "no nested layout";
    EXPECT_EQ(root->m_LayoutsDone, 0u);
    EXPECT_EQ(LayerOf(root).GetFormatCount(), 1u);

    GmBox box;
    // Only A is measured, at its placement x of 50, so it spans 49 to 51.
    LayerOf(root).GetBox(box);
    EXPECT_FLOAT_EQ(box.m_Center.x, 50.f) << "children without a placement are left out";
    EXPECT_FLOAT_EQ(box.m_HalfSize.x, 1.f);

    // Removing and moving children that have no placement touch none.
    EXPECT_EQ(root->RemoveChild(b), 1);
    // Index 1 now holds the inner container. Moving it to the end still leaves A's placement
    // first.
    root->MoveChild(1, 5);
    ASSERT_EQ(LayerOf(root).GetPlacements().size(), 1u);
    EXPECT_FLOAT_EQ(LayerOf(root).GetPlacements()[0].m_Trans.x, 50.f);
    EXPECT_EQ(root->RemoveChild(inner), 1);
    ASSERT_EQ(LayerOf(root).GetPlacements().size(), 1u);

    // One child and one placement now match. A goes to x 50, the counter rises, and the format,
    // which has lost B, is dropped.
    LayerOf(root).DoLayout(false);
    EXPECT_AT(a, 50.f, 0.f);
    EXPECT_EQ(root->m_LayoutsDone, 1u);
    EXPECT_EQ(LayerOf(root).GetFormatCount(), 0u) << "the format lost its second control";
}

TEST_F(ControlLayerTest, NameModeRecordsOnlyAssignedIdsAndLeavesOthersWhereTheyAre)
{
    CCountingContainer* root = Container();
    // Name mode is switched on before any child is added, so every entry records by id.
    LayerOf(root).SetById(true);
    CBoxControl* a = AddBox(root, "A", 2, V(1, 0));
    CBoxControl* unnamed = AddBox(root, nullptr, 2, V(2, 0));
    CBoxControl* again = AddBox(root, "A", 6, V(3, 0));
    EXPECT_EQ(root->GetChildCount(), 3u);
    // The unnamed child records nothing, and the second child named A adds no second record.
    ASSERT_EQ(LayerOf(root).GetNamedPlacements().size(), 1u) << "one record per assigned id";
    EXPECT_EQ(LayerOf(root).GetNamedPlacements()[0].m_Id, MwId::CreateFromName("A"));
    EXPECT_TRUE(LayerOf(root).GetPlacements().empty());

    m_Sector->AddMobil(root, SceneAt(10, 0, 0));
    Place(unnamed, V(5, 5));
    Place(again, V(-5, 0));
    root->RequestLayout();
    // A's record at (1, 0) plus the container's (10, 0) puts it at 11. The unnamed child and the
    // second A keep the places Place gave them.
    EXPECT_AT(a, 11.f, 0.f);
    EXPECT_AT(unnamed, 5.f, 5.f);
    EXPECT_AT(again, -5.f, 0.f) << "the first child with the id takes the record";

    GmBox box;
    // The box uses the record's placement for both A children. The 6-wide box spans -2 to 4 and
    // the 2-wide one spans 0 to 2, so the union has centre 1 and half size 3.
    LayerOf(root).GetBox(box);
    EXPECT_FLOAT_EQ(box.m_Center.x, 1.f) << "both A children are placed by the named placement";
    EXPECT_FLOAT_EQ(box.m_HalfSize.x, 3.f);
}

TEST_F(ControlLayerTest, AlignmentOnXMovesAllButTheFirstByTheirEdgesDifference)
{
    using F = CControlLayoutFormat;
    struct SCase
    {
        u32 m_Format;
        f32 m_BX, m_CX;
    };
    // A (width 2) at x 0, B (4) at 5, C (6) at -3.
    const SCase cases[] = {
        {F::Format_AlignCenter, 0.f, 0.f},
        {F::Format_AlignMax, -1.f, -2.f},
        {F::Format_AlignMin, 1.f, 2.f},
        {F::Format_AlignMin | F::Format_AlignMax | F::Format_AlignCenter, -1.f, -2.f},
    };
    // A spans -1 to 1, B spans 3 to 7 and C spans -6 to 0. For Max, each moves so its right edge
    // is at 1: B goes to -1 and C to -2. For Min, each moves so its left edge is at -1: B goes to
    // 1 and C to 2. With all three flags set, the expected values match Max.
    for (const SCase& test : cases)
    {
        CCountingContainer* root = Container();
        CBoxControl* a = AddBox(root, "A", 2, V(0, 0));
        CBoxControl* b = AddBox(root, "B", 4, V(5, 1));
        CBoxControl* c = AddBox(root, "C", 6, V(-3, 2));
        m_Sector->AddMobil(root, SceneAt(0, 0, 0));

        CControl* controls[] = {a, b, c};
        ASSERT_NE(LayerOf(root).AddFormat(controls, test.m_Format | F::Format_AxisX, true), nullptr);
        EXPECT_AT(a, 0.f, 0.f) << test.m_Format;
        EXPECT_AT(b, test.m_BX, 1.f) << test.m_Format;
        EXPECT_AT(c, test.m_CX, 2.f) << test.m_Format;
        // The moves were recorded: the next layout keeps them.
        EXPECT_FLOAT_EQ(LayerOf(root).GetPlacements()[1].m_Trans.x, test.m_BX);
        Place(b, V(40, 1));
        root->RequestLayout();
        EXPECT_AT(b, test.m_BX, 1.f) << test.m_Format;
        // The root leaves the sector so each case starts with a container that is not in the
        // scene.
        m_Sector->RemoveMobil(root);
    }
}

TEST_F(ControlLayerTest, AlignmentFindsControlsInsideSubContainers)
{
    CCountingContainer* root = Container();
    CCountingContainer* inner = Container();
    CBoxControl* a = AddBox(root, "A", 2, V(0, 4));
    CBoxControl* deep = AddBox(inner, "Deep", 2, V(3, 0));
    root->AddChild(inner, V(0, 0));
    m_Sector->AddMobil(root, SceneAt(0, 0, 0));
    CControl* controls[] = {a, deep};
    // Without the x-axis flag, it is y that changes. Deep goes from (3, 0) to (3, 4), matching A's
    // centre on y, while its x stays 3.
    ASSERT_NE(LayerOf(root).AddFormat(controls, CControlLayoutFormat::Format_AlignCenter, true), nullptr);
    EXPECT_AT(deep, 3.f, 4.f);
    EXPECT_FLOAT_EQ(LayerOf(inner).GetPlacements()[0].m_Trans.y, 4.f) << "recorded by its own layer";
}

TEST_F(ControlLayerTest, SpacingNeedsThreeControlsAndMovesEachBoxWithItsControl)
{
    using F = CControlLayoutFormat;
    CCountingContainer* root = Container();
    CBoxControl* a = AddBox(root, "A", 1, V(0, 0));
    CBoxControl* b = AddBox(root, "B", 1, V(0, -2));
    CBoxControl* c = AddBox(root, "C", 1, V(0, -10));
    m_Sector->AddMobil(root, SceneAt(0, 0, 0));

    CControl* two[] = {a, b};
    // Spacing with two controls is not valid. AddFormat then returns null and adds no format.
    EXPECT_EQ(LayerOf(root).AddFormat(two, F::Format_SpaceY, true), nullptr) << "two ids: not valid";
    EXPECT_EQ(LayerOf(root).GetFormatCount(), 0u);

    CControl* three[] = {a, b, c};
    // A spans -0.5 to 0.5 and B spans -2.5 to -1.5, so the gap between them is 1. C is moved to
    // keep that gap below B: it spans -3.5 to -4.5, which puts its centre at -4.
    CMwNodRef<CControlLayoutFormat> format = LayerOf(root).AddFormat(three, F::Format_SpaceY, true);
    ASSERT_NE(format.Get(), nullptr);
    EXPECT_AT(a, 0.f, 0.f);
    EXPECT_AT(b, 0.f, -2.f);
    EXPECT_AT(c, 0.f, -4.f);

    // Once the third control is gone the format is dropped at the next layout.
    root->RemoveChild(c);
    root->RequestLayout();
    EXPECT_EQ(LayerOf(root).GetFormatCount(), 0u);
    EXPECT_EQ(format->GetLayer(), nullptr);
    EXPECT_EQ(format->GetIds().size(), 2u);

    // Unequal widths along x: each step is measured from the previous box
    // as moved. A (2) at 0, B (2) at 3, C (4) at 10, D (2) at 20.
    CCountingContainer* row = Container();
    CBoxControl* p = AddBox(row, "P", 2, V(0, 0));
    CBoxControl* q = AddBox(row, "Q", 2, V(3, 0));
    CBoxControl* r = AddBox(row, "R", 4, V(10, 0));
    CBoxControl* s = AddBox(row, "S", 2, V(20, 0));
    m_Sector->AddMobil(row, SceneAt(0, 0, 0));
    CControl* four[] = {p, q, r, s};
    // Q keeps x 3 and ends at 4. R, 4 wide, lands at 5 and spans 3 to 7. S then lands at 7 and
    // spans 6 to 8. Each box's left edge ends up one unit before the right edge of the box before
    // it, as moved.
    ASSERT_NE(LayerOf(row).AddFormat(four, F::Format_SpaceX | F::Format_SpaceY, true), nullptr);
    EXPECT_AT(q, 3.f, 0.f);
    EXPECT_AT(r, 5.f, 0.f);
    EXPECT_AT(s, 7.f, 0.f);
}

TEST_F(ControlLayerTest, FormatValidity)
{
    using F = CControlLayoutFormat;
    struct SCase
    {
        u32 m_Format;
        u32 m_Ids;
        bool m_Valid;
    };
    // Going by these cases, no flags needs at least one id, an alignment needs two and a spacing
    // needs three. A combination needs as many as its strictest flag.
    const SCase cases[] = {
        {0, 0, false},
        {0, 1, true},
        {F::Format_AlignMax, 1, false},
        {F::Format_AlignCenter, 2, true},
        {F::Format_SpaceX, 2, false},
        {F::Format_SpaceY, 3, true},
        {F::Format_AlignMin | F::Format_SpaceY, 2, false},
    };
    for (const SCase& test : cases)
    {
        CMwNodRef<CControlLayoutFormat> format = new CControlLayoutFormat;
        format->SetFormat(test.m_Format);
        format->SetIds(std::vector<MwId>(test.m_Ids, MwId(7)));
        EXPECT_EQ(format->IsValid(), test.m_Valid) << test.m_Format << " " << test.m_Ids;
    }

    // Removing an id out of range is ignored; reflection removes formats.
    CMwNodRef<CControlLayoutFormat> format = new CControlLayoutFormat;
    format->SetIds({MwId(1), MwId(2)});
    // An index past the end changes nothing. Removing index 0 then leaves only MwId(2).
    format->RemoveIdAt(5);
    format->RemoveIdAt(0);
    ASSERT_EQ(format->GetIds().size(), 1u);
    EXPECT_EQ(format->GetIds()[0], MwId(2));

    CCountingContainer* root = Container();
    LayerOf(root).AppendFormat(format.Get());
    CMwMemberPath path;
    path.SetFromMemberIds({CControlLayerCommon::MemberFormats});
    path.ResetCursor();
    const u32 index = 0;
    // A ParamSub at index 0 of the Formats member takes that format out and clears its layer.
    EXPECT_EQ(LayerOf(root).ParamSub(&path, &index), MwParam_Ok);
    EXPECT_EQ(LayerOf(root).GetFormatCount(), 0u);
    EXPECT_EQ(format->GetLayer(), nullptr);
}

namespace
{
// The chunk is written alone into a memory buffer, as text or binary. Its raw bytes are returned
// so tests can compare them exactly.
std::string ChunkBytes(CMwNod& nod, u32 chunkId, bool text)
{
    CClassicBufferMemory stream;
    CClassicArchive writer;
    writer.SetText(text);
    writer.OpenWrite(&stream);
    nod.ArchiveChunk(writer, chunkId);
    writer.CloseWrite();
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Reads the bytes as one chunk through an archive whose node references
// all give the node named.
class CFixedRefArchive : public CClassicArchive
{
public:
    // The stored 32-bit index is read and discarded. Every reference then resolves to m_Node, so a
    // test decides the class of the node a chunk receives.
    void ArchiveNodRef(CMwNod*& node) override
    {
        u32 index = 0;
        ReadNat32(&index);
        node = m_Node;
    }
    CMwNod* m_Node = nullptr;
};

void ReadChunkBytes(CMwNod& nod, u32 chunkId, const std::string& bytes, CMwNod* refs = nullptr)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.SetPosition(0);
    CFixedRefArchive reader;
    reader.m_Node = refs;
    reader.OpenRead(&stream);
    // The archive is closed before any exception escapes, so EXPECT_THROW sees the exception after
    // the reader has been shut.
    try
    {
        nod.ArchiveChunk(reader, chunkId);
    }
    catch (...)
    {
        reader.CloseRead(); // the stream is not the archive's to free
        throw;
    }
    reader.CloseRead();
}

std::string U32(u32 v)
{
    // The value is laid out in four bytes the way GmStoreU32 writes them.
    u8 bytes[4];
    GmStoreU32(bytes, v);
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}
} // namespace

TEST_F(ControlLayerTest, PlacementsAreRawLittleEndianEvenInTextArchives)
{
    CCountingContainer* root = Container();
    CBoxControl* a = Box("A", 1);
    GmIso4 placement;
    // The rotation entries are 1 to 9 and the translation is 10, 11, 12, so the placement's twelve
    // floats in order are 1 to 12.
    for (u32 i = 0; i < 9; ++i)
        placement.m_Rot.m[i] = static_cast<f32>(i + 1);
    placement.SetTranslation(10, 11, 12);
    LayerOf(root).AddChildWithFormat(a, placement);

    std::string raw;
    for (u32 i = 1; i <= 12; ++i)
    {
        u8 bytes[4];
        GmStoreF32(bytes, static_cast<f32>(i));
        raw.append(reinterpret_cast<const char*>(bytes), 4);
    }
    const std::string binary = ChunkBytes(LayerOf(root), 0x07004001, false);
    // The expected chunk is a leading zero word, a placement count of one, the 48 placement bytes,
    // and a format count of zero.
    EXPECT_EQ(binary, U32(0) + U32(1) + raw + U32(0));
    const std::string text = ChunkBytes(LayerOf(root), 0x07004001, true);
    EXPECT_NE(text.find(raw), std::string::npos) << "the 48 bytes go in as they are";

    // Both forms read back into a fresh layer.
    for (const bool isText : {false, true})
    {
        const std::string& bytes = isText ? text : binary;
        CMwNodRef<CControlLayerCommon> read = new CControlLayerCommon;
        CClassicBufferMemory stream;
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
        stream.SetPosition(0);
        CClassicArchive reader;
        reader.SetText(isText);
        reader.OpenRead(&stream);
        read->ArchiveChunk(reader, 0x07004001);
        // The reader must use up every byte of the chunk, in binary and in text alike.
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
        reader.CloseRead();
        ASSERT_EQ(read->GetPlacements().size(), 1u);
        // Entry 5 holds 5 + 1 = 6, and the z translation is 12.
        EXPECT_EQ(read->GetPlacements()[0].m_Rot.m[5], 6.f);
        EXPECT_EQ(read->GetPlacements()[0].m_Trans.z, 12.f);
    }
}

TEST_F(ControlLayerTest, LayersAndFormatsComeBackFromAFile)
{
    CCountingContainer* root = Container();
    CBoxControl* a = AddBox(root, "A", 2, V(1, 2));
    CBoxControl* b = AddBox(root, "B", 2, V(3, 4));
    CControl* both[] = {a, b};
    LayerOf(root).AddFormat(
        both, CControlLayoutFormat::Format_AlignCenter | CControlLayoutFormat::Format_AxisX, false);
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(LayerOf(root), "control_layer_index");
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_TRUE(loaded->IsKindOf(CControlLayerCommon::ClassId));
    auto& layer = static_cast<CControlLayerCommon&>(*loaded);
    ASSERT_EQ(layer.GetPlacements().size(), 2u);
    EXPECT_EQ(layer.GetPlacements()[1].m_Trans.y, 4.f);
    ASSERT_EQ(layer.GetFormatCount(), 1u);
    // A loaded format points back to the loaded layer, and its ids come back as the ids made from
    // the saved names.
    EXPECT_EQ(layer.GetFormat(0)->GetLayer(), &layer);
    EXPECT_EQ(layer.GetFormat(0)->GetFormat(), 0x24u);
    ASSERT_EQ(layer.GetFormat(0)->GetIds().size(), 2u);
    EXPECT_EQ(layer.GetFormat(0)->GetIds()[1], MwId::CreateFromName("B"));

    CCountingContainer* named = Container();
    LayerOf(named).SetById(true);
    // The box is added directly. The fixture still holds it through Box, and its id N becomes the
    // only named record.
    named->AddChild(Box("N", 1), V(-1.5f, 0.25f));
    CMwNodRef<CMwNod> loadedNamed = SaveAndLoadWithSeed(LayerOf(named), "control_layer_named");
    ASSERT_NE(loadedNamed.Get(), nullptr);
    auto& byName = static_cast<CControlLayerCommon&>(*loadedNamed);
    EXPECT_TRUE(byName.IsById());
    ASSERT_EQ(byName.GetNamedPlacements().size(), 1u);
    EXPECT_EQ(byName.GetNamedPlacements()[0].m_Id, MwId::CreateFromName("N"));
    EXPECT_EQ(byName.GetNamedPlacements()[0].m_Placement.m_Trans.x, -1.5f);
}

TEST_F(ControlLayerTest, CountsBeyondTheBytesAndNodesOfAnotherClassFailTheRead)
{
    CMwNodRef<CControlLayerCommon> layer = new CControlLayerCommon;
    CMwNodRef<CControlLayoutFormat> format = new CControlLayoutFormat;
    struct SCase
    {
        CMwNod* m_Nod;
        u32 m_Chunk;
        std::string m_Bytes;
    };
    // In order, these cases are: a count far beyond 48 bytes; two placements with the bytes of
    // one; a leading word of 1 with a huge count; a huge format count; and a format chunk whose
    // count is 0xFFFFFFFF.
    const SCase cases[] = {
        {layer.Get(), 0x07004000, U32(0x10000000) + std::string(48, '\0')},
        {layer.Get(), 0x07004001, U32(0) + U32(2) + std::string(48, '\0')},
        {layer.Get(), 0x07004001, U32(1) + U32(0x7FFFFFFF) + U32(0)},
        {layer.Get(), 0x07004001, U32(0) + U32(0) + U32(0x40000000)},
        {format.Get(), 0x07014000, U32(0xFFFFFFFF) + U32(0)},
    };
    for (const SCase& test : cases)
        EXPECT_THROW(ReadChunkBytes(*test.m_Nod, test.m_Chunk, test.m_Bytes), CClassicBufferException)
            << std::hex << test.m_Chunk;
    // None of the failed reads leaves a placement behind in the layer.
    EXPECT_TRUE(layer->GetPlacements().empty());

    // A layer where a format is expected.
    CMwNodRef<CControlLayerCommon> wrong = new CControlLayerCommon;
    // The single format reference resolves to a layer, not a format. The read throws and adds no
    // format.
    EXPECT_THROW(ReadChunkBytes(*layer, 0x07004001, U32(0) + U32(0) + U32(1) + U32(1), wrong.Get()),
                 CClassicBufferException);
    EXPECT_EQ(layer->GetFormatCount(), 0u);
    // The same bytes with the reference resolving to a format add that format and set its layer.
    ReadChunkBytes(*layer, 0x07004001, U32(0) + U32(0) + U32(1) + U32(1), format.Get());
    ASSERT_EQ(layer->GetFormatCount(), 1u);
    EXPECT_EQ(format->GetLayer(), layer.Get());
}
