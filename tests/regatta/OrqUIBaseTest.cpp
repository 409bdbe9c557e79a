/*
 * Tests the shared UI element base and its helpers: time and number formatting under several
 * locales, the default control flags and creation by class id through the engine table, building
 * from a solid, buttons that either stand for a panel's named sub-tree or bring their own solid,
 * focus and press routing between a panel and its elements, and scene attachment. Most tests build
 * a panel from PanelSolid with Init then BuildVisual, and set up elements only after that. An
 * element looks for its tree inside the parent's built element tree, so building it earlier finds
 * nothing.
 */
#include "regatta/OrqUIBase.h"
#include "OrqUITestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "hms/HmsZoneOverlay.h"
#include "plug/shader/PlugShaderApply.h"
#include "regatta/OrqEngine.h"
#include "regatta/OrqMenuObject.h"
#include "regatta/OrqUIButton.h"
#include "scene/Scene2d.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace
{
// Runs the body under the "C" locale and, when the system has one, under a
// locale whose decimal mark is a comma.
template <class F>
void UnderEachLocale(F body)
{
    // The text is copied into a std::string because a later setlocale call may overwrite the
    // buffer that setlocale returns. Restoring it at the end keeps later tests from running under
    // a comma locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"})
    {
        // setlocale answers null for a locale the system lacks, so that locale is skipped. "C" is
        // always present, so the body runs at least once.
        if (!std::setlocale(LC_ALL, name))
            continue;
        // Each failure raised inside body is tagged with the locale it ran under.
        SCOPED_TRACE(name);
        body();
    }
    std::setlocale(LC_ALL, previous.c_str());
}
} // namespace

TEST(OrqUIFormat, TimeAndNumberTexts)
{
    // One FormatTime case: the milliseconds, the text the string holds beforehand, and the full
    // text expected afterwards.
    struct STime
    {
        u32 m_Ms;
        const char* m_Before;
        const char* m_Text;
    };
    // Traces: 83456 ms is 1 min 23 s 456 ms, shown as "00:01:23.45", so hundredths are cut, not
    // rounded, as 999 giving ".99" also shows. 360000000 ms is 100 h, so the hours field grows
    // past two digits. In the last case the time goes in front of " left".
    const STime times[] = {
        {83456, "", "00:01:23.45"},
        {0, "", "00:00:00.00"},
        {360000000, "", "100:00:00.00"},
        {999, "", "00:00:00.99"},
        {3599999, " left", "00:59:59.99 left"}, // the text already there stays behind
    };
    struct SNumber
    {
        f32 m_X;
        u32 m_Decimals;
        const char* m_Text;
    };
    // The expected texts always use a dot, in every locale. 7.5 at 0 decimals gives "7" but -7.5
    // gives "-8". 1234567 at 0 decimals is expected in exponent form.
    const SNumber numbers[] = {
        {3.14159f, 2, "3.14"}, {2.f, 2, "2.00"}, {-1.005f, 2, "-1.01"}, {7.5f, 0, "7"},
        {0.5f, 3, "0.500"},    {-7.5f, 0, "-8"}, {12.f, 1, "12.0"},     {1234567.f, 0, "1.23457e+06"},
    };
    // The same tables must pass under every locale tried, so neither formatter may follow the
    // locale's decimal mark.
    UnderEachLocale(
        [&]
        {
            for (const STime& t : times)
            {
                CFastString text(t.m_Before);
                FormatTime(text, t.m_Ms);
                EXPECT_STREQ(text.GetText(), t.m_Text) << t.m_Ms;
            }
            for (const SNumber& n : numbers)
            {
                // Starting from "junk" checks that FormatNumber replaces what the string held,
                // unlike FormatTime, which keeps it.
                CFastString text("junk");
                FormatNumber(text, n.m_X, n.m_Decimals);
                EXPECT_STREQ(text.GetText(), n.m_Text) << n.m_X << " " << n.m_Decimals;
            }
        });
}

