/*
 * Implements a text element that wraps text into lines and builds its glyphs with a font. It has
 * three build modes: over a placeholder tree found in the parent element (SetupOnParentTree), from
 * a solid through the base build, or as a standalone tree of its own. LayOut does the main work.
 * It stores the text, wraps it into lines of m_CharsPerLine characters capped by m_MaxLines, and
 * builds the glyphs through BuildText. It can also shrink a single line to the placeholder's width
 * and centre it on the placeholder. Text, font, height, ratio, control height and colour are
 * members whose setters lay the text out again, and one chunk archives these settings.
 */
#include "regatta/OrqUIEdit.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwParamStruct.h"
#include "light/GxLightAccess.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"
#include "regatta/OrqTextFit.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cstring>
#include <string>

MW_REGISTER_CLASS(COrqUIEdit, COrqUIBase)

struct COrqUIEdit::SMwMembers
{
    using C = COrqUIEdit;
    // GetSet members go through both VirtualGet and VirtualSet. ReadSet members are read from
    // their field and written through VirtualSet.
    static constexpr u32 GetSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo Text =
        MwMemberValue(EMwType_String, MemberText, "Text", MW_FIELD(C, m_Text), "Text", ReadSet);
    static inline CMwMemberInfoClass Font = MwMemberClass(MemberFont, "Font", MW_NO_FIELD, "Font", GetSet,
                                                          MwToolFlags_Default, &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_NO_FIELD, "Height", GetSet);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, MemberRatioXY, "RatioXY", MW_NO_FIELD, "RatioXY", GetSet);
    static inline CMwMemberInfo ControlHeight =
        MwMemberValue(EMwType_Real, MemberControlHeight, "ControlHeight", MW_FIELD(C, m_ControlHeight),
                      "ControlHeight", ReadSet);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD(C, m_ColorRGB), "Color", ReadSet);
    static inline CMwMemberInfo* const Table[] = {&Text, &Font, &Height, &RatioXY, &ControlHeight, &Color};
};
MW_REGISTER_MEMBERS(COrqUIEdit, COrqUIEdit::SMwMembers::Table)

