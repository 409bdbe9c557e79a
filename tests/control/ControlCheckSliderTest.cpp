// Check boxes and sliders: defaults, members and chunks, the square and the
// bar and knob they build, the shaders shown by value and focus, the default
// shaders loaded by name, toggling, the ratio mapped onto the three range
// types and back, dragging and the keyboard step, and read-only controls.
#include "audio/PlugSound.h"
#include "control/ControlCheck.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlEntry.h"
#include "control/ControlKeys.h"
#include "control/ControlSlider.h"
#include "control/ControlValueTarget.h"
#include "foundation/MwTestPaths.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"
#include "scene/ScenePickEvent.h"
#include "scene/SceneTestUtil.h"
#include "system/KnvTestUtil.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

// Fixture for every test below: it installs m_Keys as the engine's control-key word for the
// fixture's lifetime, and it provides one shared target node and one write counter.
class ControlCheckSliderTest : public CSceneFixture
{
protected:
    // The engine is handed the address of m_Keys. The destructor sets it back to nullptr so that
    // no pointer to a member of a destroyed fixture is left behind.
    ControlCheckSliderTest() { CControlEngine::SetControlKeys(&m_Keys); }
    ~ControlCheckSliderTest() override { CControlEngine::SetControlKeys(nullptr); }

    // Tests write key bits here before calling UpdateFocused. A slider that takes the event leaves
    // 0 behind. A read-only slider leaves the bits as they were.
    u32 m_Keys = 0;
    // The node that checks and sliders bind to. Tests read its Flag, Tenth, Full, Empty and Half
    // fields directly to see what a control wrote.
    CMwNodRef<CValueTarget> m_Target = new CValueTarget;
    // Set as a slider's after-set script. Its m_Runs counts how many times the slider wrote its
    // member.
    CMwNodRef<CCountingScript> m_Writes = new CCountingScript;
};

// Builds a member path from the elements and writes through ParamSet, which is the reflection
// route rather than the typed setters. The returned status is compared with MwParam_Ok. The tests
// use this route to show that such writes only store a value and do not redraw.
u32 SetMember(CMwNod& nod, std::vector<SElem> elements, const void* value)
{
    CMwMemberPath path;
    Fill(path, elements);
    return nod.ParamSet(&path, value);
}

// Each call makes a distinct material shader, so a test can tell by pointer which override a tree
// is showing.
CMwNodRef<CPlugShader> NewShader()
{
    return CMwNodRef<CPlugShader>(new CPlugShaderMaterial);
}

// The knob's x translation for a slider of width w and height h at ratio r.
f32 KnobX(f32 w, f32 h, f32 r)
{
    // The knob's x moves toward -x as r grows. For the default 0.4 by 0.08 slider: r=0 gives
    // 0.2-0-0.01=0.19, r=0.3 gives 0.2-0.12-0.01=0.07, and r=1 gives 0.2-0.4-0.01=-0.21.
    return w / 2 - r * w - 0.125f * h;
}
} // namespace