TEST(OrqUIBase, FlagsClassIdsAndTheEngineTable)
{
    // Registers the class records before any nod is made or any class id is looked up by the
    // engine.
    CMwClassInfo::InitAll();
    CMwNodRef<COrqUIBase> base(new COrqUIBase);
    const u32 flags = base->GetFlags();
    EXPECT_TRUE(flags & CControl::Flag_CanHaveFocus);
    EXPECT_TRUE(flags & CControl::Flag_IsMouseFocus);
    // Each bit is checked alone so that a failure names the bit that was set.
    for (u32 bit : {CControl::Flag_IsSelectFocusable, CControl::Flag_2D, CControl::Flag_BoundByPath,
                    CControl::Flag_MenuPlane})
        EXPECT_FALSE(flags & bit) << bit;

    COrqEngine engine;
    CMwNod* out = nullptr;
    // CreateNodByClassId both returns the new nod and writes it through the out pointer.
    CMwNodRef<CMwNod> button(engine.CreateNodByClassId(COrqUIButton::EngineClassId, &out));
    ASSERT_TRUE(button);
    EXPECT_EQ(out, button.Get());
    EXPECT_NE(dynamic_cast<COrqUIButton*>(button.Get()), nullptr);
    EXPECT_EQ(button->GetClassId(), COrqUIBase::ClassId) << "the button has no class record of its own";
    // Asking for the base class id gives a plain element, not a button. So the button's engine id
    // and the class id it reports lead to different types.
    CMwNodRef<CMwNod> made(engine.CreateNodByClassId(COrqUIBase::ClassId, nullptr));
    ASSERT_TRUE(made);
    EXPECT_EQ(dynamic_cast<COrqUIButton*>(made.Get()), nullptr);
    EXPECT_TRUE(made->IsKindOf(CControl::ClassId));
    // out still holds the button from above, so this also checks that a failed lookup writes null
    // back.
    EXPECT_EQ(engine.CreateNodByClassId(0x21027000, &out), nullptr); // an id the table lacks
    EXPECT_EQ(out, nullptr);
}

using COrqUIBaseTest = COrqUITest;

