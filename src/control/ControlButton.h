// CControlButton: a line of text written by a font that takes focus; clicked
// or selected, it writes its bound member (normally an action), plays its
// sound and runs its script.
#pragma once

#include "control/Control.h"

class CPlugFont;

class CControlButton : public CControl
{
    MW_DECLARE_CLASS(CControlButton, 0x07007000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberLabel = ClassId,
        MemberFont,
        MemberHeight,
        MemberRatioXY,
        MemberColor,
        MemberActionSound,
        MemberActionScript,
    };

    // "Button", no font, height 0.04, ratio 1, white; focusable, not select
    // focusable.
    CControlButton();
    ~CControlButton() override;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // Ref font; reals height, ratio, red, green, blue, alpha; ref sound; ref
    // script (given this button). The text travels in the root container's
    // saved-text table.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The control's SetSolid, then the text tree is forgotten.
    void SetSolid(CPlugSolid* solid) override;
    // Presses the button (PressOnClick): it acts at its next focus step.
    void OnSelect(CScenePickEvent* event) override;
    void BuildVisual() override;
    // Not on a read-only button: the bound member written with none, the
    // action sound played once, then the action script; the button is held
    // for the whole action.
    void DoAction() override;
    // An action member that is not an array element.
    bool CanBindMember() override;
    void SaveTexts() override;
    void RestoreTexts() override;
    // The glyphs written again (unless a solid replaces them); pickable
    // exactly when IsMouseFocus is set.
    virtual void RebuildText();

    void SetLabelAndFont(const char* text, CPlugFont* font, f32 height, f32 ratioXY);
    void SetLabel(const char* text);
    // Sets the colour and recolours the existing glyphs, without a rebuild.
    void SetColor(f32 r, f32 g, f32 b, f32 a);
    // Every visual of the text tree gets the button's colour as its vertex
    // colours.
    void ApplyColor();
    void SetActionSound(CPlugSound* sound);
    // Counted; a script without a this class gets the button's; the script's
    // this node becomes the button.
    void SetActionScript(CMwCmdBlockMain* script);

    const CFastString& GetLabel() const { return m_Label; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    CPlugTree* GetTextTree() const { return m_TextTree; }
    CPlugSound* GetActionSound() const { return m_ActionSound.Get(); }
    CMwCmdBlockMain* GetActionScript() const { return m_ActionScript.Get(); }

    CMwNodRef<CPlugSound> m_ActionSound;
    f32 m_Height = 0.04f;
    f32 m_RatioXY = 1.0f;
    f32 m_Color[3] = {1.0f, 1.0f, 1.0f};
    f32 m_Alpha = 1.0f;
    CFastString m_Label;
    CMwNodRef<CPlugFont> m_Font;
    CPlugTree* m_TextTree = nullptr; // held by the solid
    CMwNodRef<CMwCmdBlockMain> m_ActionScript;
};