TEST_F(ControlCheckSliderTest, DefaultsMembersChunksAndMakers)
{
    CMwNodRef<CControlCheck> check = new CControlCheck;
    CMwNodRef<CControlSlider> slider = new CControlSlider;
    EXPECT_EQ(check->GetSize(), 0.08f);
    EXPECT_EQ(slider->GetWidth(), 0.4f);
    EXPECT_EQ(slider->GetHeight(), 0.08f);
    EXPECT_EQ(slider->GetRatioChange(), 0.1f);
    EXPECT_EQ(check->GetFlags(), CControl::DefaultFlags);
    // A slider has one flag a check lacks: it can take the focus on selection.
    EXPECT_EQ(slider->GetFlags(), CControl::DefaultFlags | CControl::Flag_IsSelectFocusable);
    // The slider reports three more members than the check. Both report the same chunk count.
    EXPECT_EQ(check->GetMemberCount(), 38u);
    EXPECT_EQ(slider->GetMemberCount(), 41u);
    EXPECT_EQ(check->GetChunkCount(), 24u);
    EXPECT_EQ(slider->GetChunkCount(), 24u);
    for (u32 id : {0x07008000u, 0x07008001u})
        EXPECT_EQ(check->GetChunkFlags(id), u32(MwChunk_ReadWrite));
    for (u32 id : {0x0700B000u, 0x0700B001u})
        EXPECT_EQ(slider->GetChunkFlags(id), u32(MwChunk_ReadWrite));
    EXPECT_STREQ(CControlSlider::s_MwClassInfo.GetMemberTable()[3]->m_Label, "Ratio Change");
    // Member 0 of the slider is Ratio. Its access flags lack the read bit, so reflection can set
    // it but not read it.
    EXPECT_EQ(CControlSlider::s_MwClassInfo.GetMemberTable()[0]->m_Flags & MwAccess_Read, 0u)
        << "Ratio is write only";

    // The engine, the container's New operations and CreateControl make them.
    CControlEngine engine;
    CMwNodRef<CControlContainer> container = new CControlContainer;
    // Each case ties a class to two things: the container's New operation, called through a
    // pointer to member, and a target member whose type makes CreateControl pick that class. Flag
    // is a boolean and gives a check, Tenth is a range and gives a slider, and Natural gives an
    // entry.
    struct SCase
    {
        u32 m_ClassId;
        CControl* (CControlContainer::*m_New)();
        u32 m_Member;
    };
    const SCase cases[] = {
        {CControlCheck::ClassId, &CControlContainer::NewCheck, CValueTarget::MemberFlag},
        {CControlSlider::ClassId, &CControlContainer::NewSlider, CValueTarget::MemberTenth},
        {CControlEntry::ClassId, &CControlContainer::NewEntry, CValueTarget::MemberNatural},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CMwNod> made = engine.CreateNodByClassId(c.m_ClassId, nullptr);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetClassId(), c.m_ClassId);
        // Pointer-to-member call: container.Get() supplies the object and c.m_New the operation.
        CMwNodRef<CControl> fresh = (container.Get()->*c.m_New)();
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->GetClassId(), c.m_ClassId);
        CMwMemberPath path;
        path.SetFromMemberIds({c.m_Member});
        // CreateControl is given only a node and a one-member path, so the class it returns is
        // chosen from that member alone.
        CMwNodRef<CControl> created = CControl::CreateControl(m_Target.Get(), &path);
        ASSERT_TRUE(created);
        EXPECT_EQ(created->GetClassId(), c.m_ClassId);
    }
}

// The square is one quad centred at (-Size/2, Size/2); the shader shown
// follows the value and the focus, the check redrawing on focus changes.
TEST_F(ControlCheckSliderTest, CheckSquareAndShaders)
{
    CMwNodRef<CControlCheck> check = new CControlCheck;
    // Shader index encodes value and focus: index = 2*value + focused. Unchecked unfocused is 0,
    // unchecked focused is 1, checked unfocused is 2, and checked focused is 3.
    CMwNodRef<CPlugShader> shaders[4] = {NewShader(), NewShader(), NewShader(), NewShader()};
    for (u32 i = 0; i < 4; ++i)
        check->SetShader(i, shaders[i].Get());
    // With size 0.1, the square's box is centred at (-0.05, 0.05) with half size 0.05.
    check->SetSize(0.1f);
    check->BuildVisual();
    CPlugTree* tree = check->GetSquareTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(check->GetTree(), tree);
    EXPECT_TRUE(tree->HasFlag(CPlugTree::Flag_IsPickable));
    // The box is updated before it is read.
    tree->UpdateBBox(true);
    EXPECT_NEAR(tree->GetBBox().m_Center.x, -0.05f, 1e-6);
    EXPECT_NEAR(tree->GetBBox().m_Center.y, 0.05f, 1e-6);
    EXPECT_NEAR(tree->GetBBox().m_HalfSize.x, 0.05f, 1e-6);
    EXPECT_EQ(tree->GetShaderOverride(), shaders[0].Get());

    check->OnFocusGained();
    EXPECT_EQ(tree->GetShaderOverride(), shaders[1].Get());
    // The check is focused and unchecked, so toggling moves it from index 1 to index 3 (value 1,
    // focused).
    check->DoAction();
    EXPECT_EQ(check->GetBool(), 1u);
    EXPECT_EQ(tree->GetShaderOverride(), shaders[3].Get());
    check->OnFocusLost();
    EXPECT_EQ(tree->GetShaderOverride(), shaders[2].Get());
    // Shader 3 was replaced rather than stacked, so trying to remove it finds nothing.
    EXPECT_FALSE(tree->RemoveShaderOverride(shaders[3].Get())) << "the former shader is removed";

    // A null wanted shader is not pushed.
    check->SetShader(2, nullptr);
    // The state still selects index 2, and that index is now null, so no override is shown.
    EXPECT_EQ(tree->GetShaderOverride(), nullptr);

    // A rebuild makes a new root tree that shows the shader of the state.
    check->SetShader(2, shaders[2].Get());
    // The rebuilt square is a new tree, so it is fetched again rather than read through the old
    // pointer.
    check->BuildVisual();
    ASSERT_NE(check->GetSquareTree(), nullptr);
    EXPECT_EQ(check->GetSquareTree()->GetShaderOverride(), shaders[2].Get());
}