// A top element gets its own root over a copy of the solid's tree and the
// default font; elements are found by name; a missing solid leaves nothing
// to act on.
TEST_F(COrqUIBaseTest, BuildsFromTheSolidByName)
{
    CMwNodRef<COrqUIBase> panel(new COrqUIBase);
    // The style flags 7 are stored as given and read back below.
    panel->Init(PanelSolid, nullptr, 7);
    panel->BuildVisual();
    ASSERT_NE(panel->GetRootTree(), nullptr);
    ASSERT_NE(panel->GetElementTree(), nullptr);
    // On a top element GetTree answers the root, and the element tree is a child of that root.
    EXPECT_EQ(panel->GetTree(), panel->GetRootTree());
    EXPECT_EQ(panel->GetElementTree()->GetParent(), panel->GetRootTree());
    ASSERT_NE(panel->GetFont(), nullptr) << "Vevudod.Font.knv";
    EXPECT_EQ(panel->GetStyleFlags(), 7u);

    CPlugTree* button = panel->FindElementTree("Button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetParent(), panel->GetElementTree());
    EXPECT_EQ(panel->FindElementTree("Nope"), nullptr);

    // Showing acts on the element tree's visibility, and ToggleShown flips it back from hidden to
    // shown.
    panel->SetShown(false);
    EXPECT_FALSE(panel->GetElementTree()->IsVisible());
    panel->ToggleShown();
    EXPECT_TRUE(panel->GetElementTree()->IsVisible());
    EXPECT_TRUE(panel->IsShown());

    panel->SetPosition({1.f, 2.f, 3.f});
    EXPECT_TRUE(panel->GetRootTree()->UsesLocation());
    EXPECT_EQ(panel->GetRootTree()->GetLocation().m_Trans, GmVec3(1.f, 2.f, 3.f));
    // Only y changes: (1, 2, 3) becomes (1, 5, 3), with the x and z from SetPosition kept.
    panel->SetPositionY(5.f);
    EXPECT_EQ(panel->GetElementTree()->GetLocation().m_Trans, GmVec3(1.f, 5.f, 3.f));

    // The colour goes through the emissive colour, ambient and diffuse off.
    CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
    // The Button sub-tree gets a fresh shader first, so that the button's BuildVisual picks up
    // this shader and the colour writes can be read back from it.
    button->SetVisual(button->GetVisual(), shader.Get(), false);
    CMwNodRef<COrqUIButton> element(new COrqUIButton);
    element->SetupByName("Button", panel.Get(), 0);
    element->BuildVisual();
    ASSERT_EQ(element->GetShader(), shader.Get());
    // The green value 0.2 lands at EmissiveRGB + 1, and the alpha 0.5 is kept on the element.
    element->SetColour(0.1f, 0.2f, 0.3f, 0.5f);
    const SPlugColorBlock& block = shader->GetColorBlock();
    EXPECT_TRUE(block.m_GenericFlags & CPlugShaderGeneric::Flag_UseEmissive);
    EXPECT_FALSE(block.m_GenericFlags &
                 (CPlugShaderGeneric::Flag_UseAmbient | CPlugShaderGeneric::Flag_UseDiffuse));
    EXPECT_FLOAT_EQ(block.m_Values[SPlugColorBlock::EmissiveRGB + 1], 0.2f);
    EXPECT_FLOAT_EQ(element->GetColour()[3], 0.5f);

    CMwNodRef<COrqUIBase> missing(new COrqUIBase);
    // No solid of this name exists, so BuildVisual leaves both trees null. The calls that follow
    // change nothing.
    missing->Init("Missing.Solid.knv", nullptr, 0);
    missing->BuildVisual();
    EXPECT_EQ(missing->GetElementTree(), nullptr);
    EXPECT_EQ(missing->GetFont(), nullptr);
    missing->SetShown(true);
    EXPECT_FALSE(missing->IsShown());
    missing->SetColour(0.f, 0.f, 0.f, 0.f);
    // The colour keeps its default, whose red is 1.
    EXPECT_FLOAT_EQ(missing->GetColour()[0], 1.f) << "no tree: the colour is not taken";
}

// Buttons: one standing for a named sub-tree of the panel, one with a solid
// of its own hung under the panel's tree; a name the panel lacks is logged.
TEST_F(COrqUIBaseTest, ButtonsByNameAndBySolid)
{
    CMwNodRef<COrqUIBase> panel(new COrqUIBase);
    panel->Init(PanelSolid, nullptr, 0);
    panel->BuildVisual();
    ASSERT_NE(panel->GetElementTree(), nullptr);

    CMwNodRef<COrqUIButton> named(new COrqUIButton);
    // A named button takes the panel's own sub-tree, not a copy of it.
    named->SetupByName("Button", panel.Get(), 0);
    named->BuildVisual();
    EXPECT_EQ(named->GetElementTree(), panel->FindElementTree("Button"));

    {
        // The capture is scoped to this block, so only the lost button's log output is searched.
        CLogCapture log;
        CMwNodRef<COrqUIButton> lost(new COrqUIButton);
        lost->SetupByName("Nope", panel.Get(), 0);
        lost->BuildVisual();
        EXPECT_EQ(lost->GetElementTree(), nullptr);
        EXPECT_NE(log.Text().find("Cannot find UI Tree Nope"), std::string::npos) << log.Text();
    }

    // Child count taken before the own-solid button, to count the copies it hangs under the panel.
    const u32 before = panel->GetElementTree()->GetChildCount();
    {
        CMwNodRef<COrqUIButton> own(new COrqUIButton);
        // The position (0.5, 0, 0) becomes the location of the copied tree under the panel's
        // element tree.
        own->Setup({0.5f, 0.f, 0.f}, PanelSolid, panel.Get(), 0);
        own->BuildVisual();
        ASSERT_NE(own->GetElementTree(), nullptr);
        EXPECT_EQ(own->GetRootTree(), nullptr) << "an element with a parent has no root of its own";
        EXPECT_EQ(own->GetElementTree()->GetParent(), panel->GetElementTree());
        EXPECT_EQ(panel->GetElementTree()->GetChildCount(), before + 1);
        EXPECT_EQ(own->GetElementTree()->GetLocation().m_Trans, GmVec3(0.5f, 0.f, 0.f));
        EXPECT_EQ(own->GetFont(), nullptr) << "no default font for an element";
        // Building again hangs a second copy and keeps the first.
        own->BuildVisual();
        EXPECT_EQ(panel->GetElementTree()->GetChildCount(), before + 2) << "built again: a second copy";
        EXPECT_EQ(own->GetTree(), own->GetElementTree());
    }
    // The element went before its panel: the panel's tree still holds its copies.
    EXPECT_EQ(panel->GetElementTree()->GetChildCount(), before + 2);
}

namespace
{
// A panel whose picked trees map to its two elements, recording its element
// operations in order.
class CRoutingPanel : public COrqUIBase
{
public:
    // The base bookkeeping runs first. Then the element whose tree is the picked tree gets focus;
    // a null or unknown tree focuses nothing here.
    void SetPickedItem(CPlugTree* tree) override
    {
        COrqUIBase::SetPickedItem(tree);
        for (COrqUIButton* element : m_Elements)
            if (tree && element->GetElementTree() == tree)
                SetFocusedElement(element);
    }
    void OnElementAction(COrqUIBase* e) override { m_Events.push_back("action " + Name(e)); }
    void OnElementPress(COrqUIBase* e) override { m_Events.push_back("press " + Name(e)); }
    void OnElementRelease(COrqUIBase* e) override { m_Events.push_back("release " + Name(e)); }
    // The event is recorded before the base call, so the log shows the request even when the base
    // changes nothing.
    void SetFocusedElement(COrqUIBase* e) override
    {
        m_Events.push_back("focus " + Name(e));
        COrqUIBase::SetFocusedElement(e);
    }
    static std::string Name(COrqUIBase* e)
    {
        // Every element given to this panel is a COrqUIButton; null is recorded as "none".
        return e ? static_cast<COrqUIButton*>(e)->GetElementName().GetText() : "none";
    }
    // Filled by the test after the elements are built; only these elements can be focused by
    // picking.
    std::vector<COrqUIButton*> m_Elements;
    std::vector<std::string> m_Events;
};
} // namespace

TEST_F(COrqUIBaseTest, ElementRouting)
{
    CMwNodRef<CRoutingPanel> panel(new CRoutingPanel);
    panel->Init(PanelSolid, nullptr, 0);
    panel->BuildVisual();
    CMwNodRef<COrqUIButton> a(new COrqUIButton);
    CMwNodRef<COrqUIButton> b(new COrqUIButton);
    a->SetupByName("Button", panel.Get(), 0);
    b->SetupByName("TextPlace", panel.Get(), 0);
    a->BuildVisual();
    b->BuildVisual();
    panel->m_Elements = {a.Get(), b.Get()};
    auto& events = panel->m_Events;
    using V = std::vector<std::string>;

    // Nothing has been pressed, so no release event is sent.
    panel->OnRelease(nullptr);
    EXPECT_EQ(events, V{}) << "a release without a press does nothing";

    // A new pick first clears the focus (the "focus none" event), then the override focuses
    // Button.
    panel->SetPickedItem(a->GetElementTree());
    EXPECT_EQ(events, (V{"focus none", "focus Button"}));
    events.clear();
    panel->SetPickedItem(a->GetElementTree());
    EXPECT_EQ(events, (V{"focus Button"})) << "the same item clears nothing";
    events.clear();

    // The press goes to the focused Button. Moving the pick to TextPlace does not move the
    // release: the first release goes to the pressed Button and clears it, so the second release
    // sends nothing.
    panel->OnPress(nullptr);
    panel->SetPickedItem(b->GetElementTree());
    panel->OnRelease(nullptr);
    panel->OnRelease(nullptr);
    EXPECT_EQ(events, (V{"press Button", "focus none", "focus TextPlace", "release Button"}));
    EXPECT_EQ(panel->GetPressedElement(), nullptr);
    events.clear();

    // The panel's action goes to its focused element, TextPlace. The button's own action is
    // reported to the panel as coming from Button.
    panel->DoAction();
    a->DoAction();
    EXPECT_EQ(events, (V{"action TextPlace", "action Button"}));
    events.clear();
    // A null pick clears the focus, and with nothing focused, neither the press nor the action
    // records an event.
    panel->SetPickedItem(nullptr);
    panel->OnPress(nullptr);
    panel->DoAction();
    EXPECT_EQ(events, (V{"focus none"})) << "nothing focused: no press, no action";
}

TEST_F(COrqUIBaseTest, AttachedTo2dSceneWithDepth)
{
    CMwNodRef<COrqUIBase> panel(new COrqUIBase);
    panel->Init(PanelSolid, nullptr, 0);
    panel->BuildVisual();
    CMwNodRef<CScene2d> first(new CScene2d);
    CMwNodRef<CScene2d> second(new CScene2d);
    first->CreateSector(-1.f, -1.f, 1.f, 1.f);
    second->CreateSector(-1.f, -1.f, 1.f, 1.f);
    // Attaching adds the panel as one mobil and turns on the overlay zone's depth buffer.
    panel->AttachTo2dScene(first.Get());
    EXPECT_EQ(first->GetMobilCount(), 1u);
    EXPECT_TRUE(first->GetOverlayZone()->m_UseZBuffer);
    panel->AttachTo2dScene(second.Get());
    EXPECT_EQ(first->GetMobilCount(), 0u) << "the previous scene lets it go";
    EXPECT_EQ(second->GetMobilCount(), 1u);
    EXPECT_EQ(panel->GetScene2d(), second.Get());
    // The second scene is made to drop the panel before the references are released.
    second->DetachMobil(panel.Get());
}

namespace
{
// Counts Update calls in place of a real menu update.
class CCountingMenu : public COrqMenuObject
{
public:
    void Update() override { ++m_Updates; }
    u32 m_Updates = 0;
};

class COrqMenuObjectTest : public CSchedulerFixture
{
protected:
    // Runs once for the suite, before any test here makes a nod.
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
};
} // namespace

// Each entry into a scene adds one update command, run once at once: a
// widget that comes back updates twice a frame.
TEST_F(COrqMenuObjectTest, EachAttachAddsAnUpdate)
{
    CMwNodRef<CScene2d> scene(new CScene2d);
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    CMwNodRef<CCountingMenu> menu(new CCountingMenu);
    // Adding runs the new update command at once, giving 1; one frame runs it again, giving 2.
    scene->AddMobil(menu.Get(), GmIso4Identity);
    EXPECT_EQ(menu->m_Updates, 1u);
    Frame(10);
    EXPECT_EQ(menu->m_Updates, 2u);

    scene->DetachMobil(menu.Get());
    Frame(10);
    EXPECT_EQ(menu->m_Updates, 2u) << "out of the scene: no update";

    // Re-entering adds a second command: 3 at once, then two per frame, giving 5.
    scene->AddMobil(menu.Get(), GmIso4Identity);
    EXPECT_EQ(menu->m_Updates, 3u);
    Frame(10);
    EXPECT_EQ(menu->m_Updates, 5u);
    scene->DetachMobil(menu.Get());
}
