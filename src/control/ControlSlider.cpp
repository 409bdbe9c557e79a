/*
 * A horizontal slider bound to a natural, integer or real range member. A bar quad and a knob quad
 * are built once, and the knob's x comes from m_Ratio. Four shaders (bar and knob, each with a
 * focused variant) are pushed as tree overrides according to focus. Drags and the left and right
 * keys change m_Ratio, and ApplyRatio then clamps it, plays the slide sound, redraws and maps it
 * onto the member's range. RefreshValue goes the other way, from the member's value to the ratio.
 * Members and chunks expose the sizes, sound, shaders and an action that loads the default
 * shaders.
 */
#include "control/ControlSlider.h"

#include "audio/PlugSound.h"
#include "control/ControlArchive.h"
#include "control/ControlKeys.h"
#include "control/ControlMemberWrite.h"
#include "control/ControlShader.h"
#include "foundation/base/ClassicArchive.h"
#include "hms/HmsItem.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/ScenePickEvent.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CControlSlider, CControl)

struct CControlSlider::SMwMembers
{
    using C = CControlSlider;
    // ReadSet allows plain writes besides VirtualSet; Ratio is write-only.
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfo Ratio =
        MwMemberValue(EMwType_Real, MemberRatio, "Ratio", MW_FIELD(C, m_Ratio), "Ratio", MwAccess_Write);
    static inline CMwMemberInfo Width =
        MwMemberValue(EMwType_Real, MemberWidth, "Width", MW_FIELD(C, m_Width), "Width", ReadWrite);
    static inline CMwMemberInfo Height =
        MwMemberValue(EMwType_Real, MemberHeight, "Height", MW_FIELD(C, m_Height), "Height", ReadWrite);
    static inline CMwMemberInfo RatioChange =
        MwMemberValue(EMwType_Real, MemberRatioChange, "RatioChange", MW_FIELD(C, m_RatioChange),
                      "Ratio Change", ReadWrite);
    static inline CMwMemberInfoClass SlideSound =
        MwMemberClass(MemberSlideSound, "SlideSound", MW_FIELD(C, m_SlideSound), "SlideSound", ReadSet,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderBar =
        MwMemberClass(MemberShaderBar, "ShaderBar", MW_FIELD(C, m_ShaderBar), "Shader Bar", ReadSet,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderBarFocus =
        MwMemberClass(MemberShaderBarFocus, "ShaderBarFocus", MW_FIELD(C, m_ShaderBarFocus),
                      "Shader Bar Focus", ReadSet, MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderSlider =
        MwMemberClass(MemberShaderSlider, "ShaderSlider", MW_FIELD(C, m_ShaderSlider), "Shader Slider",
                      ReadSet, MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoClass ShaderSliderFocus =
        MwMemberClass(MemberShaderSliderFocus, "ShaderSliderFocus", MW_FIELD(C, m_ShaderSliderFocus),
                      "Shader Slider Focus", ReadSet, MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfoAction LoadDefaultShaders =
        MwMemberAction(MemberLoadDefaultShaders, "LoadDefaultShaders", MW_VIRTUAL_HANDLER_ACTION,
                       "Load Default Shaders", MwAccess_Write | MwAccess_VirtualSet);
    static inline CMwMemberInfo* const Table[] = {
        &Ratio,     &Width,          &Height,       &RatioChange,       &SlideSound,
        &ShaderBar, &ShaderBarFocus, &ShaderSlider, &ShaderSliderFocus, &LoadDefaultShaders};
};
MW_REGISTER_MEMBERS(CControlSlider, CControlSlider::SMwMembers::Table)

CMwNodRef<CPlugShader> CControlSlider::*const CControlSlider::s_Shaders[4] = {
    &CControlSlider::m_ShaderBar, &CControlSlider::m_ShaderBarFocus, &CControlSlider::m_ShaderSlider,
    &CControlSlider::m_ShaderSliderFocus};

CControlSlider::CControlSlider()
{
    SetFlag(Flag_CanHaveFocus, true);
    SetFlag(Flag_IsSelectFocusable, true);
}

CControlSlider::~CControlSlider() = default;

u32 CControlSlider::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    bool replaced = false;
    // A new sound needs no redraw.
    if (id == MemberSlideSound)
        return ControlSetNodMember(path, value, m_SlideSound, CPlugSound::ClassId, replaced);
    // The offset from MemberShaderBar picks the s_Shaders entry, so the ids from MemberShaderBar
    // to MemberShaderSliderFocus must follow the order of s_Shaders.
    if (id >= MemberShaderBar && id <= MemberShaderSliderFocus)
    {
        const u32 result = ControlSetNodMember(path, value, this->*s_Shaders[id - MemberShaderBar],
                                               CPlugShader::ClassId, replaced);
        // Only a replaced reference redraws; a write passed on into a shader does not.
        if (replaced)
            UpdateVisual();
        return result;
    }
    if (id == MemberLoadDefaultShaders)
    {
        // The action consumes its path step, and its value is unused.
        path->Pop(nullptr);
        LoadDefaultShaders();
        // The loaded shaders differ from the pushed ones, so UpdateVisual swaps the overrides.
        UpdateVisual();
        return MwParam_Ok;
    }
    return CControl::VirtualSet(path, value);
}

u32 CControlSlider::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == ClassId)
    {
        // The order is fixed for reading and writing: sound, width, height, ratio change.
        ControlArchiveRef(ar, m_SlideSound, CPlugSound::ClassId);
        ar.ArchiveReal(&m_Width);
        ar.ArchiveReal(&m_Height);
        ar.ArchiveReal(&m_RatioChange);
        return 0;
    }
    if (chunkId == ClassId + 1)
    {
        // The four shader references follow s_Shaders order.
        for (CMwNodRef<CPlugShader> CControlSlider::*shader : s_Shaders)
            ControlArchiveRef(ar, this->*shader, CPlugShader::ClassId);
        return 0;
    }
    return CControl::ArchiveChunk(ar, chunkId);
}

void CControlSlider::SetSolid(CPlugSolid* solid)
{
    CControl::SetSolid(solid);
    // The cached trees belong to the former solid. Clearing them lets BuildVisual build again, and
    // keeps ControlPushShader from touching overrides on trees no longer used.
    m_BarTree = nullptr;
    m_KnobTree = nullptr;
    m_PushedBar = nullptr;
    m_PushedKnob = nullptr;
}

namespace
{
// A one-quad white visual centred at (cx, cy).
CPlugVisualQuads2D* NewQuad(f32 cx, f32 cy, f32 width, f32 height)
{
    // The caller takes the returned quad.
    static constexpr CPlugVisualQuads2D::Color White = {1.f, 1.f, 1.f, 1.f};
    auto* quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    quad->SetQuadCentered(cx, cy, width, height, White, 0);
    return quad;
}
} // namespace

void CControlSlider::BuildVisual()
{
    // Built only once per solid; SetSolid clears m_KnobTree to allow a rebuild.
    if (m_KnobTree)
        return;
    // Example: Width 1 and Height 0.1 give a 1 by 0.06 bar centred at y 0.05.
    CMwNodRef<CPlugVisualQuads2D> bar = NewQuad(0.f, m_Height / 2, m_Width, 0.6f * m_Height);
    auto* barTree = new CPlugTree;
    barTree->SetVisual(bar.Get(), nullptr, false);
    SetTree(barTree);
    m_BarTree = barTree;
    m_BarTree->UpdateBBox(true);
    // The bar's box is kept for placing the knob and for mapping drags.
    m_BarBox = m_BarTree->GetBBox();

    // The knob is half the height wide and the full height tall.
    CMwNodRef<CPlugVisualQuads2D> knob = NewQuad(0.f, m_Height / 2, m_Height / 2, m_Height);
    m_KnobTree = AddVisualTree(knob.Get());
    GmIso4 location = GmIso4Identity;
    location.SetTranslation(0.f, m_Height / 2, 0.f);
    m_KnobTree->SetLocation(location);
    m_KnobTree->SetUseLocation(true);
    // Only the knob is picked.
    if (CHmsItem* item = GetItem())
        item->SetPickableDepth(1);
    // Only a missing knob shader triggers the default load, which replaces all four.
    if (!m_ShaderSlider)
        LoadDefaultShaders();
    UpdateVisual();
}

void CControlSlider::LoadDefaultShaders()
{
    static constexpr const char* Names[] = {"SliderBar.ShaderMaterial.knv",
                                            "SliderBarFocus.ShaderMaterial.knv", "Slider.ShaderMaterial.knv",
                                            "SliderFocus.ShaderMaterial.knv"};
    CMwNodRef<CPlugShader>* slots[] = {&m_ShaderBar, &m_ShaderBarFocus, &m_ShaderSlider,
                                       &m_ShaderSliderFocus};
    ControlLoadShaders(slots, Names, CPlugShader::ClassId);
}

void CControlSlider::UpdateVisual()
{
    // Nothing to place before BuildVisual has made both trees.
    if (!m_BarTree || !m_KnobTree)
        return;
    // Measured from the bar's right edge, so ratio 0 sits at the right. Example: a bar centred at
    // 0 with half-size 0.5, Width 1, Height 0.1 and ratio 0.25 give x = 0.5 - 0.25 - 0.0125 =
    // 0.2375.
    const f32 x = m_BarBox.m_Center.x + m_BarBox.m_HalfSize.x - m_Ratio * m_Width - 0.125f * m_Height;
    m_KnobTree->SetLocationTranslation(GmVec3{x, 0.f, 0.f});
    const bool focused = IsFocused();
    // ControlPushShader swaps an override only when the wanted shader differs from the pushed one.
    ControlPushShader(*m_BarTree, m_PushedBar, focused ? m_ShaderBarFocus.Get() : m_ShaderBar.Get());
    ControlPushShader(*m_KnobTree, m_PushedKnob, focused ? m_ShaderSliderFocus.Get() : m_ShaderSlider.Get());
}

void CControlSlider::ApplyRatio()
{
    // The sound plays, without looping, on every application, whether or not the value changes.
    if (CPlugSound* sound = m_SlideSound.Get())
    {
        sound->SetIsLooping(false);
        PlaySound(sound);
    }
    m_Ratio = std::clamp(m_Ratio, 0.f, 1.f);
    UpdateVisual();
    // An unbound slider only redraws.
    if (GetMemberPath().GetCount() == 0)
        return;
    bool isElement = false;
    const CMwMemberInfo* member = ControlPathEndMember(GetMemberPath(), isElement);
    if (!member)
        return;
    // The differences are taken wide enough for the whole 32-bit ranges, and
    // the products in double so that ratio 1 gives the maximum exactly.
    const f64 ratio = m_Ratio;
    if (const CMwMemberInfoNaturalRange* range = member->AsNaturalRange())
    {
        // The range must have m_Max not below m_Min. Example: 0 to 4294967295 at ratio 1 gives
        // difference * 1.0 exactly, so the value is the maximum.
        const u32 difference = range->m_Max - range->m_Min;
        u32 value = range->m_Min + static_cast<u32>(std::trunc(difference * ratio));
        SetValue(&value);
    }
    else if (const CMwMemberInfoIntegerRange* range = member->AsIntegerRange())
    {
        const s64 difference = static_cast<s64>(range->m_Max) - range->m_Min;
        // Example: the full s32 range at ratio 0.5 gives trunc(2147483647.5) = 2147483647, and
        // -2147483648 + 2147483647 = -1.
        s32 value = static_cast<s32>(range->m_Min + static_cast<s64>(std::trunc(difference * ratio)));
        SetValue(&value);
    }
    else if (const CMwMemberInfoRealRange* range = member->AsRealRange())
    {
        // The real range is computed in f32 straight from m_Ratio.
        f32 value = range->m_Min + (range->m_Max - range->m_Min) * m_Ratio;
        SetValue(&value);
    }
}

void CControlSlider::OnDrag(CScenePickEvent* event)
{
    if (IsReadOnly() || !event)
        return;
    GmBox box = m_BarBox;
    // The bar box is moved by the control's location so that it can be compared with the cursor's
    // x.
    if (const GmIso4* location = GetLocation(GetSector()))
        box.Transform(*location);
    const f32 x = event->m_CursorPos.x;
    const f32 minX = box.m_Center.x - box.m_HalfSize.x;
    const f32 maxX = box.m_Center.x + box.m_HalfSize.x;
    // Left of the bar gives 1 and right of it gives 0. Inside, the ratio is the distance from the
    // right edge over m_Width: maxX 0.5, x 0.1 and Width 1 give 0.4. A zero width gives 0.
    if (x < minX)
        m_Ratio = 1.f;
    else if (x > maxX)
        m_Ratio = 0.f;
    else
        m_Ratio = m_Width != 0.f ? std::fabs(x - maxX) / m_Width : 0.f;
    ApplyRatio();
}

void CControlSlider::UpdateFocused()
{
    if (IsReadOnly())
        return;
    // Left lowers the ratio by KeyStep and Right raises it; one key is taken per update.
    bool moved = true;
    if (CControlKeys::TakeLeft())
        m_Ratio -= KeyStep;
    else if (CControlKeys::TakeRight())
        m_Ratio += KeyStep;
    else
        moved = false;
    // Only a key press applies the ratio, so the sound and the member write happen only then.
    if (moved)
    {
        m_Ratio = std::clamp(m_Ratio, 0.f, 1.f);
        ApplyRatio();
    }
    // The base focused handling runs after the keys, whether or not the slider moved.
    CControl::UpdateFocused();
}

void CControlSlider::OnFocusGained()
{
    CControl::OnFocusGained();
    // Focus changes swap between the plain and focused shader variants.
    UpdateVisual();
}

void CControlSlider::OnFocusLost()
{
    CControl::OnFocusLost();
    UpdateVisual();
}

void CControlSlider::RefreshValue()
{
    if (!GetNod() || GetMemberPath().GetCount() == 0)
        return;
    CMwValueHolder value;
    // A failed read leaves the ratio unchanged.
    if (!GetValue(&value) || !value.m_Value)
        return;
    bool isElement = false;
    // A missing or non-range member leaves ratio at 0, so the knob goes to 0.
    const CMwMemberInfo* member = ControlPathEndMember(GetMemberPath(), isElement);
    // An empty range (maximum = minimum) stands at ratio 0.
    f64 ratio = 0.0;
    if (const CMwMemberInfoNaturalRange* range = member ? member->AsNaturalRange() : nullptr)
    {
        const f64 span = static_cast<f64>(range->m_Max) - range->m_Min;
        if (span != 0.0)
            ratio = (static_cast<f64>(*static_cast<const u32*>(value.m_Value)) - range->m_Min) / span;
    }
    else if (const CMwMemberInfoIntegerRange* range = member ? member->AsIntegerRange() : nullptr)
    {
        const f64 span = static_cast<f64>(range->m_Max) - range->m_Min;
        if (span != 0.0)
            ratio = (static_cast<f64>(*static_cast<const s32*>(value.m_Value)) - range->m_Min) / span;
    }
    else if (const CMwMemberInfoRealRange* range = member ? member->AsRealRange() : nullptr)
    {
        const f32 span = range->m_Max - range->m_Min;
        if (span != 0.f)
            ratio = (*static_cast<const f32*>(value.m_Value) - range->m_Min) / span;
    }
    // A value outside the range gives a ratio outside [0, 1], which is clamped: 25 in 10 to 20
    // gives 1.5, then 1.
    const f32 next = static_cast<f32>(ratio);
    // An unchanged ratio skips the redraw. This path never writes back or plays the sound.
    if (next == m_Ratio)
        return;
    m_Ratio = std::clamp(next, 0.f, 1.f);
    UpdateVisual();
}

bool CControlSlider::CanBindMember()
{
    const CMwMemberInfo* member = GetBindableMember();
    // Only the three exact range type codes bind.
    return member && (member->m_TypeCode == EMwType_NaturalRange ||
                      member->m_TypeCode == EMwType_IntegerRange || member->m_TypeCode == EMwType_RealRange);
}

void CControlSlider::SetSlideSound(CPlugSound* sound)
{
    // Neither redraws nor plays the sound.
    m_SlideSound = sound;
}

void CControlSlider::SetShader(u32 i, CPlugShader* shader)
{
    // i must be below 4, the size of s_Shaders.
    this->*s_Shaders[i] = shader;
    UpdateVisual();
}