// With ShaderFalse set the four shaders are kept at build, even null ones;
// with ShaderFalse null all four are loaded from their files by name.
TEST_F(ControlCheckSliderTest, DefaultShadersByName)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    // Only three of the default files exist: two of the check's four names and the slider's one.
    const char* present[] = {"CheckFalse.ShaderMaterial.knv", "CheckTrueFocus.ShaderMaterial.knv",
                             "Slider.ShaderMaterial.knv"};
    for (const char* name : present)
    {
        CMwNodRef<CPlugShader> shader = NewShader();
        ASSERT_TRUE(SaveNodToFile(engine.Path(std::string("Shaders\\") + name).c_str(), shader.Get(), nullptr,
                                  8, 0, false));
    }
    engine.Restart();
    engine->AddSearchFolder(CPlugShaderMaterial::ClassId, "Shaders\\");
    engine->AddSearchFolder(CPlugShader::ClassId, "Shaders\\");

    // Shader 0 is set, so the build loads nothing: indices 1 to 3 stay null.
    CMwNodRef<CControlCheck> keeps = new CControlCheck;
    CMwNodRef<CPlugShader> own = NewShader();
    keeps->SetShader(0, own.Get());
    keeps->BuildVisual();
    EXPECT_EQ(keeps->GetShader(0), own.Get());
    for (u32 i = 1; i < 4; ++i)
        EXPECT_EQ(keeps->GetShader(i), nullptr);

    // Shader 0 is null, so all four are loaded by name. Shader 2, set beforehand, is released and
    // has no file, so it ends null. Only index 0 (CheckFalse) and index 3 (CheckTrueFocus) find
    // files.
    CMwNodRef<CControlCheck> loads = new CControlCheck;
    CMwNodRef<CPlugShader> dropped = NewShader();
    loads->SetShader(2, dropped.Get());
    loads->BuildVisual();
    ASSERT_NE(loads->GetShader(0), nullptr);
    EXPECT_TRUE(loads->GetShader(0)->IsKindOf(CPlugShaderMaterial::ClassId));
    EXPECT_EQ(loads->GetShader(1), nullptr) << "no CheckFalsefocus file";
    EXPECT_EQ(loads->GetShader(2), nullptr) << "released, and its file is missing";
    EXPECT_NE(loads->GetShader(3), nullptr);
    EXPECT_EQ(loads->GetSquareTree()->GetShaderOverride(), loads->GetShader(0));

    // A slider without shaders loads index 2 from the Slider file. Index 0 has no file and stays
    // null.
    CMwNodRef<CControlSlider> slider = new CControlSlider;
    slider->BuildVisual();
    EXPECT_EQ(slider->GetShader(0), nullptr);
    ASSERT_NE(slider->GetShader(2), nullptr);
    EXPECT_EQ(slider->GetKnobTree()->GetShaderOverride(), slider->GetShader(2));
}

