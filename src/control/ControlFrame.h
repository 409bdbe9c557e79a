// CControlFrame: a window with a title bar. Each build grows the window
// (never shrinks it) to hold the children laid out by its layer under the
// title, then draws the title bar in TitleColor, the body in the window's
// Color and the title in TextColor. A title changed after the build is drawn
// white. The frame's Height member is the title's text height; the overall
// height is the window's Height.
//
// The class record names CControlContainer as the parent; the kind test,
// the member list and the chunk list include the window's.
//
// Chunk ClassId (read and written): Title (string), Font (reference),
// Height, RatioXY, TitleColor r, g, b, a, TextColor r, g, b, a (reals).
#pragma once

#include "control/ControlWindow.h"

class CPlugFont;
class CPlugVisualTextQuaded;

class CControlFrame : public CControlWindow
{
    MW_DECLARE_CLASS(CControlFrame, 0x0700D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControlWindow, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberTitle = ClassId,
        MemberFont,
        MemberHeight,
        MemberRatioXY,
        MemberTitleColor,
        MemberTextColor,
    };

    // "Untitled Frame", no font, text (0.05, 1), blue bar, white text.
    CControlFrame();
    ~CControlFrame() override;

    // The container's members, the window's, then the frame's.
    u32 GetMemberId(u32 index) const override;
    u32 GetMemberCount() const override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The container's build (not the window's rectangle); then, without a
    // solid of its own and with a font, the grown window, bar, body and
    // title (a log line without a font).
    void BuildVisual() override;

    // The title; once built, drawn again in white.
    void SetTitle(const char* title);
    // The font reference replaced; nothing is built again.
    void SetFont(CPlugFont* font);

    const CFastString& GetTitle() const { return m_Title; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    f32 GetTextHeight() const { return m_TextHeight; }
    f32 GetRatioXY() const { return m_RatioXY; }
    CPlugTree* GetTitleTree() const { return m_TitleTree; }

private:
    CFastString m_Title;
    CMwNodRef<CPlugFont> m_Font;
    f32 m_TextHeight = 0.05f;
    f32 m_RatioXY = 1.0f;
    f32 m_TitleColor[3] = {0.f, 0.f, 1.f};
    f32 m_TitleAlpha = 1.f;
    f32 m_TextColor[3] = {1.f, 1.f, 1.f};
    f32 m_TextAlpha = 1.f;
    CPlugTree* m_TitleTree = nullptr; // held by the solid
};
