// CControlSlider: a bar with a knob bound to a member of a range type
// (natural, integer or real range). The knob's ratio, from 0 at the +x end of
// the bar to 1 at the -x end, maps linearly onto the member's range; it is
// changed by dragging and by the Left and Right events (a step of 0.1).
#pragma once

#include "control/Control.h"
#include "geometry/GmBox.h"

class CPlugShader;
class CPlugTree;

class CControlSlider : public CControl
{
    MW_DECLARE_CLASS(CControlSlider, 0x0700B000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberRatio = ClassId,
        MemberWidth,
        MemberHeight,
        MemberRatioChange,
        MemberSlideSound,
        MemberShaderBar,
        MemberShaderBarFocus,
        MemberShaderSlider,
        MemberShaderSliderFocus,
        MemberLoadDefaultShaders,
    };

    // The keyboard step, whatever RatioChange holds.
    static constexpr f32 KeyStep = 0.1f;

    // Width 0.4, height 0.08, ratio 0, RatioChange 0.1; focusable and select
    // focusable.
    CControlSlider();
    ~CControlSlider() override;

    // The sound and shader references and LoadDefaultShaders; others to the
    // control.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    // 0x0700B000: ref sound, reals width, height, RatioChange. 0x0700B001:
    // the four shader refs.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The control's SetSolid; the trees go with the old solid.
    void SetSolid(CPlugSolid* solid) override;
    // Not on a read-only slider: the cursor's place along the bar becomes
    // the ratio (left of the bar 1, right of it 0), which is applied.
    void OnDrag(CScenePickEvent* event) override;
    // Once: the bar (the solid's root) and the knob under it (the only
    // pickable tree); the default shaders when ShaderSlider is none.
    void BuildVisual() override;
    // Not on a read-only slider: a Left or Right event moves the ratio by a
    // step and applies it; then the control's step.
    void UpdateFocused() override;
    // The control's, then the bar and the knob show the focus look, or lose
    // it, at once.
    void OnFocusGained() override;
    void OnFocusLost() override;
    // The ratio of the bound value within its range; a different one is
    // taken (clamped) and shown.
    void RefreshValue() override;
    // The knob placed by the ratio; the shaders of the focus pushed.
    void UpdateVisual() override;
    // A member of a range type that is not an array element.
    bool CanBindMember() override;
    // The four shaders loaded by name ("SliderBar.ShaderMaterial.knv" ...)
    // through the search folders of the shaders; no redraw.
    virtual void LoadDefaultShaders();

    // Plays the slide sound, clamps and shows the ratio, and writes the value
    // it stands for to the bound member.
    void ApplyRatio();

    f32 GetRatio() const { return m_Ratio; }
    void SetRatio(f32 ratio) { m_Ratio = ratio; }
    f32 GetWidth() const { return m_Width; }
    f32 GetHeight() const { return m_Height; }
    void SetSize(f32 width, f32 height)
    {
        m_Width = width;
        m_Height = height;
    }
    f32 GetRatioChange() const { return m_RatioChange; }
    CPlugSound* GetSlideSound() const { return m_SlideSound.Get(); }
    void SetSlideSound(CPlugSound* sound);
    // Shader i: bar, bar focused, knob, knob focused.
    CPlugShader* GetShader(u32 i) const { return (this->*s_Shaders[i]).Get(); }
    void SetShader(u32 i, CPlugShader* shader);
    CPlugTree* GetBarTree() const { return m_BarTree; }
    CPlugTree* GetKnobTree() const { return m_KnobTree; }
    // The bar's box as built (the knob not included).
    const GmBox& GetBarBox() const { return m_BarBox; }

private:
    static CMwNodRef<CPlugShader> CControlSlider::*const s_Shaders[4];

    CMwNodRef<CPlugSound> m_SlideSound;
    f32 m_Width = 0.4f;
    f32 m_Height = 0.08f;
    f32 m_Ratio = 0.f;
    f32 m_RatioChange = 0.1f;
    CPlugTree* m_KnobTree = nullptr; // held by the solid
    CPlugTree* m_BarTree = nullptr;  // the solid's root
    GmBox m_BarBox{};
    CMwNodRef<CPlugShader> m_ShaderBar;
    CMwNodRef<CPlugShader> m_ShaderBarFocus;
    CPlugShader* m_PushedBar = nullptr; // held by the tree's overrides
    CMwNodRef<CPlugShader> m_ShaderSlider;
    CMwNodRef<CPlugShader> m_ShaderSliderFocus;
    CPlugShader* m_PushedKnob = nullptr;
};
