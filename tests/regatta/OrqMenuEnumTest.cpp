// The enum wheel: the faces found in the instance, the short-way turn, the
// window of shown values at the ends of a list, the arrows' directions, the
// focus shader under the cursor and the focus pulse recolouring the wheel's
// texts in place.
#include "AllocationCounter.h"
#include "OrqMenuWidgetsTestUtil.h"
#include "OrqUITestUtil.h"

#include "control/GameButtonEffect.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/visual/PlugVisual.h"
#include "plug/visual/PlugVisual2D.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuShow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr f32 WheelPi = 3.1415927f;

// The colour (r, g, b) of a visual's first vertex, 3D or 2D; -1s without one.
std::vector<f32> FirstVertexRgb(CPlugVisual& visual)
{
    for (s32 cursor = visual.Vertex3DBlocksBegin(); cursor != -1;)
    {
        u32 count = 0;
        CPlugVertex* data = nullptr;
        visual.Vertex3DBlocksNext(cursor, count, data);
        if (count != 0)
            return {data[0].m_Color[0], data[0].m_Color[1], data[0].m_Color[2]};
    }
    for (s32 cursor = visual.Vertex2DBlocksBegin(); cursor != -1;)
    {
        u32 count = 0;
        CPlugVertex2D* data = nullptr;
        visual.Vertex2DBlocksNext(cursor, count, data);
        if (count != 0)
            return {data[0].m_Color[0], data[0].m_Color[1], data[0].m_Color[2]};
    }
    return {-1.f, -1.f, -1.f};
}

// The wheel's solid: "Label", the wheel "Enum" with faces "Enum1" to
// "Enum<faces>" (each under a holder of its own, in reverse order), and the
// arrows; a stray "Enum0" and "Enum99".
CMwNodRef<CPlugSolid> NewWheelSolid(u32 faces)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    auto* root = new CPlugTree;
    root->AddChild(NewQuadTree("Label", 0.f, 1.f, 1.f, 1.2f));
    auto* wheel = new CPlugTree;
    wheel->SetIdName("Enum");
    for (u32 k = faces; k >= 1; --k)
    {
        auto* holder = new CPlugTree;
        const std::string name = "Enum" + std::to_string(k);
        holder->AddChild(NewQuadTree(name.c_str(), 0.f, 0.f, 1.f, 0.2f));
        wheel->AddChild(holder);
    }
    wheel->AddChild(NewQuadTree("Enum0", 0.f, 0.f, 1.f, 0.2f));
    wheel->AddChild(NewQuadTree("Enum99", 0.f, 0.f, 1.f, 0.2f));
    root->AddChild(wheel);
    root->AddChild(NewQuadTree("EnumDecr", 1.f, 0.f, 1.2f, 0.2f));
    root->AddChild(NewQuadTree("EnumIncr", -0.2f, 0.f, 0.f, 0.2f));
    solid->SetTree(root);
    return solid;
}

class OrqMenuEnumTest : public OrqMenuWidgetTest
{
protected:
    // A wheel bound to a record's player type (four values).
    CMwNodRef<COrqMenuEnum> NewWheel(u32 faces, u32 value, bool wrap)
    {
        m_Record = new COrqPlayerInfo;
        m_Record->m_PlayerType = value;
        CMwNodRef<COrqMenuEnum> wheel = new COrqMenuEnum;
        wheel->SetWrap(wrap);
        wheel->m_NbEnumObjects = faces;
        EXPECT_TRUE(wheel->BindMember(m_Record.Get(), "PlayerType"));
        wheel->SetEnumIndex(value);
        wheel->SetMainSolid(NewWheelSolid(faces).Get());
        wheel->BuildVisual();
        return wheel;
    }
    static void Pick(COrqMenuEnum& wheel, CPlugTree* tree)
    {
        wheel.SetPickedItem(tree);
        wheel.DoAction();
    }
    // The text tree of face c (0-based), beside it.
    static CPlugTree* TextOf(COrqMenuEnum& wheel, u32 c)
    {
        CPlugTree* holder = wheel.GetFace(c)->GetParent();
        return holder->GetChildCount() > 1 ? holder->GetChild(1) : nullptr;
    }

    CMwNodRef<COrqPlayerInfo> m_Record;
};
} // namespace

TEST_F(OrqMenuEnumTest, WithoutAMainSolidItIsAPlainEnum)
{
    CMwNodRef<COrqMenuEnum> plain = new COrqMenuEnum;
    EXPECT_STREQ(plain->GetWheelLabel().GetText(), "Label");
    EXPECT_EQ(plain->m_NbEnumObjects, 8u);
    m_Record = new COrqPlayerInfo;
    ASSERT_TRUE(plain->BindMember(m_Record.Get(), "PlayerType"));
    plain->SetEnumIndex(0);
    plain->BuildVisual();
    EXPECT_NE(plain->GetRootTree(), nullptr);
    EXPECT_EQ(plain->GetWheelTree(), nullptr);
}