namespace
{
constexpr f32 White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

COrqUIEdit::COrqUIEdit() : m_Text("Edit")
{
    // Keeps the base's default character height and sets the ratio to 1.1.
    SetCharSize(GetCharHeight(), 1.1f);
}

COrqUIEdit::~COrqUIEdit() = default;

// ---------------------------------------------------------------------------
// Set-up

void COrqUIEdit::SetupOnParentTree(u32 maxLines, u32 charsPerLine, const char* placeholderName,
                                   COrqUIBase* parent, bool hidePlaceholder, u32 styleFlags)
{
    m_MaxLines = maxLines;
    m_CharsPerLine = charsPerLine;
    m_PlaceholderName = placeholderName ? placeholderName : "";
    SetParentElement(parent);
    m_HidePlaceholder = hidePlaceholder;
    SetStyleFlags(styleFlags);
    m_PlaceholderMode = true;
}

void COrqUIEdit::HeightFromControlHeight(f32 controlHeight)
{
    // The control height is split evenly over the lines: 0.1 over 4 lines gives a character height
    // of 0.025. With no lines set, the size stays.
    if (m_MaxLines != 0)
        SetCharSize(controlHeight / static_cast<f32>(m_MaxLines), GetCharRatio());
}

void COrqUIEdit::FitToReference(CPlugTree* tree)
{
    if (!tree)
        return;
    // The reference tree's full height (twice its half size in y) divided by m_HeightScale becomes
    // the control height. With a half height of 0.05 and a scale of 2, that gives 0.05.
    m_ControlHeight = 2.0f * tree->GetBBox().m_HalfSize.y / m_HeightScale;
    HeightFromControlHeight(m_ControlHeight);
}

void COrqUIEdit::SetControlHeight(f32 h)
{
    // Unlike the ControlHeight member setter, this neither stores m_ControlHeight nor lays the
    // text out again.
    HeightFromControlHeight(h);
}

void COrqUIEdit::ApplyColour(f32 r, f32 g, f32 b)
{
    // The RGB goes to m_ColorRGB and to the shader. It is also stored in the base colour with the
    // base's alpha kept, which the tree builder in BuildText reads. m_ColourApplied makes later
    // visual builds apply it again.
    m_ColorRGB[0] = r;
    m_ColorRGB[1] = g;
    m_ColorRGB[2] = b;
    m_ColourApplied = true;
    ApplyShaderColour();
    const f32 colour[4] = {r, g, b, GetColour()[3]};
    SetColourFields(colour);
}

void COrqUIEdit::ApplyShaderColour()
{
    CPlugTree* tree = GetElementTree();
    CPlugShader* shader = tree ? tree->GetShader() : nullptr;
    // Without a tree, or with a shader that is not generic, the colour reaches no shader.
    if (!shader || !shader->IsKindOf(CPlugShaderGeneric::ClassId))
        return;
    auto* generic = static_cast<CPlugShaderGeneric*>(shader);
    generic->SetUseAmbientDiffuse(false, false);
    generic->SetEmissive(true, m_ColorRGB, false);
}

// ---------------------------------------------------------------------------
// Build

void COrqUIEdit::BuildVisual()
{
    // Placeholder mode builds a new pickable tree for the text. The tree is placed at the
    // placeholder's location or at the maximum corner of its box, lowered by one character height,
    // and hung on the parent's tree.
    if (m_PlaceholderMode)
    {
        COrqUIBase* parent = GetParentElement();
        m_Placeholder = parent ? parent->FindElementTree(m_PlaceholderName.GetText()) : nullptr;
        // A missing placeholder, or a missing parent, builds nothing and leaves the element
        // without a tree.
        if (!m_Placeholder)
            return;
        auto* tree = new CPlugTree;
        tree->SetFlag(CPlugTree::Flag_IsPickable, true);
        SetElementTree(tree);
        if (!GetFont())
            SetFont(parent->GetFont());
        // With Style_FitHeight, the character height comes from the placeholder's box before any
        // glyph is built.
        if (GetStyleFlags() & Style_FitHeight)
            FitToReference(m_Placeholder);
        if (CPlugFont* font = GetFont())
        {
            const GmVec2 size{GetCharHeight(), GetCharRatio()};
            // One space, of length 1, is filled in white, either as per-character trees or as one
            // visual, depending on m_TreeBuilder.
            if (m_TreeBuilder)
                font->FillTextTree(tree, 1, " ", size, White, false);
            else
                font->FillTextVisual(tree, 1, " ", size, White, false);
        }
        GmVec3 start;
        if (GetStyleFlags() & Style_AtLocation)
        {
            // The placeholder's location is also kept in m_StartPosition.
            start = m_Placeholder->GetLocation().m_Trans;
            m_StartPosition = start;
        }
        else
        {
            const GmBox& box = m_Placeholder->GetBBox();
            start = box.m_Center + box.m_HalfSize;
        }
        start.y -= GetCharHeight();
        SetPosition(start);
        tree->UpdateBBox(true);
        if (CPlugTree* parentTree = parent->GetElementTree())
        {
            parentTree->AddChild(tree);
            parentTree->UpdateBBox(false);
        }
        else
        {
            // A parent without a tree cannot hold the text: the text's own
            // mobil keeps it.
            SetTree(tree);
        }
        if (m_HidePlaceholder)
            m_Placeholder->SetFlag(CPlugTree::Flag_IsVisible, false);
        return;
    }
    // Solid mode builds through the base from the solid name. Init overwrites the style flags with
    // Style_Plain, and the result is then moved to m_StartPosition.
    if (!m_Standalone)
    {
        const CFastString solidName = GetSolidName();
        Init(solidName.GetText(), GetParentElement(), Style_Plain);
        COrqUIBase::BuildVisual();
        SetPosition(m_StartPosition);
        return;
    }
    // Standalone mode keeps an existing tree, so a second build does nothing.
    if (GetElementTree())
        return;
    auto* tree = new CPlugTree;
    SetElementTree(tree);
    if (!GetFont())
        SetFontByName(DefaultFontName);
    // With Style_FitHeight, m_ControlHeight (archived or set as a member) gives the character
    // height here.
    if (GetStyleFlags() & Style_FitHeight)
        SetControlHeight(m_ControlHeight);
    if (CPlugFont* font = GetFont())
        font->FillTextVisual(tree, 0, "", GmVec2{GetCharHeight(), GetCharRatio()}, White, false);
    SetTree(tree);
    // Forced, so the glyphs are built even though the text already equals m_Text. The colour and
    // the box are then applied to the built glyphs.
    LayOut(m_Text.GetText(), false, true);
    ApplyColour(m_ColorRGB[0], m_ColorRGB[1], m_ColorRGB[2]);
    RefreshBBox();
    SetShown(true);
}

// ---------------------------------------------------------------------------
// Layout

s32 COrqUIEdit::SetText(const char* text, bool recompute)
{
    // Not forced: an unchanged text returns the displayed length without rebuilding anything.
    return LayOut(text, recompute, false);
}

void COrqUIEdit::BuildText(const CFastString& text)
{
    CPlugTree* tree = GetElementTree();
    CPlugFont* font = GetFont();
    // The counter grows on every call, even when there is no tree or font to build into.
    ++m_BuildCount;
    if (!tree || !font)
        return;
    const GmVec2 size{GetCharHeight(), GetCharRatio()};
    const f32* colour = GetColour();
    // The tree builder deletes the previous children and builds per-character trees in the base
    // colour. The visual builder fills in white and relies on the shader's emissive colour.
    if (m_TreeBuilder)
    {
        tree->DeleteAllChilds();
        const f32 rgba[4] = {colour[0], colour[1], colour[2], colour[3]};
        font->FillTextTree(tree, text.GetLength(), text.GetText(), size, rgba, false);
    }
    else
    {
        font->FillTextVisual(tree, text.GetLength(), text.GetText(), size, White, false);
        // An empty text leaves the tree without a shader: the one made for
        // the next text takes the colour applied meanwhile.
        if (m_ColourApplied)
            ApplyShaderColour();
    }
}

f32 COrqUIEdit::MeasureText() const
{
    CPlugTree* tree = GetElementTree();
    // Without a tree, or with empty displayed text, the width is 0. Otherwise the box is refreshed
    // recursively and its full x size is returned.
    if (!tree || m_DisplayedText.GetLength() == 0)
        return 0.0f;
    tree->UpdateBBox(true);
    return 2.0f * tree->GetBBox().m_HalfSize.x;
}

u32 COrqUIEdit::CountFitting(const char* text) const
{
    // Without a placeholder every character fits. With one, the font counts what fits in the
    // placeholder's full width.
    if (!m_Placeholder)
        return text ? static_cast<u32>(std::strlen(text)) : 0u;
    return OrqCountFittingChars(GetFont(), text, GmVec2{GetCharHeight(), GetCharRatio()},
                                2.0f * m_Placeholder->GetBBox().m_HalfSize.x);
}

s32 COrqUIEdit::LayOut(const char* text, bool recompute, bool force)
{
    // Returns the displayed length. It returns -1 when there is no element tree, in which case
    // m_Text and m_DisplayedText have still been updated.
    const char* given = text ? text : "";
    if (!force && std::strcmp(m_Text.GetText(), given) == 0)
        return static_cast<s32>(m_DisplayedText.GetLength());
    // The assignment is skipped when the caller passes m_Text's own buffer, as the member setters
    // do.
    if (given != m_Text.GetText())
        m_Text = given;
    m_DisplayedText = m_Text;

    // With no lines yet (none set, or none in a file) the line length stays.
    if (recompute && m_MaxLines != 0)
        m_CharsPerLine = m_Text.GetLength() / m_MaxLines;

    CPlugTree* tree = GetElementTree();
    if (!tree)
        return -1;

    // Counts in 64 bits: a line length of 0xFFFFFFFF plus one stays nonzero.
    const std::string source(m_Text.GetText(), m_Text.GetLength());
    const u64 length = source.size();
    const u64 perLine = m_CharsPerLine;
    std::string laid;
    if (!m_Wrap)
        laid = source;
    else
    {
        // Counts the lines needed, allowing one separator per line: 25 characters at 10 per line
        // give 25 / 11 + 1 = 3 lines. More than m_MaxLines caps the count and logs the text.
        u64 lines = length / (perLine + 1) + 1;
        if (lines > m_MaxLines)
        {
            lines = m_MaxLines;
            LogLine.Clear();
            LogLine.AppendFormat("Texte tronqu\xE9: %s\r\n", m_Text.GetText());
            LogFlush();
        }
        u64 p = 0;
        for (u64 i = 0; i < lines; ++i)
        {
            // Each line takes up to perLine characters from p, and fewer at the end of the text.
            const u64 end = std::min(p + perLine, length);
            std::string line = source.substr(static_cast<size_t>(p), static_cast<size_t>(end - p));
            u64 next = end;
            bool last = i + 1 == lines;
            // While the count is at most m_MaxLines and text remains past the last counted line,
            // that line is not final and one more is added. The count can therefore reach
            // m_MaxLines + 1.
            if (last && end < length && lines <= m_MaxLines)
            {
                ++lines; // one line more than the block for the rest
                last = false;
            }
            // With Style_WordBreak, each line but the last ends at its last space, which is
            // dropped, and the next line starts after it. For "hello world foo" at 10 per line,
            // "hello worl" becomes "hello" and the next line starts at "world foo". A line without
            // a space is cut at perLine characters.
            if ((GetStyleFlags() & Style_WordBreak) && !last)
            {
                const size_t space = line.rfind(' ');
                if (space != std::string::npos)
                {
                    line.resize(space);
                    next = p + space + 1;
                }
            }
            p = next;
            laid += line;
            // Lines are joined with CR LF, with none after the last line.
            if (!last)
                laid += "\r\n";
        }
    }

    m_DisplayedText = laid.c_str();
    BuildText(m_DisplayedText);

    // Shrink: a single line wider than the placeholder loses its last character and is rebuilt,
    // repeatedly, until it fits or is empty. Each step rebuilds the whole text.
    if (!laid.empty() && (GetStyleFlags() & Style_Shrink) && m_MaxLines == 1 && m_Placeholder)
    {
        const f32 available = 2.0f * m_Placeholder->GetBBox().m_HalfSize.x;
        while (!laid.empty() && available < MeasureText())
        {
            laid.pop_back();
            m_DisplayedText = laid.c_str();
            BuildText(m_DisplayedText);
        }
    }

    // Centring moves the text tree so that its box centre lands on the placeholder's box centre,
    // offset from the placeholder's location. A visual's box is used where there is one.
    if ((GetStyleFlags() & (Style_CentreX | Style_CentreY)) && m_Placeholder)
    {
        GmBox placeholderBox{};
        if (CPlugVisual* visual = m_Placeholder->GetVisual())
            placeholderBox = visual->GetBBox();
        else
            placeholderBox = m_Placeholder->GetBBox();
        tree->UpdateBBox(true);
        GmBox textBox{};
        if (CPlugVisual* visual = tree->GetVisual())
            textBox = visual->GetBBox();
        else
        {
            // Per-character trees: their box in the text tree's own frame.
            textBox = tree->GetBBox();
            if (tree->UsesLocation())
                textBox.m_Center = textBox.m_Center - tree->GetLocation().m_Trans;
        }
        // Only the chosen axes change; the other axis keeps the translation the build gave.
        GmVec3 translation = tree->GetLocation().m_Trans;
        const GmVec3& anchor = m_Placeholder->GetLocation().m_Trans;
        if (GetStyleFlags() & Style_CentreX)
            translation.x = anchor.x + (placeholderBox.m_Center.x - textBox.m_Center.x);
        if (GetStyleFlags() & Style_CentreY)
            translation.y = anchor.y + (placeholderBox.m_Center.y - textBox.m_Center.y);
        tree->SetUseLocation(true);
        tree->SetLocationTranslation(translation);
        tree->UpdateBBox(false);
    }

    RefreshBBox();
    // m_DisplayedText ends as the laid text, shrunk if it was, and its length is returned.
    m_DisplayedText = laid.c_str();
    return static_cast<s32>(m_DisplayedText.GetLength());
}

// ---------------------------------------------------------------------------
// Members

u32 COrqUIEdit::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Font, height and ratio are answered from the element's current state. Other ids go to the
    // base.
    switch (MwCurrentMemberId(path))
    {
    case MemberFont:
        return MwAnswerNod(path, out, GetFont());
    case MemberHeight:
        return MwAnswerValue<f32>(path, out, GetCharHeight());
    case MemberRatioXY:
        return MwAnswerValue<f32>(path, out, GetCharRatio());
    default:
        return COrqUIBase::VirtualGet(path, out);
    }
}

