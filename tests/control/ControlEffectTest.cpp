// The control effects and focus groups: the pulsing text size and colour on
// the frame timer, the shader override on a tree or a named sub-tree, the
// controls each effect accepts (a refused effect does nothing), their chunks,
// and the flags a focus group sets on its controls.
#include "control/ControlButton.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlEnum.h"
#include "control/ControlFocusGroup.h"
#include "control/ControlLabel.h"
#include "control/ControlValueTarget.h"
#include "control/GameButtonEffect.h"
#include "control/GameButtonStretch.h"
#include "control/GameShaderEffect.h"
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/SceneTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

class ControlEffectTest : public CSceneFixture
{
protected:
    // A built button of the box font, text height 0.04, ratio 1.
    CMwNodRef<CControlButton> NewButton()
    {
        CMwNodRef<CControlButton> button = new CControlButton;
        button->SetLabelAndFont("Go", m_Font.Get(), 0.04f, 1.f);
        button->BuildVisual();
        return button;
    }

    CMwNodRef<CBoxFont> m_Font = new CBoxFont;
};

// The vertex colour of the first glyph of a button's text.
const f32* GlyphColor(CControlButton& button)
{
    CPlugTree* glyph = button.GetTextTree() ? button.GetTextTree()->GetChild(0) : nullptr;
    EXPECT_NE(glyph, nullptr);
    return glyph ? static_cast<CPlugVisualQuads2D*>(glyph->GetVisual())->GetVertex2D(0).m_Color : nullptr;
}
} // namespace

// Amplitude 0.1 on a 0.04 text: within a second the height goes down to
// 0.036, up to 0.044 and back, starting by shrinking; exactly 0.04 again
// after the focus goes.
TEST_F(ControlEffectTest, StretchPulsesTheTextSize)
{
    CMwNodRef<CControlButton> button = NewButton();
    CMwNodRef<CGameButtonStretch> stretch = new CGameButtonStretch;
    button->SetFocusEffect(stretch.Get());
    EXPECT_EQ(stretch->GetControl(), button.Get());
    Frame(7); // the effect starts at an arbitrary frame time
    button->OnFocusGained();
    f32 low = 1.f, high = 0.f;
    std::vector<f32> heights;
    for (u32 t = 0; t < 1000; t += 25)
    {
        Frame(25);
        heights.push_back(button->m_Height);
        low = std::min(low, button->m_Height);
        high = std::max(high, button->m_Height);
        EXPECT_NEAR(button->m_RatioXY, button->m_Height / 0.04f, 1e-5) << "the ratio follows";
    }
    EXPECT_LT(heights.front(), 0.04f) << "shrinking first";
    EXPECT_NEAR(low, 0.036f, 1e-6);
    EXPECT_NEAR(high, 0.044f, 1e-6);
    EXPECT_GE(low, 0.036f - 1e-6);
    EXPECT_LE(high, 0.044f + 1e-6);
    EXPECT_NEAR(heights.back(), 0.04f, 1e-6) << "a whole period after the start";
    Frame(250);
    ASSERT_NEAR(button->m_Height, 0.036f, 1e-6);
    button->OnFocusGained(); // focus given again mid-pulse
    Frame(0);
    EXPECT_EQ(button->m_Height, 0.04f) << "restarted from the size saved first";
    const u32 fills = m_Font->m_Fills;
    button->OnFocusLost();
    EXPECT_EQ(button->m_Height, 0.04f);
    EXPECT_EQ(button->m_RatioXY, 1.f);
    EXPECT_GT(m_Font->m_Fills, fills) << "the text is rebuilt at its size";
    EXPECT_FALSE(stretch->IsActive());
}

