// CControlEntry: a one-line text field bound to a natural, integer, real or
// string member. It shows the value as text written by a font, lets the
// player edit it while it has the focus (with a blinking "_" caret), refuses
// the characters the value's kind does not allow, and writes the text back,
// converted, on Return or, with ValidateOnLostFocus, when the focus goes.
// A password entry shows one '*' a character; its text is never logged.
#pragma once

#include "control/Control.h"
#include "control/ControlEditString.h"

class CPlugFont;
class CPlugTree;

class CControlEntry : public CControl
{
    MW_DECLARE_CLASS(CControlEntry, 0x07009000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberFont = ClassId,
        MemberHeight,
        MemberRatioXY,
        MemberColor,
        MemberString,
        MemberEntrySound,
        MemberValidateOnLostFocus,
        MemberIsPassword,
        MemberMaxLength,
    };

    // The kind of the shown value, set by the last refresh.
    enum EKind : s32
    {
        Kind_None = -1,
        Kind_Natural = 0,
        Kind_Integer = 1,
        Kind_Real = 2,
        Kind_String = 3,
    };

    // The caret blinks every this many milliseconds of the game clock.
    static constexpr u32 BlinkMs = 500;
    // A focusable entry shows at least this many characters.
    static constexpr u32 ShownWidth = 8;

    // No font, height 0.04, ratio 1, white; validates on lost focus; focusable
    // and select focusable.
    CControlEntry();
    ~CControlEntry() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // 0x07009000: ref font, reals height, ratio, r, g, b, a, ref sound; then
    // each later chunk adds ValidateOnLostFocus, IsPassword, MaxLength.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Nothing with a solid. The system font when none is set; a new text
    // tree under the solid's root (the former one and its caret dropped).
    void BuildVisual() override;
    // The control's gain; the cursor at the end, the caret shown.
    void OnFocusGained() override;
    // Edits from the frame's keys (a refused edit is undone); Return ends the
    // editing; otherwise the caret blinks and follows the cursor.
    void UpdateFocused() override;
    // Commits when ValidateOnLostFocus is set, then the control's loss without
    // re-arming the refresh nor stopping the effect; the caret hidden.
    void OnFocusLost() override;
    // The bound value shown as text (see the kinds).
    void RefreshValue() override;
    // The shown text written again (masked, padded); the caret made or dropped.
    void UpdateVisual() override;
    // A natural, integer, real or string member (or a range of them) that is
    // not an array element.
    bool CanBindMember() override;

    // The font (the system font when none) and the size pair; no redraw.
    void SetFontAndSize(CPlugFont* font, f32 height, f32 ratioXY);
    // The text written to the bound member, converted to its type.
    void Commit();
    // Whether every byte of the text suits the kind (bytes tested as signed:
    // those above 0x7F fail the numeric kinds).
    static bool IsTextAllowed(const CFastString& text, s32 kind);

    CControlEditString& GetEdit() { return m_Edit; }
    const CFastString& GetText() const { return m_Edit.GetText(); }
    void SetText(const char* text) { m_Edit.SetText(text); }
    s32 GetKind() const { return m_Kind; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    f32 GetHeight() const { return m_Height; }
    f32 GetRatioXY() const { return m_RatioXY; }
    CPlugSound* GetEntrySound() const { return m_EntrySound.Get(); }
    bool GetValidateOnLostFocus() const { return m_ValidateOnLostFocus != 0; }
    void SetValidateOnLostFocus(bool on) { m_ValidateOnLostFocus = on ? 1u : 0u; }
    bool GetIsPassword() const { return m_IsPassword != 0; }
    void SetIsPassword(bool on) { m_IsPassword = on ? 1u : 0u; }
    CPlugTree* GetTextTree() const { return m_TextTree; }
    CPlugTree* GetCaretTree() const { return m_CaretTree; }
    // The text as shown: masked for a password, padded to ShownWidth when
    // the entry can have the focus.
    CFastString GetShownText() const;

    CMwNodRef<CPlugSound> m_EntrySound;
    CMwNodRef<CPlugFont> m_Font;
    f32 m_Height = 0.04f;
    f32 m_RatioXY = 1.0f;
    f32 m_Color[3] = {1.0f, 1.0f, 1.0f};
    f32 m_Alpha = 1.0f;

private:
    // The font fills the tree with the text, one child tree a character.
    void FillText(CPlugTree& tree, const CFastString& text);
    // Drops a tree of the solid's root (nothing when none).
    void DropTree(CPlugTree*& tree);
    // Places the caret at the cursor: after the last character when the
    // cursor is at the end, centred on the character at the cursor otherwise,
    // at the origin for an empty text.
    void PlaceCaret();
    void ArchiveStyle(CClassicArchive& ar);

    CControlEditString m_Edit;
    s32 m_Kind = Kind_None;
    CPlugTree* m_TextTree = nullptr;  // held by the solid
    CPlugTree* m_CaretTree = nullptr; // held by the solid
    u32 m_BlinkTime = 0;
    u32 m_ValidateOnLostFocus = 1;
    u32 m_IsPassword = 0;
    CFastString m_LastCommitted;
};
