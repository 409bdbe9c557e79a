// Labels and buttons: defaults, building the text with a font, rebuilding on
// text, size and colour but not on the font alone, pickability, the saved-text
// table, and the button's action order.
#include "control/ControlLabel.h"
#include "audio/PlugSound.h"
#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "foundation/LogCapture.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/text/PlugFont.h"
#include "plug/text/PlugFontBitmap.h"
#include "plug/text/PlugRessourceStrings.h"
#include "plug/tree/PlugTree.h"
#include "scene/SceneTestUtil.h"
#include "script/MwCmdBlockMain.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

// A font that writes one empty glyph node a character and notes each call.
class CNotingFont : public CPlugFont
{
public:
    // The tests count rebuilds only through FillTextTree, so this override records nothing and
    // leaves the tree untouched.
    void FillTextVisual(CPlugTree*, u32, const char*, const GmVec2&, const f32 (&)[4], bool) override {}
    void FillTextTree(CPlugTree* tree, u32 count, const char* text, const GmVec2& size, const f32 (&color)[4],
                      bool) override
    {
        // Each call is one rebuild, so tests compare m_Fills before and after a write to tell
        // whether it rebuilt; for example, a height write after the first build takes it from 1 to
        // 2.
        ++m_Fills;
        // The assign takes exactly count characters from text, so only the first count characters
        // are kept.
        m_Text.assign(text, count);
        m_Size = size;
        std::copy(color, color + 4, m_Color);
        // One child per character makes the glyph count checkable. "Hi" gives 2 children; "Other"
        // then gives 5, not 7, which shows the old children were removed before the new ones were
        // added.
        for (u32 i = 0; i < count; ++i)
            tree->AddChild(new CPlugTree);
    }
    // m_Fills counts every call; the other three fields keep only the arguments of the most recent
    // call.
    u32 m_Fills = 0;
    std::string m_Text;
    GmVec2 m_Size{0.f, 0.f};
    f32 m_Color[4] = {};
};

// Shared by CActionTarget::Go and CNotingScript::Run, so its order is the order in which the
// button's action ran them; the fixture clears it for each test.
std::vector<std::string> g_Steps;

// A node with an action member that notes its run.
class CActionTarget : public CMwNod
{
    // The class id 0x07FFE000 is reused as the Go member's id in SMwMembers, and Count takes
    // 0x07FFE001.
    MW_DECLARE_CLASS(CActionTarget, 0x07FFE000)
    MW_DECLARE_MEMBERS();

public:
    // Go records "member after sound" only if the sound exists and has stopped looping.
    // ButtonActionOrder starts the sound looping, so a plain "member" there means the member ran
    // before the sound was played.
    void Go() { g_Steps.push_back(m_Sound && !m_Sound->IsLooping() ? "member after sound" : "member"); }
    // Count is a read-only natural member, so BindMember can be shown to refuse a member that is
    // not an action.
    u32 m_Count = 0;
    CPlugSound* m_Sound = nullptr;
};

// A script that notes its run, whether the sound was told not to loop, and
// may take the button out of its container.
class CNotingScript : public CMwCmdBlockMain
{
public:
    // The step names follow the same rule as Go, so the script sees the cleared loop flag only if
    // the sound played before it.
    void Run() override
    {
        g_Steps.push_back(m_Sound && !m_Sound->IsLooping() ? "script after sound" : "script");
        // The cast relies on GetThisNod being a control. ButtonActionOrder checks that it is the
        // button, and there the container is the button's only holder.
        if (m_RemoveFrom)
            m_RemoveFrom->RemoveChild(static_cast<CControl*>(GetThisNod()));
    }
    CPlugSound* m_Sound = nullptr;
    CControlContainer* m_RemoveFrom = nullptr;
};