u32 COrqUIEdit::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberText:
    {
        // A null value is refused before the path is popped.
        if (!value)
            return MwParam_NullOrRange;
        path->Pop(nullptr);
        const CFastString text = *static_cast<const CFastString*>(value);
        // Setting the text recomputes the line length from it and forces the layout even when the
        // text is unchanged.
        LayOut(text.GetText(), true, true);
        return MwParam_Ok;
    }
    case MemberFont:
    {
        path->Pop(nullptr);
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (nod && !nod->IsKindOf(CPlugFont::ClassId))
            return MwParam_NullOrRange;
        SetFont(static_cast<CPlugFont*>(nod));
        return MwParam_Ok;
    }
    case MemberHeight:
    {
        f32 height = 0.0f;
        if (!MwTakeValue(path, value, height))
            return MwParam_NullOrRange;
        SetCharSize(height, GetCharRatio());
        // The control height becomes height × lines, which is 0 with no lines set.
        m_ControlHeight = height * static_cast<f32>(m_MaxLines);
        LayOut(m_Text.GetText(), false, true);
        return MwParam_Ok;
    }
    case MemberRatioXY:
    {
        f32 ratio = 0.0f;
        if (!MwTakeValue(path, value, ratio))
            return MwParam_NullOrRange;
        SetCharSize(GetCharHeight(), ratio);
        LayOut(m_Text.GetText(), false, true);
        return MwParam_Ok;
    }
    case MemberControlHeight:
    {
        f32 height = 0.0f;
        if (!MwTakeValue(path, value, height))
            return MwParam_NullOrRange;
        m_ControlHeight = height;
        HeightFromControlHeight(height);
        LayOut(m_Text.GetText(), false, true);
        return MwParam_Ok;
    }
    case MemberColor:
    {
        path->Pop(nullptr);
        // The current RGB is the starting value that StructSet writes into. On failure the colour
        // is not applied.
        f32 colour[3] = {m_ColorRGB[0], m_ColorRGB[1], m_ColorRGB[2]};
        if (CMwParamStruct::StructSet(colour, 3, path, value) != MwParam_Ok)
            return MwParam_NullOrRange;
        ApplyColour(colour[0], colour[1], colour[2]);
        return MwParam_Ok;
    }
    default:
        return COrqUIBase::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------------------