// Default colours on a button: full red when the focus comes, dark red half
// a second later (the glyphs recoloured, not rebuilt), white on Stop. The
// same effect drives an enumeration chooser's text colour.
TEST_F(ControlEffectTest, ColourEffectPulsesTheHighlight)
{
    CMwNodRef<CControlButton> button = NewButton();
    CMwNodRef<CGameButtonEffect> effect = new CGameButtonEffect;
    button->SetFocusEffect(effect.Get());
    ASSERT_EQ(effect->GetControl(), button.Get());
    button->OnFocusGained();
    Frame(0);
    const f32 red[4] = {1.f, 0.f, 0.f, 1.f};
    for (u32 i = 0; i < 3; ++i)
        EXPECT_NEAR(button->m_Color[i], red[i], 1e-6) << i;
    EXPECT_NEAR(button->m_Alpha, 1.f, 1e-6);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(GlyphColor(*button)[i], red[i], 1e-6) << i;
    const u32 fills = m_Font->m_Fills;
    Frame(500);
    EXPECT_NEAR(button->m_Color[0], 0.2f, 1e-6);
    EXPECT_NEAR(button->m_Color[1], 0.f, 1e-6);
    EXPECT_NEAR(button->m_Alpha, 1.f, 1e-6) << "alpha not scaled";
    EXPECT_NEAR(GlyphColor(*button)[0], 0.2f, 1e-6);
    EXPECT_EQ(m_Font->m_Fills, fills) << "recoloured without a rebuild";
    Frame(500);
    EXPECT_NEAR(button->m_Color[0], 1.f, 1e-6) << "a period later";
    button->OnFocusLost();
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(button->m_Color[i], 1.f);
        EXPECT_EQ(GlyphColor(*button)[i], 1.f);
    }

    // On an enumeration chooser: the text colour, and all four components on
    // Stop.
    CMwNodRef<CControlEnum> chooser = new CControlEnum;
    chooser->SetFontAndLayout(m_Font.Get(), GmVec2(0.04f, 1.f), 0, 0);
    CMwNodRef<CGameButtonEffect> pulse = new CGameButtonEffect;
    pulse->m_NormalColor[3] = 0.5f;
    chooser->SetFocusEffect(pulse.Get());
    ASSERT_EQ(pulse->GetControl(), chooser.Get());
    chooser->OnFocusGained();
    Frame(500);
    EXPECT_NEAR(chooser->m_Color[0], 0.2f, 1e-6);
    EXPECT_NEAR(chooser->m_Color[3], 1.f, 1e-6);
    CPlugTree* root = chooser->GetRootTree();
    ASSERT_NE(root, nullptr);
    const f32* glyph =
        static_cast<CPlugVisualQuads2D*>(root->GetChild(1)->GetChild(0)->GetVisual())->GetVertex2D(0).m_Color;
    EXPECT_NEAR(glyph[0], 0.2f, 1e-6);
    chooser->OnFocusLost();
    EXPECT_EQ(chooser->m_Color[0], 1.f);
    EXPECT_EQ(chooser->m_Color[3], 0.5f);
}

// The override goes on the control's tree, or on its sub-tree TreeId, once,
// and comes off on Stop; a TreeId that names no sub-tree does nothing.
TEST_F(ControlEffectTest, ShaderEffectOverridesTheTarget)
{
    CMwNodRef<CControlButton> button = NewButton();
    CPlugTree* text = button->GetTextTree();
    CPlugTree* glyph = text->GetChild(1);
    glyph->SetIsRooted(true);
    glyph->SetId(MwId::CreateFromName("Second"));
    CMwNodRef<CPlugShader> shader = new CPlugShaderMaterial;

    struct SCase
    {
        const char* m_TreeId; // "" leaves TreeId unassigned
        CPlugTree* m_Target;
    };
    const SCase cases[] = {{"", text}, {"Second", glyph}, {"Nowhere", nullptr}};
    for (const SCase& c : cases)
    {
        CMwNodRef<CGameShaderEffect> effect = new CGameShaderEffect;
        CMwMemberPath path;
        path.SetFromMemberIds({CGameShaderEffect::MemberTreeId});
        const CFastString name(c.m_TreeId);
        ASSERT_EQ(effect->ParamSet(&path, &name), MwParam_Ok);
        path.ResetCursor();
        CMwValueHolder read;
        ASSERT_EQ(effect->ParamGet(&path, &read), MwParam_Ok);
        if (*c.m_TreeId)
            EXPECT_STREQ(static_cast<const CFastString*>(read.m_Value)->GetText(), c.m_TreeId);
        else
            EXPECT_TRUE(effect->GetTreeId().IsUnassigned());
        CMwMemberPath shaderPath;
        shaderPath.SetFromMemberIds({CGameShaderEffect::MemberShader});
        ASSERT_EQ(effect->ParamSet(&shaderPath, shader.Get()), MwParam_Ok);
        EXPECT_EQ(effect->GetShader(), shader.Get());

        button->SetFocusEffect(effect.Get());
        EXPECT_EQ(effect->GetTarget(), c.m_Target) << c.m_TreeId;
        button->OnFocusGained();
        effect->Start(); // a second start adds nothing more
        for (CPlugTree* tree : {text, glyph})
            EXPECT_EQ(tree->GetShaderOverride(), tree == c.m_Target ? shader.Get() : nullptr) << c.m_TreeId;
        button->OnFocusLost();
        for (CPlugTree* tree : {text, glyph})
            EXPECT_EQ(tree->GetShaderOverride(), nullptr) << c.m_TreeId << ": removed on Stop";
        EXPECT_FALSE(effect->IsActive());
    }
    button->SetFocusEffect(nullptr);
}

