/*
 * Registers the label and its five members, and routes text, font, size and colour work to shared
 * text-control helpers that take this control. VirtualSet lets a helper claim the text members
 * first and handles only Color itself. ArchiveChunk, BuildVisual, RebuildText and the saved-text
 * calls each forward to one helper, passing false where the helper takes a flag.
 */
#include "control/ControlLabel.h"

#include "control/ControlText.h"

MW_REGISTER_CLASS(CControlLabel, CControl)

struct CControlLabel::SMwMembers
{
    using C = CControlLabel;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_VirtualSet;
    static inline CMwMemberInfo Label =
        MwMemberValue(EMwType_String, MemberLabel, "Label", MW_FIELD(C, m_Label), "Label", ReadSet);
    static inline CMwMemberInfoClass Font =
        MwMemberClass(MemberFont, "Font", MW_FIELD(C, m_Font), "Font", ReadSet, MwToolFlags_Default,
                      &CPlugFont::s_MwClassInfo);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_FIELD(C, m_Height), "Height", ReadSet);
    static inline CMwMemberInfo RatioXY =
        MwMemberValue(EMwType_Real, MemberRatioXY, "RatioXY", MW_FIELD(C, m_RatioXY), "RatioXY", ReadSet);
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, MemberColor, "Color", MW_FIELD(C, m_Color), "Color", ReadSet);
    static inline CMwMemberInfo* const Table[] = {&Label, &Font, &Height, &RatioXY, &Color};
};
MW_REGISTER_MEMBERS(CControlLabel, CControlLabel::SMwMembers::Table)

CControlLabel::CControlLabel() : m_Label("Label")
{
    SetFlag(Flag_CanHaveFocus | Flag_BoundByPath | Flag_IsMouseFocus, false);
}

CControlLabel::~CControlLabel() = default;

u32 CControlLabel::VirtualSet(CMwMemberPath* path, const void* value)
{
    // The shared helper claims the text members it knows; only unclaimed ids reach the colour and
    // base-class paths.
    bool handled = false;
    const u32 result = ControlSetTextMember(*this, ClassId, path, value, handled);
    if (handled)
        return result;
    if (MwCurrentMemberId(path) != MemberColor)
        return CControl::VirtualSet(path, value);
    // The new colour goes through SetColor, which redraws only when it differs; alpha stays as it
    // was.
    f32 color[3];
    if (!ControlTakeColor(m_Color, path, value, color))
        return MwParam_NullOrRange;
    SetColor(color[0], color[1], color[2], m_Alpha);
    return MwParam_Ok;
}

u32 CControlLabel::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CControl::ArchiveChunk(ar, chunkId);
    ControlArchiveTextStyle(ar, *this);
    return 0;
}

void CControlLabel::BuildVisual()
{
    ControlBuildText(*this, false);
}

void CControlLabel::RebuildText()
{
    ControlRewriteText(*this, false);
}

void CControlLabel::SaveTexts()
{
    ControlSaveText(*this);
}

void CControlLabel::RestoreTexts()
{
    ControlRestoreText(*this);
}

void CControlLabel::SetLabelAndFont(const char* text, CPlugFont* font, f32 height, f32 ratioXY)
{
    ControlSetTextAndFont(*this, text, font, height, ratioXY);
}

void CControlLabel::SetLabel(const char* text)
{
    // Rebuilds only when the helper reports that the text was taken.
    if (ControlTakeText(m_Label, text))
        RebuildText();
}

void CControlLabel::SetColor(f32 r, f32 g, f32 b, f32 a)
{
    // Exact float comparison: an identical colour skips the redraw.
    if (m_Color[0] == r && m_Color[1] == g && m_Color[2] == b && m_Alpha == a)
        return;
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Alpha = a;
    RebuildText();
}