// Chunk

u32 COrqUIEdit::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunk ids go to the base. This chunk reads or writes the same fields in one order:
    // font, height, ratio, style, characters per line, max lines, the two mode flags, control
    // height, text, then RGBA. Reading and writing must keep that order.
    if (chunkId != ClassId)
        return COrqUIBase::ArchiveChunk(ar, chunkId);
    CMwNod* font = GetFont();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, font, CPlugFont::ClassId);
    // On read, the loaded font replaces the current one.
    if (!ar.IsWriting())
        SetFont(static_cast<CPlugFont*>(font));
    f32 height = GetCharHeight();
    f32 ratio = GetCharRatio();
    ar.ArchiveReal(&height);
    ar.ArchiveReal(&ratio);
    // The size is set back in both directions; when writing, the values are unchanged.
    SetCharSize(height, ratio);
    u32 style = GetStyleFlags();
    ar.ArchiveNat32(&style);
    SetStyleFlags(style);
    ar.ArchiveNat32(&m_CharsPerLine);
    ar.ArchiveNat32(&m_MaxLines);
    u32 placeholder = m_PlaceholderMode ? 1u : 0u;
    u32 standalone = m_Standalone ? 1u : 0u;
    ar.ArchiveBool(&placeholder);
    ar.ArchiveBool(&standalone);
    m_PlaceholderMode = placeholder != 0;
    m_Standalone = standalone != 0;
    ar.ArchiveReal(&m_ControlHeight);
    ar.ArchiveString(&m_Text);
    f32 colour[4] = {GetColour()[0], GetColour()[1], GetColour()[2], GetColour()[3]};
    ar.ArchiveReal(colour, 4);
    // On read, the colour is stored without touching a shader, and its RGB part also fills
    // m_ColorRGB. m_ColourApplied stays as it was.
    if (!ar.IsWriting())
    {
        SetColourFields(colour);
        for (u32 i = 0; i < 3; ++i)
            m_ColorRGB[i] = colour[i];
    }
    return 0;
}