// Builds a member path from elements (a member, optionally followed by an index, as with M(...)
// and I(1) below) and writes value through ParamSet. The returned status is compared with
// MwParam_Ok.
u32 SetLabelMember(CMwNod& nod, std::vector<SElem> elements, const void* value)
{
    CMwMemberPath path;
    Fill(path, elements);
    return nod.ParamSet(&path, value);
}

// Depth-first search that stops at the first pickable node; a null tree counts as not pickable, so
// a control without a tree yields false.
bool AnyPickable(CPlugTree* tree)
{
    if (!tree)
        return false;
    if (tree->HasFlag(CPlugTree::Flag_IsPickable))
        return true;
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        if (AnyPickable(tree->GetChild(i)))
            return true;
    return false;
}

class ControlLabelTest : public CSceneFixture
{
protected:
    // g_Steps is global, so without this clear one test's steps would carry into the next.
    ControlLabelTest() { g_Steps.clear(); }
    // Each test gets its own noting font, held by reference, so m_Fills starts at 0.
    CMwNodRef<CNotingFont> m_Font = new CNotingFont;
};
} // namespace

// Go is a write-access action bound to CActionTarget::Go; Count is a read-only natural value bound
// to m_Count.
struct CActionTarget::SMwMembers
{
    static inline CMwMemberInfoAction Go =
        MwMemberAction(0x07FFE000, "Go", MW_ACTION(CActionTarget, Go), "Go", MwAccess_Write);
    static inline CMwMemberInfo Count = MwMemberValue(
        EMwType_Natural, 0x07FFE001, "Count", MW_FIELD(CActionTarget, m_Count), "Count", MwAccess_Read);
    static inline CMwMemberInfo* const Table[] = {&Go, &Count};
};
// Registers CActionTarget under CMwNod with this table, which is how BindMember finds "Go" and
// "Count" by name.
MW_REGISTER_CLASS(CActionTarget, CMwNod)
MW_REGISTER_MEMBERS(CActionTarget, CActionTarget::SMwMembers::Table)

TEST_F(ControlLabelTest, DefaultsMembersAndChunks)
{
    CMwNodRef<CControlLabel> label = new CControlLabel;
    CMwNodRef<CControlButton> button = new CControlButton;
    EXPECT_STREQ(label->GetLabel().GetText(), "Label");
    EXPECT_STREQ(button->GetLabel().GetText(), "Button");
    // The label clears the bits of mask 0x882 from the default flags, while the button keeps every
    // default flag.
    EXPECT_EQ(label->GetFlags(), CControl::DefaultFlags & ~0x882u);
    EXPECT_EQ(button->GetFlags(), CControl::DefaultFlags);
    EXPECT_EQ(label->GetMemberCount(), 36u);
    EXPECT_EQ(button->GetMemberCount(), 38u);
    EXPECT_EQ(label->GetChunkCount(), 23u);
    EXPECT_EQ(button->GetChunkCount(), 23u);
    for (CControl* control : {static_cast<CControl*>(label.Get()), static_cast<CControl*>(button.Get())})
    {
        // Picks the colour of whichever control this iteration holds. Only the sum of the first
        // three components is checked, for example 1 + 1 + 1 = 3.
        const auto* text = control->IsKindOf(CControlLabel::ClassId) ? label->m_Color : button->m_Color;
        EXPECT_EQ(text[0] + text[1] + text[2], 3.f);
    }
    EXPECT_EQ(label->GetHeight(), 0.04f);
    EXPECT_EQ(label->GetRatioXY(), 1.f);
    EXPECT_EQ(label->GetAlpha(), 1.f);
    // Entry 6 of the button's member table carries the label "Action Script".
    EXPECT_STREQ(CControlButton::s_MwClassInfo.GetMemberTable()[6]->m_Label, "Action Script");

    // The engine's table and the container's New operations make them.
    CMwNodRef<CControlContainer> container = new CControlContainer;
    CMwNodRef<CControl> made = container->NewLabel();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(CControlLabel::ClassId));
    // Reassigning made releases the label that the first call returned.
    made = container->NewButton();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(CControlButton::ClassId));
}