TEST_F(OrqMenuEnumTest, TheFacesAndTheValuesAroundTheWheelPosition)
{
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 1, false);
    ASSERT_EQ(wheel->GetFaceCount(), 8u);
    for (u32 c = 0; c < 8; ++c)
        EXPECT_STREQ(wheel->GetFace(c)->GetId().GetName().GetText(),
                     ("Enum" + std::to_string(c + 1)).c_str());
    ASSERT_NE(wheel->GetWheelTree(), nullptr);
    ASSERT_NE(wheel->GetDecrTree(), nullptr);
    // Wheel position 0, value 1: faces 8, 1 and 2 show values 0, 1 and 2.
    for (u32 c = 0; c < 8; ++c)
    {
        CPlugTree* text = TextOf(*wheel, c);
        ASSERT_NE(text, nullptr) << c;
        const bool shown = c == 0 || c == 1 || c == 7;
        EXPECT_EQ(text->IsVisible(), shown) << c;
        EXPECT_EQ(wheel->GetFace(c)->IsVisible(), !shown) << c;
    }
    CPlugTree* label =
        wheel->GetLabelTree()->GetParent()->GetChild(wheel->GetLabelTree()->GetParent()->GetChildCount() - 1);
    EXPECT_STREQ(label->GetId().GetName().GetText(), "LabelTree");
}

TEST_F(OrqMenuEnumTest, TheWheelTurnsTheShortWay)
{
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 0, true);
    Pick(*wheel, wheel->GetIncrTree()); // down: 0 -> 3, position 0 -> 7
    EXPECT_EQ(wheel->GetEnumIndex(), 3u);
    EXPECT_EQ(wheel->GetWheelPosition(), 7u);
    EXPECT_EQ(wheel->GetDirection(), -1);
    Frame(250);
    wheel->StepAnimation();
    EXPECT_NEAR(wheel->GetAngle(), 0.5f * 2 * WheelPi + 0.5f * 7 * WheelPi / 4, 1e-4f)
        << "from 2 pi down to 7/8 turn";
    Pick(*wheel, wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 3u) << "a step while turning is ignored";
    Frame(250);
    wheel->StepAnimation();
    EXPECT_FALSE(wheel->IsTurning());
    EXPECT_NEAR(wheel->GetAngle(), 7 * WheelPi / 4, 1e-4f);

    Pick(*wheel, wheel->GetDecrTree()); // up: 3 -> 0, position 7 -> 0
    EXPECT_EQ(wheel->GetEnumIndex(), 0u);
    EXPECT_EQ(wheel->GetWheelPosition(), 0u);
    Frame(250);
    wheel->StepAnimation();
    EXPECT_NEAR(wheel->GetStartAngle(), 7 * WheelPi / 4 - 2 * WheelPi, 1e-4f);
    EXPECT_NEAR(wheel->GetAngle(), 0.5f * (7 * WheelPi / 4 - 2 * WheelPi), 1e-4f);
    Frame(300);
    wheel->StepAnimation();
    EXPECT_NEAR(wheel->GetAngle(), 0.f, 1e-6f);
    EXPECT_EQ(wheel->GetDirection(), 0);
}

TEST_F(OrqMenuEnumTest, TheWindowAtTheEndsOfAListThatDoesNotWrap)
{
    struct SCase
    {
        u32 m_Value;
        bool m_Wrap;
        s32 m_Lo, m_Hi;
    };
    for (const SCase& c : {SCase{0, false, 0, 1}, SCase{1, false, -1, 1}, SCase{3, false, -1, 0},
                           SCase{0, true, -1, 1}, SCase{3, true, -1, 1}})
    {
        CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, c.m_Value, c.m_Wrap);
        s32 lo = 9, hi = 9;
        wheel->GetWindow(lo, hi);
        EXPECT_EQ(lo, c.m_Lo) << c.m_Value << c.m_Wrap;
        EXPECT_EQ(hi, c.m_Hi) << c.m_Value << c.m_Wrap;
    }
    // At the first value the face before the current one shows nothing.
    CMwNodRef<COrqMenuEnum> first = NewWheel(8, 0, false);
    EXPECT_FALSE(TextOf(*first, 7)->IsVisible());
    EXPECT_TRUE(TextOf(*first, 1)->IsVisible());

    // While turning after an increment the window opens one face back.
    CMwNodRef<COrqMenuEnum> turning = NewWheel(8, 1, false);
    Pick(*turning, turning->GetDecrTree());
    s32 lo = 0, hi = 0;
    turning->GetWindow(lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 1) << "value 2 of 4 is the second to last";
}

