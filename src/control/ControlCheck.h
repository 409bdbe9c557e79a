// CControlCheck: a check box bound to a boolean member. It shows a square
// whose shader tells the value and whether the box has the focus; a click or
// the Enter event toggles it and writes the member.
#pragma once

#include "control/Control.h"

class CPlugShader;
class CPlugTree;
class CPlugVisualQuads2D;

class CControlCheck : public CControl
{
    MW_DECLARE_CLASS(CControlCheck, 0x07008000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberSize = ClassId,
        MemberCheckSound,
        MemberShaderFalse,
        MemberShaderFalseFocus,
        MemberShaderTrue,
        MemberShaderTrueFocus,
        MemberBool,
    };

    // Size 0.08, false, no sound nor shader; focusable, not select focusable.
    CControlCheck();
    ~CControlCheck() override;

    // The sound and shader references, Bool (written to the bound member when
    // it changes, without a redraw); others to the control.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // 0x07008000: ref sound, real size. 0x07008001: the four shader refs.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The control's SetSolid; the square's tree goes with the old solid.
    void SetSolid(CPlugSolid* solid) override;
    // Presses the box (PressOnClick; the focus comes from hovering).
    void OnSelect(CScenePickEvent* event) override;
    // Nothing with a solid. The square (one quad centred at (-Size/2,
    // Size/2)) in a new root tree, pickable; the four default shaders when
    // ShaderFalse is none, else the shown shader.
    void BuildVisual() override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    // Not on a read-only check: the value toggled, written, shown, and the
    // sound played once.
    void DoAction() override;
    // The bound value read; a different one is taken and shown.
    void RefreshValue() override;
    // Pushes the shader of the value and the focus onto the square's tree.
    void UpdateVisual() override;
    // A boolean member that is not an array element.
    bool CanBindMember() override;
    // The four shaders loaded by name ("CheckFalse.ShaderMaterial.knv" ...)
    // through the search folders of the shader materials; then the shown
    // shader once the tree exists.
    virtual void LoadDefaultShaders();

    u32 GetBool() const { return m_Bool; }
    f32 GetSize() const { return m_Size; }
    void SetSize(f32 size) { m_Size = size; }
    CPlugSound* GetCheckSound() const { return m_CheckSound.Get(); }
    void SetCheckSound(CPlugSound* sound);
    // Shader i: false, false focused, true, true focused.
    CPlugShader* GetShader(u32 i) const { return (this->*s_Shaders[i]).Get(); }
    // Replaces shader i and shows the shader of the state.
    void SetShader(u32 i, CPlugShader* shader);
    CPlugTree* GetSquareTree() const { return m_Tree; }
    CPlugShader* GetPushedShader() const { return m_PushedShader; }

private:
    static CMwNodRef<CPlugShader> CControlCheck::*const s_Shaders[4];

    CMwNodRef<CPlugSound> m_CheckSound;
    CMwNodRef<CPlugVisualQuads2D> m_Quad;
    CPlugTree* m_Tree = nullptr; // held by the solid
    u32 m_Bool = 0;
    f32 m_Size = 0.08f;
    CMwNodRef<CPlugShader> m_ShaderFalse;
    CMwNodRef<CPlugShader> m_ShaderFalseFocus;
    CMwNodRef<CPlugShader> m_ShaderTrue;
    CMwNodRef<CPlugShader> m_ShaderTrueFocus;
    CPlugShader* m_PushedShader = nullptr; // held by the tree's overrides
};