TEST_F(ControlLabelTest, BuildingWithoutAFontLogs)
{
    for (CMwNodRef<CControl> control :
         {CMwNodRef<CControl>(new CControlLabel), CMwNodRef<CControl>(new CControlButton)})
    {
        // A fresh capture for each control, so each control's failure message is checked on its
        // own.
        CLogCapture log;
        control->BuildVisual();
        EXPECT_NE(log.Text().find("Unable to create Label : no font"), std::string::npos);
        // A failed build leaves no tree at all.
        EXPECT_EQ(control->GetTree(), nullptr);
    }
}

// A label is never pickable nor focusable, even after a rebuild; a button's
// rebuilt text is pickable exactly when IsMouseFocus is set.
TEST_F(ControlLabelTest, PickabilityAcrossRebuilds)
{
    CMwNodRef<CControlLabel> label = new CControlLabel;
    // The height and ratio reach the font as its size pair, x = 0.05 and y = 2, as the next checks
    // show.
    label->SetLabelAndFont("Hi", m_Font.Get(), 0.05f, 2.f);
    label->BuildVisual();
    ASSERT_NE(label->GetTextTree(), nullptr);
    // For a label, the control's whole tree is the text tree itself.
    EXPECT_EQ(label->GetTree(), label->GetTextTree());
    EXPECT_EQ(m_Font->m_Text, "Hi");
    EXPECT_EQ(m_Font->m_Size.x, 0.05f);
    EXPECT_EQ(m_Font->m_Size.y, 2.f);
    EXPECT_EQ(label->GetTextTree()->GetChildCount(), 2u);
    EXPECT_FALSE(AnyPickable(label->GetTree()));
    // SetLabel on a built label rebuilds at once, taking m_Fills from 1 to 2.
    label->SetLabel("Other");
    EXPECT_EQ(m_Font->m_Fills, 2u);
    EXPECT_EQ(label->GetTextTree()->GetChildCount(), 5u) << "the old glyphs are deleted";
    EXPECT_FALSE(AnyPickable(label->GetTree()));
    EXPECT_FALSE(label->HasFlag(CControl::Flag_CanHaveFocus));
    label->SetLabel("Other");
    EXPECT_EQ(m_Font->m_Fills, 2u) << "the same text does not rebuild";

    CMwNodRef<CControlButton> button = new CControlButton;
    button->SetLabelAndFont("Go", m_Font.Get(), 0.04f, 1.f);
    button->BuildVisual();
    // This pickable result comes from the button's default flags, which it keeps whole.
    EXPECT_TRUE(button->GetTree()->HasFlag(CPlugTree::Flag_IsPickable));
    // Clearing IsMouseFocus shows only after a rebuild, which the text change on the next line
    // triggers.
    button->SetFlag(CControl::Flag_IsMouseFocus, false);
    button->SetLabel("Stop");
    EXPECT_FALSE(AnyPickable(button->GetTree()));
    button->SetFlag(CControl::Flag_IsMouseFocus, true);
    button->SetLabel("Go");
    EXPECT_TRUE(button->GetTree()->HasFlag(CPlugTree::Flag_IsPickable));
}

