#include "regatta/OrqUIEdit.h"
#include "OrqUITestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "plug/shader/PlugShaderGeneric.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* Fox = "the quick brown fox jumps";

class COrqUIEditTest : public COrqUITest
{
protected:
    COrqUIEditTest() : m_Font(NewUIFont())
    {
        m_Panel = new COrqUIBase;
        m_Panel->SetFont(m_Font.Get());
        m_Panel->Init(PanelSolid, nullptr, 0);
        m_Panel->BuildVisual();
        EXPECT_NE(m_Panel->GetElementTree(), nullptr);
    }

    CMwNodRef<COrqUIEdit> NewEdit(u32 maxLines, u32 perLine, const char* placeholder, u32 flags,
                                  bool hide = false)
    {
        CMwNodRef<COrqUIEdit> edit(new COrqUIEdit);
        edit->SetupOnParentTree(maxLines, perLine, placeholder, m_Panel.Get(), hide, flags);
        edit->BuildVisual();
        return edit;
    }

    static std::string Shown(const COrqUIEdit& edit) { return edit.GetDisplayedText().GetText(); }

    CMwNodRef<CPlugFontBitmap> m_Font;
    CMwNodRef<COrqUIBase> m_Panel;
};
} // namespace

// Two lines of ten: the count (25 / 11 + 1 = 3) is cut to 2 with the log
// line, then the second line, ending before the text does, earns a third.
TEST_F(COrqUIEditTest, WrapsWithAndWithoutWordBreaks)
{
    struct SCase
    {
        u32 m_Flags;
        const char* m_Shown;
    };
    const SCase cases[] = {
        {COrqUIEdit::Style_WordBreak, "the quick\r\nbrown fox\r\njumps"},
        {0, "the quick \r\nbrown fox \r\njumps"},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<COrqUIEdit> edit = NewEdit(2, 10, "TextPlace", c.m_Flags);
        ASSERT_NE(edit->GetElementTree(), nullptr);
        CLogCapture log;
        const s32 length = edit->SetText(Fox, false);
        EXPECT_EQ(Shown(*edit), c.m_Shown);
        EXPECT_EQ(length, static_cast<s32>(std::string(c.m_Shown).size()));
        EXPECT_NE(log.Text().find(std::string("Texte tronqu\xE9: ") + Fox), std::string::npos) << log.Text();
    }

    // Recompute: characters per line = length / maximum lines; a text that
    // fits is not logged; a format in the text is shown as it is.
    CMwNodRef<COrqUIEdit> edit = NewEdit(2, 3, "TextPlace", 0);
    CLogCapture log;
    edit->SetText("abcdefgh", true);
    EXPECT_EQ(edit->GetCharsPerLine(), 4u);
    EXPECT_EQ(Shown(*edit), "abcd\r\nefgh");
    EXPECT_EQ(log.Text(), "");
    edit->SetText("%s%n%s%n%s%n %x", false);
    EXPECT_NE(log.Text().find("Texte tronqu\xE9: %s%n%s%n%s%n %x"), std::string::npos) << log.Text();

    CMwNodRef<COrqUIEdit> plain = NewEdit(1, 2, "TextPlace", 0);
    plain->SetWrap(false);
    plain->SetText(Fox, false);
    EXPECT_EQ(Shown(*plain), Fox) << "no wrap: the text as it is";
}