// Toggling writes the member, shows the value and plays the sound once; a
// read-only check changes nothing. Bool written through reflection writes
// the member without a redraw; the refresh follows the member.
TEST_F(ControlCheckSliderTest, CheckToggleAndRefresh)
{
    CMwNodRef<CControlCheck> check = new CControlCheck;
    CMwNodRef<CPlugShader> shaders[4] = {NewShader(), NewShader(), NewShader(), NewShader()};
    for (u32 i = 0; i < 4; ++i)
        check->SetShader(i, shaders[i].Get());
    check->BuildVisual();
    // The refused bind to Natural is followed by binding Flag again, so the later steps do not
    // depend on what the refused bind left.
    ASSERT_TRUE(check->BindMember(m_Target.Get(), "Flag"));
    EXPECT_FALSE(check->BindMember(m_Target.Get(), "Natural")) << "only a boolean binds";
    ASSERT_TRUE(check->BindMember(m_Target.Get(), "Flag"));
    CMwNodRef<CPlugSound> sound = new CPlugSound;
    // Looping is used as a marker. The tests read a cleared looping flag as the sound having been
    // played.
    sound->SetIsLooping(true);
    check->SetCheckSound(sound.Get());

    // While read-only, DoAction leaves the value, the member and the sound untouched.
    check->SetIsReadOnly(true);
    check->DoAction();
    EXPECT_EQ(check->GetBool(), 0u);
    EXPECT_EQ(m_Target->m_Flag, 0u);
    EXPECT_TRUE(sound->IsLooping()) << "no sound for a read-only check";
    check->SetIsReadOnly(false);

    // A click presses the box, which takes the focus it lacked (the cursor
    // is over it); the request goes with the focus.
    check->OnSelect(nullptr);
    EXPECT_TRUE(check->HasFlag(CControl::Flag_Pressed));
    EXPECT_TRUE(check->IsFocused());
    check->OnFocusLost();
    EXPECT_FALSE(check->HasFlag(CControl::Flag_Pressed));
    // Now unfocused and toggled to 1, the check shows index 2.
    check->DoAction();
    EXPECT_EQ(m_Target->m_Flag, 1u);
    EXPECT_FALSE(sound->IsLooping());
    EXPECT_EQ(check->GetSquareTree()->GetShaderOverride(), shaders[2].Get());

    const u32 off = 0;
    // The member becomes 0 through reflection, but the square keeps showing shader 2. The refresh
    // that follows compares the member with the stored Bool, both now 0, and so redraws nothing.
    EXPECT_EQ(SetMember(*check, {M(CControlCheck::MemberBool)}, &off), u32(MwParam_Ok));
    EXPECT_EQ(m_Target->m_Flag, 0u);
    EXPECT_EQ(check->GetSquareTree()->GetShaderOverride(), shaders[2].Get()) << "no redraw";
    check->RefreshValue();
    EXPECT_EQ(check->GetSquareTree()->GetShaderOverride(), shaders[2].Get())
        << "the refresh sees no difference";

    // A non-zero member other than 1 is taken as it is: Bool becomes 7 and is shown as checked
    // (index 2). Only a return to 0 brings back index 0.
    m_Target->m_Flag = 7;
    check->RefreshValue();
    EXPECT_EQ(check->GetBool(), 7u);
    EXPECT_EQ(check->GetSquareTree()->GetShaderOverride(), shaders[2].Get());
    m_Target->m_Flag = 0;
    check->RefreshValue();
    EXPECT_EQ(check->GetSquareTree()->GetShaderOverride(), shaders[0].Get());
}