// Height and colour writes rebuild at once; a font write alone does not.
TEST_F(ControlLabelTest, RebuildOnSizeAndColourNotOnFont)
{
    CMwNodRef<CControlLabel> label = new CControlLabel;
    label->SetLabelAndFont("Ab", m_Font.Get(), 0.04f, 1.f);
    label->BuildVisual();
    const f32 height = 0.1f;
    // The height write rebuilds through ParamSet: m_Fills goes from 1 to 2 and the size's x
    // becomes 0.1.
    EXPECT_EQ(SetLabelMember(*label, {M(CControlLabel::MemberHeight)}, &height), u32(MwParam_Ok));
    EXPECT_EQ(m_Font->m_Fills, 2u);
    EXPECT_EQ(m_Font->m_Size.x, 0.1f);

    CMwNodRef<CNotingFont> other = new CNotingFont;
    // For a node member, the value passed to ParamSet is the node pointer itself.
    CMwNod* font = other.Get();
    EXPECT_EQ(SetLabelMember(*label, {M(CControlLabel::MemberFont)}, font), u32(MwParam_Ok));
    EXPECT_EQ(label->GetFont(), other.Get());
    // The total stays 2: both fills came from m_Font and none from the new font.
    EXPECT_EQ(m_Font->m_Fills + other->m_Fills, 2u) << "no rebuild on a font alone";

    const f32 green = 0.5f;
    // Index 1 writes the green component alone. The resulting rebuild is the new font's first
    // fill, and red keeps its default of 1.
    EXPECT_EQ(SetLabelMember(*label, {M(CControlLabel::MemberColor), I(1)}, &green), u32(MwParam_Ok));
    EXPECT_EQ(other->m_Fills, 1u) << "the next rebuild uses the new font";
    EXPECT_EQ(other->m_Color[1], 0.5f);
    EXPECT_EQ(other->m_Color[0], 1.f);
}

// A button's colour write through reflection is ignored before the text is
// built; SetColor recolours without a rebuild.
TEST_F(ControlLabelTest, ButtonColour)
{
    CMwNodRef<CControlButton> button = new CControlButton;
    const f32 red[3] = {1.f, 0.f, 0.f};
    // The whole three-component colour is written at once; without a text tree it is accepted but
    // leaves m_Color at its default, so green stays 1.
    EXPECT_EQ(SetLabelMember(*button, {M(CControlButton::MemberColor)}, red), u32(MwParam_Ok));
    EXPECT_EQ(button->m_Color[1], 1.f) << "ignored without a text tree";

    button->SetLabelAndFont("Go", m_Font.Get(), 0.04f, 1.f);
    button->BuildVisual();
    // After the build, the same write rebuilds: m_Fills goes from 1 to 2 and the font receives
    // green 0.
    EXPECT_EQ(SetLabelMember(*button, {M(CControlButton::MemberColor)}, red), u32(MwParam_Ok));
    EXPECT_EQ(m_Font->m_Fills, 2u);
    EXPECT_EQ(m_Font->m_Color[1], 0.f);

    // SetColor takes red, green, blue and alpha, and updates m_Color and m_Alpha without calling
    // the font.
    button->SetColor(0.f, 0.f, 1.f, 0.5f);
    EXPECT_EQ(m_Font->m_Fills, 2u) << "recoloured, not rebuilt";
    EXPECT_EQ(button->m_Color[2], 1.f);
    EXPECT_EQ(button->m_Alpha, 0.5f);
}

// The action writes the bound member, then plays the sound (looping
// cleared), then runs the script; a script that removes the button from its
// container does not destroy it before the action returns.
TEST_F(ControlLabelTest, ButtonActionOrder)
{
    CMwNodRef<CActionTarget> target = new CActionTarget;
    CMwNodRef<CPlugSound> sound = new CPlugSound;
    sound->SetIsLooping(true);
    target->m_Sound = sound.Get();
    CMwNodRef<CControlContainer> container = new CControlContainer;
    // The container is the button's only holder, so the script's removal at the end of DoAction is
    // what this test exercises.
    CControlButton* button = new CControlButton;
    ASSERT_TRUE(container->AddChild(button));
    EXPECT_FALSE(button->BindMember(target.Get(), "Count")) << "only an action member binds";
    ASSERT_TRUE(button->BindMember(target.Get(), "Go"));
    button->SetActionSound(sound.Get());
    CMwNodRef<CNotingScript> script = new CNotingScript;
    script->m_Sound = sound.Get();
    script->m_RemoveFrom = container.Get();
    button->SetActionScript(script.Get());
    // SetActionScript binds the script to the button as its this node, under the button's class
    // id.
    EXPECT_EQ(script->GetThisClassId(), CControlButton::ClassId);
    EXPECT_EQ(script->GetThisNod(), button);

    button->SetIsReadOnly(true);
    button->DoAction();
    EXPECT_TRUE(g_Steps.empty()) << "a read-only button does nothing";
    button->SetIsReadOnly(false);

    // OnSelect with no argument only sets Pressed; the action runs separately through DoAction.
    button->OnSelect(nullptr);
    EXPECT_TRUE(button->HasFlag(CControl::Flag_Pressed));
    EXPECT_TRUE(g_Steps.empty()) << "selecting only sets the pressed bit";
    button->DoAction();
    // "member" before "script after sound" shows the order: the member ran while the sound still
    // looped, then the sound played and cleared looping, then the script ran.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"member", "script after sound"}));
    // The script emptied the container; the button is not touched after this.
    EXPECT_EQ(container->GetChildCount(), 0u);
}