// The text edit stands in the panel's tree at the placeholder, which it can
// hide; without the placeholder it has no tree and SetText answers -1.
TEST_F(COrqUIEditTest, PlaceholderBuildAndSameTextTwice)
{
    CPlugTree* place = m_Panel->FindElementTree("TextPlace");
    ASSERT_NE(place, nullptr);
    CMwNodRef<COrqUIEdit> edit =
        NewEdit(1, 20, "TextPlace", COrqUIEdit::Style_FitHeight | COrqUIEdit::Style_AtLocation, true);
    ASSERT_NE(edit->GetElementTree(), nullptr);
    EXPECT_EQ(edit->GetElementTree()->GetParent(), m_Panel->GetElementTree());
    EXPECT_TRUE(edit->GetElementTree()->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_FALSE(place->IsVisible());
    EXPECT_EQ(edit->GetFont(), m_Font.Get()) << "the parent's font";
    EXPECT_NEAR(edit->GetControlHeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(edit->GetCharHeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(edit->GetElementTree()->GetLocation().m_Trans.y, -0.5f, 1e-5f) << "one character lower";

    EXPECT_EQ(edit->SetText("abc", false), 3);
    const u32 builds = edit->GetBuildCount();
    EXPECT_EQ(edit->SetText("abc", false), 3);
    EXPECT_EQ(edit->GetBuildCount(), builds) << "the same text rebuilds nothing";
    EXPECT_EQ(edit->SetText("abd", false), 3);
    EXPECT_EQ(edit->GetBuildCount(), builds + 1);

    CMwNodRef<COrqUIEdit> lost = NewEdit(1, 20, "Nope", 0);
    EXPECT_EQ(lost->GetElementTree(), nullptr);
    EXPECT_EQ(lost->SetText("abc", false), -1);
    EXPECT_STREQ(lost->GetText().GetText(), "abc");
}

// An emptied text drops its visual and shader; the next text builds new
// ones in the colour given before (a message line cleared and set again,
// its colour applied before its text), as does a text set after the colour.
TEST_F(COrqUIEditTest, ColourKeptWhenAnEmptyTextIsSetAgain)
{
    CMwNodRef<COrqUIEdit> edit = NewEdit(1, 20, "TextPlace", 0);
    ASSERT_NE(edit->GetElementTree(), nullptr);
    const auto emissive = [&]() -> std::string
    {
        const CPlugShader* shader = edit->GetElementTree()->GetShader();
        if (shader == nullptr || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
            return "no shader";
        const auto* generic = static_cast<const CPlugShaderGeneric*>(shader);
        if (!generic->HasGenericFlag(CPlugShaderGeneric::Flag_UseEmissive))
            return "no emissive";
        const f32* rgb = generic->GetColor(SPlugColorBlock::EmissiveRGB);
        return std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]);
    };
    const std::string green = std::to_string(0.1f) + " " + std::to_string(0.2f) + " " + std::to_string(0.f);
    edit->SetText("", false);
    edit->ApplyColour(0.1f, 0.2f, 0.f);
    edit->SetText("notice", false);
    EXPECT_EQ(emissive(), green) << "colour applied to an empty text";
    edit->ApplyColour(1.f, 1.f, 1.f);
    edit->SetText("", false);
    edit->ApplyColour(0.1f, 0.2f, 0.f);
    edit->SetText("notice", false);
    EXPECT_EQ(emissive(), green) << "the same text after an empty one";
    edit->SetText("another", false);
    EXPECT_EQ(emissive(), green) << "a new text";
}

// Shrinking drops characters until the text fits the placeholder's width: a
// placeholder narrower than one character ends with no text at all.
TEST_F(COrqUIEditTest, ShrinksToThePlaceholderWidth)
{
    const u32 flags = COrqUIEdit::Style_Shrink | COrqUIEdit::Style_FitHeight;
    CMwNodRef<COrqUIEdit> narrow = NewEdit(1, 40, "Narrow", flags);
    EXPECT_EQ(narrow->SetText("abc", false), 0);
    EXPECT_EQ(Shown(*narrow), "");

    CMwNodRef<COrqUIEdit> wide = NewEdit(1, 40, "TextPlace", flags);
    const s32 length = wide->SetText("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false);
    EXPECT_GT(length, 0);
    EXPECT_LT(length, 30);
    wide->GetElementTree()->UpdateBBox(true);
    EXPECT_LE(2.f * wide->GetElementTree()->GetBBox().m_HalfSize.x, 4.f + 1e-4f);

    CMwNodRef<COrqUIEdit> twoLines = NewEdit(2, 40, "Narrow", flags);
    EXPECT_EQ(twoLines->SetText("abc", false), 3) << "only a one-line block shrinks";
}

// Centring puts the text's middle on the placeholder's middle.
TEST_F(COrqUIEditTest, CentresOnThePlaceholder)
{
    CMwNodRef<COrqUIEdit> edit =
        NewEdit(1, 40, "TextPlace", COrqUIEdit::Style_CentreX | COrqUIEdit::Style_CentreY);
    edit->SetText("abcd", false);
    CPlugTree* tree = edit->GetElementTree();
    tree->UpdateBBox(true);
    EXPECT_NEAR(tree->GetBBox().m_Center.x, 0.f, 1e-4f);
    EXPECT_NEAR(tree->GetBBox().m_Center.y, 0.25f, 1e-4f);

    CMwNodRef<COrqUIEdit> perChar(new COrqUIEdit);
    perChar->SetupOnParentTree(1, 40, "TextPlace", m_Panel.Get(), false, COrqUIEdit::Style_CentreX);
    perChar->SetTreeBuilder(true);
    perChar->BuildVisual();
    perChar->SetText("xyz", false);
    CPlugTree* chars = perChar->GetElementTree();
    EXPECT_EQ(chars->GetChildCount(), 3u) << "one sub-tree per character";
    chars->UpdateBBox(true);
    EXPECT_NEAR(chars->GetBBox().m_Center.x, 0.f, 1e-4f);
}

// Member writes lay the text out again even when it is unchanged.
TEST_F(COrqUIEditTest, MemberWrites)
{
    CMwNodRef<COrqUIEdit> edit = NewEdit(3, 10, "TextPlace", 0);
    edit->SetText("abc", false);
    u32 builds = edit->GetBuildCount();
    const f32 height = 0.05f;
    EXPECT_EQ(MemberSet(*edit, COrqUIEdit::MemberHeight, &height), 0u);
    EXPECT_NEAR(MemberGet<f32>(*edit, COrqUIEdit::MemberControlHeight), 0.15f, 1e-6f);
    EXPECT_NEAR(MemberGet<f32>(*edit, COrqUIEdit::MemberHeight), 0.05f, 1e-6f);
    EXPECT_EQ(edit->GetBuildCount(), builds + 1);

    const f32 control = 0.6f;
    EXPECT_EQ(MemberSet(*edit, COrqUIEdit::MemberControlHeight, &control), 0u);
    EXPECT_NEAR(edit->GetCharHeight(), 0.2f, 1e-6f);

    builds = edit->GetBuildCount();
    const CFastString same("abc");
    EXPECT_EQ(MemberSet(*edit, COrqUIEdit::MemberText, &same), 0u);
    EXPECT_EQ(edit->GetBuildCount(), builds + 1);
    EXPECT_EQ(edit->GetCharsPerLine(), 1u) << "recomputed: 3 / 3";

    const f32 red[3] = {1.f, 0.f, 0.f};
    EXPECT_EQ(MemberSet(*edit, COrqUIEdit::MemberColor, red), 0u);
    EXPECT_EQ(edit->GetColorRGB()[1], 0.f);
    EXPECT_NEAR(MemberGet<f32>(*edit, COrqUIEdit::MemberRatioXY), 1.1f, 1e-6f);
}

// The chunk keeps the eleven fields; a file's block with no lines and a line
// length of 0xFFFFFFFF lays out without dividing by zero.
TEST_F(COrqUIEditTest, ChunkRoundTripAndExtremeCounts)
{
    CMwNodRef<COrqUIEdit> edit(new COrqUIEdit);
    edit->SetFont(m_Font.Get());
    edit->SetCharSize(0.07f, 1.3f);
    edit->SetStyleFlags(COrqUIEdit::Style_WordBreak | COrqUIEdit::Style_Shrink);
    edit->SetMaxLines(0);
    edit->SetCharsPerLine(0xFFFFFFFFu);
    edit->SetStandalone(true);
    const f32 control = 0.3f;
    EXPECT_EQ(MemberSet(*edit, COrqUIEdit::MemberControlHeight, &control), 0u);
    edit->SetText("hello world", false);
    edit->ApplyColour(0.25f, 0.5f, 0.75f);

    CMwNodRef<COrqUIEdit> back = RoundTrip(edit.Get(), "orq_ui_edit_extreme_counts");
    ASSERT_TRUE(back);
    EXPECT_NE(back->GetFont(), nullptr);
    EXPECT_FLOAT_EQ(back->GetCharHeight(), 0.07f);
    EXPECT_FLOAT_EQ(back->GetCharRatio(), 1.3f);
    EXPECT_EQ(back->GetStyleFlags(), edit->GetStyleFlags());
    EXPECT_EQ(back->GetCharsPerLine(), 0xFFFFFFFFu);
    EXPECT_EQ(back->GetMaxLines(), 0u);
    EXPECT_FALSE(back->IsPlaceholderMode());
    EXPECT_TRUE(back->IsStandalone());
    EXPECT_FLOAT_EQ(back->GetControlHeight(), 0.3f);
    EXPECT_STREQ(back->GetText().GetText(), "hello world");
    EXPECT_FLOAT_EQ(back->GetColorRGB()[2], 0.75f);

    back->BuildVisual();
    ASSERT_NE(back->GetElementTree(), nullptr);
    {
        CLogCapture log;
        EXPECT_EQ(back->SetText("a longer text", true), 0) << "no lines: nothing shown";
        EXPECT_EQ(back->GetCharsPerLine(), 0xFFFFFFFFu) << "no lines: the line length stays";
    }
    back->SetMaxLines(1);
    EXPECT_EQ(back->SetText("abc def", false), 7);
    EXPECT_EQ(Shown(*back), "abc def");

    CMwNodRef<COrqUIEdit> placed = NewEdit(2, 10, "TextPlace", COrqUIEdit::Style_WordBreak);
    placed->SetText(Fox, false);
    CMwNodRef<COrqUIEdit> placedBack = RoundTrip(placed.Get(), "orq_ui_edit_placeholder");
    ASSERT_TRUE(placedBack);
    EXPECT_TRUE(placedBack->IsPlaceholderMode());
    EXPECT_EQ(placedBack->GetMaxLines(), 2u);
}

// Without a placeholder or the standalone mode the text edit is a plain
// element of its solid, placed at its start position with the plain flags.
TEST_F(COrqUIEditTest, PlainBuild)
{
    CMwNodRef<COrqUIEdit> edit(new COrqUIEdit);
    edit->Init(PanelSolid, nullptr, COrqUIEdit::Style_WordBreak);
    edit->SetStartPosition({1.f, 2.f, 0.f});
    edit->BuildVisual();
    ASSERT_NE(edit->GetRootTree(), nullptr);
    EXPECT_EQ(edit->GetStyleFlags(), u32(COrqUIEdit::Style_Plain));
    EXPECT_EQ(edit->GetRootTree()->GetLocation().m_Trans, GmVec3(1.f, 2.f, 0.f));
    EXPECT_NE(edit->FindElementTree("Button"), nullptr);
}