// The bar W by 0.6 H and the knob H/2 by H, both centred at (0, H/2); only
// the knob is pickable; the knob's place follows the ratio; the bar and the
// knob show the focus while the slider has it.
TEST_F(ControlCheckSliderTest, SliderTreesAndKnobPlace)
{
    CMwNodRef<CControlSlider> slider = new CControlSlider;
    // Only shader 2 is set before building, so the knob has a shader to show while the bar has
    // none.
    slider->SetShader(2, NewShader().Get());
    slider->BuildVisual();
    CPlugTree* bar = slider->GetBarTree();
    CPlugTree* knob = slider->GetKnobTree();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(slider->GetTree(), bar);
    EXPECT_EQ(knob->GetParent(), bar);
    EXPECT_FALSE(bar->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_TRUE(knob->HasFlag(CPlugTree::Flag_IsPickable));
    // With W=0.4 and H=0.08, the bar's centre y is H/2=0.04, its half width is W/2=0.2, and its
    // half height is 0.6*0.08/2=0.024.
    const GmBox& box = slider->GetBarBox();
    EXPECT_NEAR(box.m_Center.y, 0.04f, 1e-6);
    EXPECT_NEAR(box.m_HalfSize.x, 0.2f, 1e-6);
    EXPECT_NEAR(box.m_HalfSize.y, 0.024f, 1e-6);
    EXPECT_TRUE(knob->UsesLocation());
    EXPECT_NEAR(knob->GetLocation().m_Trans.x, KnobX(0.4f, 0.08f, 0.f), 1e-6);

    // A second build keeps the same knob tree instead of making another.
    slider->BuildVisual();
    EXPECT_EQ(slider->GetKnobTree(), knob) << "built once";

    // The focus look shows exactly while the slider has the focus: the
    // focus shaders come with the focus and go with it, the value unchanged.
    CMwNodRef<CPlugShader> shaders[4] = {NewShader(), NewShader(), NewShader(), NewShader()};
    // Shaders set after the build apply at once: the bar shows index 0 and the knob shows index 2.
    // With the focus they switch to 1 and 3.
    for (u32 i = 0; i < 4; ++i)
        slider->SetShader(i, shaders[i].Get());
    ASSERT_EQ(bar->GetShaderOverride(), shaders[0].Get());
    ASSERT_EQ(knob->GetShaderOverride(), shaders[2].Get());
    slider->OnFocusGained();
    EXPECT_EQ(bar->GetShaderOverride(), shaders[1].Get()) << "the focus shows at once";
    EXPECT_EQ(knob->GetShaderOverride(), shaders[3].Get());
    slider->OnFocusLost();
    EXPECT_EQ(bar->GetShaderOverride(), shaders[0].Get()) << "and goes with the focus";
    EXPECT_EQ(knob->GetShaderOverride(), shaders[2].Get());
    EXPECT_FALSE(knob->RemoveShaderOverride(shaders[3].Get())) << "the focus shader is taken off";
}

// A natural range [0, 10]: ratio 0.55 writes 5, ratio 1 writes 10 with the
// knob at the -x end. The whole 32-bit integer range and an empty range.
TEST_F(ControlCheckSliderTest, RatioOntoRangesAndBack)
{
    CMwNodRef<CControlSlider> slider = new CControlSlider;
    slider->BuildVisual();
    // As with the check, a bind is refused for a member of the wrong type (Natural), and the range
    // member is then bound again.
    ASSERT_TRUE(slider->BindMember(m_Target.Get(), "Tenth"));
    EXPECT_FALSE(slider->BindMember(m_Target.Get(), "Natural")) << "only a range binds";
    ASSERT_TRUE(slider->BindMember(m_Target.Get(), "Tenth"));
    // On the range [0, 10], ratio 0.55 gives 5.5, and the member gets 5, so the fraction is
    // dropped.
    slider->SetRatio(0.55f);
    slider->ApplyRatio();
    EXPECT_EQ(m_Target->m_Tenth, 5u);
    // A ratio of 1.5 is clamped to 1. That writes the maximum 10 and puts the knob at x = -0.21.
    slider->SetRatio(1.5f);
    slider->ApplyRatio();
    EXPECT_EQ(slider->GetRatio(), 1.f);
    EXPECT_EQ(m_Target->m_Tenth, 10u);
    EXPECT_NEAR(slider->GetKnobTree()->GetLocation().m_Trans.x, KnobX(0.4f, 0.08f, 1.f), 1e-6);
    // Refreshing maps the member back to a ratio: 3 on [0, 10] gives 0.3, with the knob at 0.07.
    m_Target->m_Tenth = 3;
    slider->RefreshValue();
    EXPECT_NEAR(slider->GetRatio(), 0.3f, 1e-6);
    EXPECT_NEAR(slider->GetKnobTree()->GetLocation().m_Trans.x, KnobX(0.4f, 0.08f, 0.3f), 1e-6);

    struct SCase
    {
        f32 m_Ratio;
        s32 m_Value;
    };
    // Full spans every s32 value. Ratio 0.5 lands on -1: half of the 4294967295-wide span is
    // 2147483647.5, and with the fraction dropped, min + 2147483647 = -1.
    ASSERT_TRUE(slider->BindMember(m_Target.Get(), "Full"));
    const SCase full[] = {
        {0.f, std::numeric_limits<s32>::min()}, {1.f, std::numeric_limits<s32>::max()}, {0.5f, -1}};
    for (const SCase& c : full)
    {
        slider->SetRatio(c.m_Ratio);
        slider->ApplyRatio();
        EXPECT_EQ(m_Target->m_Full, c.m_Value) << c.m_Ratio;
    }
    // The maximum maps back to exactly 1, with no rounding short of it.
    m_Target->m_Full = std::numeric_limits<s32>::max();
    slider->RefreshValue();
    EXPECT_EQ(slider->GetRatio(), 1.f);

    // For an empty range a refresh leaves the ratio at 0, and a write at 0.7 still gives 5.
    ASSERT_TRUE(slider->BindMember(m_Target.Get(), "Empty"));
    slider->RefreshValue();
    EXPECT_EQ(slider->GetRatio(), 0.f) << "an empty range stands at 0";
    slider->SetRatio(0.7f);
    slider->ApplyRatio();
    EXPECT_EQ(m_Target->m_Empty, 5u);

    // Half is a real range. Ratio 0.25 giving -0.5, together with ratio 1 giving 1 in the next
    // test, fits a range from -1 to 1.
    ASSERT_TRUE(slider->BindMember(m_Target.Get(), "Half"));
    slider->SetRatio(0.25f);
    slider->ApplyRatio();
    EXPECT_FLOAT_EQ(m_Target->m_Half, -0.5f);

    // Ratio written through reflection is only stored.
    const f32 ratio = 0.9f;
    // Reflection stores 0.9 but neither moves the knob nor writes Half. The refresh then
    // recomputes the ratio from Half's -0.5, which gives back 0.25.
    const f32 knobBefore = slider->GetKnobTree()->GetLocation().m_Trans.x;
    EXPECT_EQ(SetMember(*slider, {M(CControlSlider::MemberRatio)}, &ratio), u32(MwParam_Ok));
    EXPECT_EQ(slider->GetRatio(), 0.9f);
    EXPECT_EQ(slider->GetKnobTree()->GetLocation().m_Trans.x, knobBefore);
    EXPECT_FLOAT_EQ(m_Target->m_Half, -0.5f);
    slider->RefreshValue();
    EXPECT_FLOAT_EQ(slider->GetRatio(), 0.25f);
}

// Four Right events from 0.7 end at 1, each writing the member; drags past
// both ends give 1 and 0; a read-only slider ignores both, without a sound.
TEST_F(ControlCheckSliderTest, KeysDragsAndReadOnly)
{
    CMwNodRef<CControlSlider> slider = new CControlSlider;
    slider->BuildVisual();
    ASSERT_TRUE(slider->BindMember(m_Target.Get(), "Half"));
    slider->SetAfterSetScript(m_Writes.Get());
    CMwNodRef<CPlugSound> sound = new CPlugSound;
    slider->SetSlideSound(sound.Get());
    // With the default step of 0.1, four Right presses from 0.7 give 0.8, 0.9, 1.0 and 1.0. The
    // clamped fourth press still writes, so m_Runs is 4.
    slider->SetRatio(0.7f);
    for (u32 i = 0; i < 4; ++i)
    {
        m_Keys = CControlKeys::Right;
        slider->UpdateFocused();
        EXPECT_EQ(m_Keys, 0u) << "the event is taken";
    }
    EXPECT_EQ(slider->GetRatio(), 1.f);
    EXPECT_EQ(m_Writes->m_Runs, 4u);
    EXPECT_FLOAT_EQ(m_Target->m_Half, 1.f) << "ratio 1 is the maximum";
    // One Left press from 1 gives 0.9.
    m_Keys = CControlKeys::Left;
    slider->UpdateFocused();
    EXPECT_NEAR(slider->GetRatio(), 0.9f, 1e-6);

    struct SCase
    {
        f32 m_X;
        f32 m_Ratio;
    };
    // Each drag case fits ratio = 0.5 - x/W with W = 0.4, clamped to [0, 1]. For example, x=0.1
    // gives 0.5-0.25=0.25, x=0.2 gives 0, x=-0.2 gives 1, and +/-0.5 clamp to 0 and 1.
    const SCase drags[] = {{-0.5f, 1.f}, {0.5f, 0.f}, {0.1f, 0.25f}, {0.2f, 0.f}, {-0.2f, 1.f}};
    for (const SCase& c : drags)
    {
        // Looping is set again before each drag, so each drag's own play is seen.
        sound->SetIsLooping(true);
        CScenePickEvent event;
        event.m_CursorPos = {c.m_X, 0.f};
        slider->OnDrag(&event);
        EXPECT_NEAR(slider->GetRatio(), c.m_Ratio, 1e-6) << c.m_X;
        EXPECT_FALSE(sound->IsLooping()) << "the sound is played at every drag";
    }

    // The write count and the value are taken here, so the read-only steps can be shown to change
    // neither.
    const u32 writes = m_Writes->m_Runs;
    const f32 value = m_Target->m_Half;
    slider->SetIsReadOnly(true);
    sound->SetIsLooping(true);
    CScenePickEvent event;
    event.m_CursorPos = {-0.5f, 0.f};
    slider->OnDrag(&event);
    // Left would move the ratio, but a read-only slider takes neither bit, so both are still set
    // afterwards.
    m_Keys = CControlKeys::Left | CControlKeys::Enter;
    slider->UpdateFocused();
    EXPECT_EQ(m_Keys, CControlKeys::Left | CControlKeys::Enter) << "no event taken";
    EXPECT_EQ(slider->GetRatio(), 1.f);
    EXPECT_EQ(m_Writes->m_Runs, writes);
    EXPECT_EQ(m_Target->m_Half, value);
    EXPECT_TRUE(sound->IsLooping());
}

// The class chunks carry the sizes, sounds and shaders; Bool and Ratio stay
// out. The files are seeds of the archive fuzz target.
TEST_F(ControlCheckSliderTest, ChunksRoundTrip)
{
    CMwNodRef<CControlCheck> check = new CControlCheck;
    check->SetSize(0.2f);
    check->SetCheckSound(CMwNodRef<CPlugSound>(new CPlugSound).Get());
    check->SetShader(0, NewShader().Get());
    check->SetShader(3, NewShader().Get());
    const u32 on = 1;
    // Bool is set to 1 through reflection, but it is not written to the chunks, so it reads back
    // as 0.
    SetMember(*check, {M(CControlCheck::MemberBool)}, &on);
    // The round trip also writes the saved bytes as an archive fuzz seed under the given name.
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*check, "control_check");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CControlCheck::ClassId));
    auto* readCheck = static_cast<CControlCheck*>(loaded.Get());
    EXPECT_EQ(readCheck->GetSize(), 0.2f);
    EXPECT_NE(readCheck->GetCheckSound(), nullptr);
    EXPECT_NE(readCheck->GetShader(0), nullptr);
    EXPECT_EQ(readCheck->GetShader(1), nullptr);
    EXPECT_NE(readCheck->GetShader(3), nullptr);
    EXPECT_EQ(readCheck->GetBool(), 0u) << "not stored";
    ASSERT_NE(readCheck->GetSquareTree(), nullptr) << "built after loading";

    CMwNodRef<CControlSlider> slider = new CControlSlider;
    // SetSize takes the width and then the height.
    slider->SetSize(0.6f, 0.1f);
    const f32 change = 0.3f;
    // RatioChange is written through reflection and comes back from the chunks. Ratio comes back
    // as 0.
    EXPECT_EQ(SetMember(*slider, {M(CControlSlider::MemberRatioChange)}, &change), u32(MwParam_Ok));
    slider->SetRatio(0.5f);
    slider->SetShader(2, NewShader().Get());
    slider->SetSlideSound(CMwNodRef<CPlugSound>(new CPlugSound).Get());
    loaded = SaveAndLoadWithSeed(*slider, "control_slider");
    ASSERT_TRUE(loaded && loaded->IsKindOf(CControlSlider::ClassId));
    auto* readSlider = static_cast<CControlSlider*>(loaded.Get());
    EXPECT_EQ(readSlider->GetWidth(), 0.6f);
    EXPECT_EQ(readSlider->GetHeight(), 0.1f);
    EXPECT_EQ(readSlider->GetRatioChange(), 0.3f);
    EXPECT_EQ(readSlider->GetRatio(), 0.f) << "not stored";
    EXPECT_NE(readSlider->GetSlideSound(), nullptr);
    EXPECT_NE(readSlider->GetShader(2), nullptr);
    EXPECT_NE(readSlider->GetKnobTree(), nullptr);
}