// Only visible texts travel in the root's table, in tree order, and come
// back with a rebuild.
TEST_F(ControlLabelTest, SavedTextsComeBackInOrder)
{
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CControlContainer* inner = new CControlContainer;
    CControlLabel* first = new CControlLabel;
    CControlButton* second = new CControlButton;
    CControlLabel* hidden = new CControlLabel;
    // unbuilt gets no text and no build, so it has no tree and takes no place in the table.
    CControlLabel* unbuilt = new CControlLabel;
    ASSERT_TRUE(root->AddChild(first));
    ASSERT_TRUE(root->AddChild(inner));
    ASSERT_TRUE(inner->AddChild(second));
    ASSERT_TRUE(root->AddChild(hidden));
    ASSERT_TRUE(root->AddChild(unbuilt));
    first->SetLabelAndFont("one", m_Font.Get(), 0.04f, 1.f);
    second->SetLabelAndFont("two", m_Font.Get(), 0.04f, 1.f);
    hidden->SetLabelAndFont("hidden", m_Font.Get(), 0.04f, 1.f);
    first->BuildVisual();
    second->BuildVisual();
    hidden->BuildVisual();
    // Hiding the text tree itself is what keeps "hidden" out of the table.
    hidden->GetTree()->SetFlag(CPlugTree::Flag_IsVisible, false);

    root->SaveTexts();
    ASSERT_NE(root->GetSavedTexts(), nullptr);
    const auto& texts = root->GetSavedTexts()->GetStrings();
    ASSERT_EQ(texts.GetCount(), 2u);
    EXPECT_STREQ(texts[0].GetText(), "one");
    // The order is tree order: second sits inside inner, which comes after first, so "two" follows
    // "one".
    EXPECT_STREQ(texts[1].GetText(), "two");

    first->SetLabel("x");
    second->SetLabel("y");
    // Taken after the two SetLabel rebuilds, so only the restore's rebuilds count.
    const u32 fills = m_Font->m_Fills;
    root->RestoreTexts();
    EXPECT_STREQ(first->GetLabel().GetText(), "one");
    EXPECT_STREQ(second->GetLabel().GetText(), "two");
    // hidden was not in the table, so it keeps its own text.
    EXPECT_STREQ(hidden->GetLabel().GetText(), "hidden");
    EXPECT_EQ(m_Font->m_Fills, fills + 2) << "each restored text is rebuilt";
}