// Mend: in a two-value list both ends narrow the window.
TEST_F(OrqMenuEnumTest, BothEndsNarrowAShortList)
{
    CMwNodRef<COrqMenuShow> show = new COrqMenuShow;
    CMwNodRef<COrqMenuEnum> wheel = new COrqMenuEnum;
    ASSERT_TRUE(wheel->BindMember(show.Get(), "ShowType"));
    wheel->SetEnumIndex(0);
    s32 lo = 9, hi = 9;
    wheel->GetWindow(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
}

TEST_F(OrqMenuEnumTest, TheArrowsAndTheFocusShader)
{
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 1, false);
    CMwNodRef<CPlugShader> focus = new CPlugShaderApply;
    wheel->SetWheelFocusShader(focus.Get());
    wheel->SetPickedItem(wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetDecrTree()->GetShaderOverride(), focus.Get());
    wheel->SetPickedItem(wheel->GetIncrTree());
    EXPECT_EQ(wheel->GetDecrTree()->GetShaderOverride(), nullptr);
    EXPECT_EQ(wheel->GetIncrTree()->GetShaderOverride(), focus.Get());
    wheel->DoAction();
    EXPECT_EQ(wheel->GetEnumIndex(), 0u) << "EnumIncr steps down";
    Frame(600);
    wheel->StepAnimation();
    Pick(*wheel, wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 1u) << "EnumDecr steps up";
    Pick(*wheel, wheel->GetLabelTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 1u);
}

// Mend: without faces to turn (NbEnumObjects 0) a step changes the value and
// the wheel stays.
TEST_F(OrqMenuEnumTest, NoFacesStepsWithoutTurning)
{
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(0, 1, false);
    EXPECT_EQ(wheel->GetFaceCount(), 0u);
    Pick(*wheel, wheel->GetDecrTree());
    EXPECT_EQ(wheel->GetEnumIndex(), 2u);
    EXPECT_FALSE(wheel->IsTurning());
    EXPECT_EQ(wheel->GetWheelPosition(), 0u);

    wheel->m_NbEnumObjects = 0xFFFFFFFFu;
    wheel->SetMainSolid(NewWheelSolid(2).Get());
    wheel->BuildVisual();
    EXPECT_EQ(wheel->GetFaceCount(), 3u) << "Enum1, Enum2 and Enum99";
}

// A focused wheel's colour pulse recolours the texts on the wheel in place:
// frame after frame the label and the values shown take the pulse's colour
// while their text visuals stay the same objects, and the wheel's focus step
// allocates nothing (writing each face's text again costs a formatted name
// and a text visual a face, every frame of the pulse). The focus going
// writes them again, white.
TEST_F(OrqMenuEnumTest, AFocusedWheelPulsesWithoutAllocating)
{
    CMwNodRef<COrqMenuEnum> wheel = NewWheel(8, 1, false);
    CMwNodRef<CPlugFontBitmap> font = NewUIFont();
    wheel->SetFontAndLayout(font.Get(), GmVec2{0.05f, 1.f}, 0, 0);
    wheel->BuildVisual();
    CPlugTree* labelHolder = wheel->GetLabelTree()->GetParent();
    // The label's text and the three faces that show a value (faces 8, 1, 2).
    const std::vector<CMwNodRef<CPlugTree>> texts = {labelHolder->GetChild(labelHolder->GetChildCount() - 1),
                                                     TextOf(*wheel, 7), TextOf(*wheel, 0), TextOf(*wheel, 1)};
    std::vector<CMwNodRef<CPlugVisual>> visuals;
    for (const CMwNodRef<CPlugTree>& text : texts)
    {
        ASSERT_TRUE(text && text->IsVisible());
        ASSERT_TRUE(text->GetVisual()) << "a text written";
        visuals.emplace_back(text->GetVisual());
    }

    CMwNodRef<CGameButtonEffect> pulse = new CGameButtonEffect;
    wheel->SetFocusEffect(pulse.Get());
    wheel->OnFocusGained();
    wheel->UpdateFocused();
    for (u32 t = 100; t <= 500; t += 100)
    {
        SCOPED_TRACE(testing::Message() << t << " ms");
        Frame(100);
        u64 allocations = 0;
        {
            CAllocationCounter counter;
            wheel->UpdateFocused();
            allocations = counter.GetCount();
        }
        EXPECT_EQ(allocations, 0u) << "the focus step allocates";
        const f32 red = std::cos(static_cast<f32>(t) * WheelPi * 0.002f) * 0.4f + 0.6f;
        for (u32 i = 0; i < texts.size(); ++i)
        {
            ASSERT_EQ(texts[i]->GetVisual(), visuals[i].Get()) << "text " << i << " written again";
            const std::vector<f32> rgb = FirstVertexRgb(*visuals[i]);
            EXPECT_NEAR(rgb[0], red, 1e-5f) << "text " << i;
            EXPECT_EQ(rgb[1], 0.f) << "text " << i;
        }
    }

    wheel->OnFocusLost();
    for (const CMwNodRef<CPlugTree>& text : texts)
    {
        ASSERT_TRUE(text->GetVisual());
        EXPECT_EQ(FirstVertexRgb(*text->GetVisual()), (std::vector<f32>{1.f, 1.f, 1.f}));
    }
}