// The stretch effect serves buttons only and the colour effect buttons and
// choosers; a refused effect stays unattached and its Start, Update and Stop
// do nothing. The shader effect serves any control.
TEST_F(ControlEffectTest, EffectsRefuseOtherControls)
{
    CMwNodRef<CControlLabel> label = new CControlLabel;
    label->SetLabelAndFont("Text", m_Font.Get(), 0.04f, 1.f);
    label->BuildVisual();
    CMwNodRef<CControlEnum> chooser = new CControlEnum;

    CMwNodRef<CGameButtonStretch> stretch = new CGameButtonStretch;
    EXPECT_FALSE(stretch->Attach(label.Get()));
    EXPECT_EQ(stretch->GetControl(), nullptr);
    EXPECT_FALSE(stretch->Attach(chooser.Get()));
    CMwNodRef<CGameButtonEffect> colour = new CGameButtonEffect;
    EXPECT_FALSE(colour->Attach(label.Get()));
    EXPECT_TRUE(colour->Attach(chooser.Get()));
    EXPECT_FALSE(colour->Attach(label.Get()));
    EXPECT_EQ(colour->GetControl(), nullptr) << "a refusal leaves it unattached";
    CMwNodRef<CGameShaderEffect> shader = new CGameShaderEffect;
    EXPECT_TRUE(shader->Attach(label.Get()));

    // Held by the label as its focus effect, the refused effects stay idle.
    CControlEffect* const refused[] = {stretch.Get(), colour.Get()};
    for (CControlEffect* effect : refused)
    {
        label->SetFocusEffect(effect);
        label->OnFocusGained();
        Frame(250);
        EXPECT_FALSE(effect->IsActive());
        EXPECT_EQ(label->m_Height, 0.04f);
        EXPECT_EQ(label->m_Color[1], 1.f);
        effect->Stop();
        label->OnFocusLost();
        EXPECT_EQ(label->m_Height, 0.04f);
    }
    label->SetFocusEffect(nullptr);
}