// The class chunks carry the size pair, the colour and the button's sound and
// script (which comes back with the button as its this node); the texts stay
// out of them.
TEST_F(ControlLabelTest, ChunksRoundTrip)
{
    CMwNodRef<CControlButton> button = new CControlButton;
    // The text is not stored in the chunks, so the loaded button shows the default "Button".
    button->SetLabel("Not stored");
    button->m_Height = 0.07f;
    button->m_RatioXY = 1.5f;
    button->m_Color[1] = 0.25f;
    button->m_Alpha = 0.75f;
    CMwNodRef<CMwCmdBlockMain> script = new CMwCmdBlockMain;
    button->SetActionScript(script.Get());
    button->SetActionSound(CMwNodRef<CPlugSound>(new CPlugSound).Get());

    CSystemEngine engine;
    CClassicBufferMemory stream;
    ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, button.Get(), 0));
    // Rewinds the buffer so the loader reads from the start of what was saved.
    stream.SetPosition(0);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    ASSERT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out));
    // held owns the loaded node, so it is released when the test ends.
    CMwNodRef<CMwNod> held(out);
    ASSERT_TRUE(out->IsKindOf(CControlButton::ClassId));
    auto* back = static_cast<CControlButton*>(out);
    EXPECT_STREQ(back->GetLabel().GetText(), "Button");
    EXPECT_EQ(back->m_Height, 0.07f);
    EXPECT_EQ(back->m_RatioXY, 1.5f);
    EXPECT_EQ(back->m_Color[1], 0.25f);
    EXPECT_EQ(back->m_Alpha, 0.75f);
    ASSERT_NE(back->GetActionSound(), nullptr);
    ASSERT_NE(back->GetActionScript(), nullptr);
    // The loaded script's this node is the loaded button, not the one that was saved.
    EXPECT_EQ(back->GetActionScript()->GetThisNod(), back);
}

// A nested tree of labels and buttons saved to a menu archive and read back:
// the root's table is read while the file is, after the children have been
// built, and every text comes back in tree order.
TEST_F(ControlLabelTest, NestedTextsComeBackThroughAFile)
{
    // A real bitmap font is used, so the loaded texts go through the font's own glyph building.
    CMwNodRef<CPlugFontBitmap> font = new CPlugFontBitmap;
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CControlContainer* inner = new CControlContainer;
    CControlLabel* one = new CControlLabel;
    CControlButton* two = new CControlButton;
    CControlLabel* three = new CControlLabel;
    CControlButton* four = new CControlButton;
    ASSERT_TRUE(root->AddChild(one));
    ASSERT_TRUE(root->AddChild(inner));
    ASSERT_TRUE(inner->AddChild(two));
    ASSERT_TRUE(inner->AddChild(three));
    ASSERT_TRUE(root->AddChild(four));
    one->SetLabelAndFont("one", font.Get(), 0.04f, 1.f);
    two->SetLabelAndFont("two", font.Get(), 0.04f, 1.f);
    three->SetLabelAndFont("three", font.Get(), 0.04f, 1.f);
    four->SetLabelAndFont("four", font.Get(), 0.04f, 1.f);
    // A single build from the root builds the nested labels and buttons.
    root->BuildVisual();

    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*root, "control_labels_buttons");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CControlContainer::ClassId));
    auto* read = static_cast<CControlContainer*>(loaded.Get());
    // The root holds one, inner and four; inner holds two and three.
    ASSERT_EQ(read->GetChildCount(), 3u);
    auto* readInner = static_cast<CControlContainer*>(read->GetChild(1));
    ASSERT_EQ(readInner->GetChildCount(), 2u);
    EXPECT_STREQ(static_cast<CControlLabel*>(read->GetChild(0))->GetLabel().GetText(), "one");
    EXPECT_STREQ(static_cast<CControlButton*>(readInner->GetChild(0))->GetLabel().GetText(), "two");
    EXPECT_STREQ(static_cast<CControlLabel*>(readInner->GetChild(1))->GetLabel().GetText(), "three");
    EXPECT_STREQ(static_cast<CControlButton*>(read->GetChild(2))->GetLabel().GetText(), "four");
    ASSERT_NE(static_cast<CControlButton*>(read->GetChild(2))->GetTextTree(), nullptr);
    // "four" has four characters, so its rebuilt text tree has four glyph children.
    EXPECT_EQ(static_cast<CControlButton*>(read->GetChild(2))->GetTextTree()->GetChildCount(), 4u)
        << "the glyphs of the restored text";
}