// The container's procedures make the real classes, set up and bound: the
// check's size, the slider's width and height, the entry's font and size.
TEST_F(ControlCheckSliderTest, ProceduresMakeAndSetUp)
{
    CMwNodRef<CControlContainer> container = new CControlContainer;
    CMwNodRef<CBoxFont> font = new CBoxFont;
    // The procedure's last argument receives the control it made. It is reset to null before each
    // call, so a stale pointer cannot pass the check.
    CMwNod* out = nullptr;
    // Node arguments are passed as addresses of node pointers, tagged MwPathKind_ArgNod.
    CMwNod* nod = m_Target.Get();
    CMwNod* fontNod = font.Get();
    CFastString id("Made");
    GmVec3 position{0.f, 0.f, 0.f};
    f32 size = 0.12f;
    f32 width = 0.7f;
    CMwMemberPath path;

    CFastString flag("Flag");
    // AddCheck takes, in order: member name, bound node, size, position, id and output. A
    // one-element member path afterwards shows the check was bound.
    Fill(path,
         {M(CControlContainer::MemberAddCheck), Arg(&flag, MwPathKind_ArgString),
          Arg(&nod, MwPathKind_ArgNod), Arg(&size, MwPathKind_ArgReal), Arg(&position, MwPathKind_ArgVec3),
          Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), u32(MwParam_Ok));
    ASSERT_TRUE(out && out->IsKindOf(CControlCheck::ClassId));
    EXPECT_EQ(static_cast<CControlCheck*>(out)->GetSize(), 0.12f);
    EXPECT_EQ(static_cast<CControl*>(out)->GetMemberPath().GetCount(), 1u) << "bound";

    CFastString tenth("Tenth");
    out = nullptr;
    // AddSlider's size becomes the slider's height (0.12), and its extra real argument becomes the
    // width (0.7).
    Fill(path,
         {M(CControlContainer::MemberAddSlider), Arg(&tenth, MwPathKind_ArgString),
          Arg(&nod, MwPathKind_ArgNod), Arg(&size, MwPathKind_ArgReal), Arg(&width, MwPathKind_ArgReal),
          Arg(&position, MwPathKind_ArgVec3), Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), u32(MwParam_Ok));
    ASSERT_TRUE(out && out->IsKindOf(CControlSlider::ClassId));
    EXPECT_EQ(static_cast<CControlSlider*>(out)->GetWidth(), 0.7f);
    EXPECT_EQ(static_cast<CControlSlider*>(out)->GetHeight(), 0.12f);
    EXPECT_EQ(static_cast<CControl*>(out)->GetMemberPath().GetCount(), 1u);

    CFastString natural("Natural");
    out = nullptr;
    // AddEntry's size becomes the entry's height, its ratio XY is 1, and its node argument becomes
    // the font.
    Fill(path,
         {M(CControlContainer::MemberAddEntry), Arg(&natural, MwPathKind_ArgString),
          Arg(&nod, MwPathKind_ArgNod), Arg(&size, MwPathKind_ArgReal), Arg(&fontNod, MwPathKind_ArgNod),
          Arg(&position, MwPathKind_ArgVec3), Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), u32(MwParam_Ok));
    ASSERT_TRUE(out && out->IsKindOf(CControlEntry::ClassId));
    auto* entry = static_cast<CControlEntry*>(out);
    EXPECT_EQ(entry->GetFont(), font.Get());
    EXPECT_EQ(entry->GetHeight(), 0.12f);
    EXPECT_EQ(entry->GetRatioXY(), 1.f);
    EXPECT_EQ(entry->GetMemberPath().GetCount(), 1u);
    // Each of the three procedures added its control to the container.
    EXPECT_EQ(container->GetChildCount(), 3u);
}