// Effects read back from files with their settings (each also a seed of the
// archive reader), and made by the game engine's table through their class
// records.
TEST_F(ControlEffectTest, EffectChunksRoundTrip)
{
    CMwNodRef<CGameButtonStretch> stretch = new CGameButtonStretch;
    stretch->SetAmplitude(0.25f);
    CMwNodRef<CMwNod> loaded = SaveAndLoadWithSeed(*stretch, "game_button_stretch");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetClassId(), CGameButtonStretch::ClassId);
    EXPECT_EQ(static_cast<CGameButtonStretch*>(loaded.Get())->GetAmplitude(), 0.25f);
    EXPECT_EQ(static_cast<CGameButtonStretch*>(loaded.Get())->GetSecondValue(), 0.1f);

    CMwNodRef<CGameButtonEffect> colour = new CGameButtonEffect;
    colour->m_NormalColor[2] = 0.5f;
    colour->m_HighlightColor[3] = 0.75f;
    loaded = SaveAndLoadWithSeed(*colour, "game_button_effect");
    ASSERT_TRUE(loaded);
    auto* readColour = static_cast<CGameButtonEffect*>(loaded.Get());
    EXPECT_EQ(readColour->m_NormalColor[2], 0.5f);
    EXPECT_EQ(readColour->m_HighlightColor[0], 1.f);
    EXPECT_EQ(readColour->m_HighlightColor[3], 0.75f);
    EXPECT_STREQ(CGameButtonEffect::s_MwClassInfo.GetMemberTable()[1]->m_Label, "Highlight Color");

    CMwNodRef<CGameShaderEffect> shader = new CGameShaderEffect;
    shader->SetShader(CMwNodRef<CPlugShader>(new CPlugShaderMaterial).Get());
    shader->SetTreeId(MwId::CreateFromName("Glow"));
    loaded = SaveAndLoadWithSeed(*shader, "game_shader_effect");
    ASSERT_TRUE(loaded);
    auto* readShader = static_cast<CGameShaderEffect*>(loaded.Get());
    ASSERT_NE(readShader->GetShader(), nullptr);
    EXPECT_EQ(readShader->GetShader()->GetRefCount(), 1u);
    EXPECT_EQ(readShader->GetTreeId(), MwId::CreateFromName("Glow"));

    // A button read with its focus effect has the effect attached.
    CMwNodRef<CControlButton> button = new CControlButton;
    button->SetFocusEffect(CMwNodRef<CGameButtonEffect>(new CGameButtonEffect).Get());
    loaded = SaveAndLoadWithSeed(*button, "control_button_colour_effect");
    ASSERT_TRUE(loaded);
    auto* readButton = static_cast<CControlButton*>(loaded.Get());
    ASSERT_NE(readButton->GetFocusEffect(), nullptr);
    EXPECT_EQ(readButton->GetFocusEffect()->GetControl(), readButton);
}

// AddControl takes a control once, clearing CanHaveFocus and setting the
// focus-group bit; RemoveControl undoes both; through reflection only the
// array changes.
TEST_F(ControlEffectTest, FocusGroupFlags)
{
    CMwNodRef<CControlFocusGroup> group = new CControlFocusGroup;
    CMwNodRef<CControlButton> a = NewButton();
    CMwNodRef<CControlButton> b = NewButton();
    group->AddControl(a.Get());
    group->AddControl(a.Get());
    EXPECT_EQ(group->GetControlCount(), 1u);
    EXPECT_FALSE(a->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_TRUE(a->HasFlag(CControl::Flag_InFocusGroup));
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_EQ(group->RemoveControl(b.Get()), -1);
    EXPECT_EQ(group->RemoveControl(a.Get()), 0);
    EXPECT_TRUE(a->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_FALSE(a->HasFlag(CControl::Flag_InFocusGroup));
    EXPECT_EQ(a->GetRefCount(), 1u);

    CMwMemberPath add;
    add.SetFromMemberIds({CControlFocusGroup::MemberControls});
    EXPECT_EQ(group->ParamAdd(&add, b.Get()), MwParam_Ok);
    EXPECT_EQ(group->GetControlCount(), 1u);
    EXPECT_TRUE(b->HasFlag(CControl::Flag_CanHaveFocus)) << "reflection leaves the flags";
    EXPECT_FALSE(b->HasFlag(CControl::Flag_InFocusGroup));
    CMwMemberPath sub;
    sub.SetFromMemberIds({CControlFocusGroup::MemberControls});
    const u32 first = 0;
    EXPECT_EQ(group->ParamSub(&sub, &first), MwParam_Ok);
    EXPECT_EQ(group->GetControlCount(), 0u);
    EXPECT_EQ(b->GetRefCount(), 1u);
    CMwNodRef<CMwNod> made = CControlEngine().CreateNodByClassId(CControlFocusGroup::ClassId, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassId(), CControlFocusGroup::ClassId);
}
