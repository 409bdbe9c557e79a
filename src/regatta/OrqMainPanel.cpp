/*
 * Builds and drives the main HUD panel. Setup creates one button, text field or slider per row of
 * a fixed table, at the same index as the class's El_ numbers. Four button shaders are shared by
 * all panels: the first panel constructed loads them and the last one destroyed releases them.
 * After Setup, BuildVisual builds the children and sets the starting texts and sail selection.
 * Update then refreshes the chronometer, race timer, start countdown, replay display, gauges, helm
 * and sail indicators every frame. Mouse picks map a tree to an element to move the focus
 * highlight and tooltip, and clicks become chronometer changes or boat commands.
 */
#include "regatta/OrqMainPanel.h"

#include "game/GameApp.h"
#include "game/GamePlayer.h"
#include "game/GameReplay.h"
#include "geometry/GmBox.h"
#include "geometry/GmMath.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTextQuaded.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqHudSlider.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/Salvorin.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "scene/boat/BoatParam.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/SystemNodArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Style flags handed to Init for the panel itself.
constexpr u32 PanelStyleFlags = 0x40000000;
constexpr u32 MainPanelButtonFlags = 0x40000000;
constexpr f32 QuarterPi = GmPi * 0.25f;
constexpr f32 RadiansToDegrees = 180.0f / GmPi;
// Factor applied to the boat's speed and made-good speed before they are shown.
constexpr f32 SpeedScale = 1.667f;
// The HUD field's half sizes.
constexpr f32 FieldHalfWidth = 5.5f;
constexpr f32 FieldHalfHeight = 4.125f;
// The last ten seconds before the start blink red, four times a second.
constexpr u32 CountdownAlarmMs = 10000;
constexpr u32 CountdownBlinkMs = 250;
constexpr u32 SlotNone = 0xFFFFFFFF;  // no tooltip at all
constexpr u32 SlotEmpty = 0xFFFFFFFE; // an empty tooltip
// Language slots used to build sail-button tooltips: the current-sail suffix, the hoist prefix and
// the text for a sail the boat does not carry.
constexpr u32 SlotCurrentSail = 63;
constexpr u32 SlotHoist = 64;
constexpr u32 SlotNoSail = 65;

// Decides which widget class Setup creates for a row and which typed getter will accept its
// element.
enum EKind : u32
{
    Kind_Button,
    Kind_Text,
    Kind_Slider,
};

// The row's index in Elements is the element's El_ number, so the table order must follow the
// class's element constants.
struct SElement
{
    const char* m_Name;
    EKind m_Kind;
    u32 m_Chars;         // texts: characters of their one line
    u32 m_Flags;         // texts: style flags
    const char* m_Font;  // texts: font file, or null for the panel's
    u32 m_Tooltip;       // language slot, SlotNone or SlotEmpty
    u32 m_Axis;          // sliders: 0 X, 1 Y
    f32 m_Minus, m_Plus; // sliders: offsets at -1 and +1
};

constexpr const char* Digits = COrqMainPanel::DigitFontName;
// The chronometer, race timer and heel use the digit font, the status line and replay time use the
// status font, and the other texts use the panel's font. Tooltip slots 48 to 62 are language
// entries.
constexpr SElement Elements[COrqMainPanel::ElementCount] = {
    {"chronoStart", Kind_Button, 0, 0, nullptr, 48, 0, 0.f, 0.f},
    {"chronoReset", Kind_Button, 0, 0, nullptr, 49, 0, 0.f, 0.f},
    {"chrono", Kind_Text, 11, 0x41400000, Digits, 50, 0, 0.f, 0.f},
    {"timer", Kind_Text, 12, 0x41400000, Digits, 51, 0, 0.f, 0.f},
    {"heel", Kind_Text, 3, 0x41600000, Digits, 52, 0, 0.f, 0.f},
    {"heading", Kind_Text, 3, 0x41600000, nullptr, 53, 0, 0.f, 0.f},
    {"bspd", Kind_Text, 5, 0x41600000, nullptr, 54, 0, 0.f, 0.f},
    {"tgspd", Kind_Text, 5, 0x41600000, nullptr, 55, 0, 0.f, 0.f},
    {"pospd", Kind_Text, 5, 0x41600000, nullptr, 56, 0, 0.f, 0.f},
    {"twspd", Kind_Text, 5, 0x41600000, nullptr, 57, 0, 0.f, 0.f},
    {"twagl", Kind_Text, 4, 0x41600000, nullptr, 58, 0, 0.f, 0.f},
    {"barreIndicatorCurrent", Kind_Slider, 0, 0, nullptr, SlotNone, 0, -5.23f, 5.23f},
    {"barreIndicatorGoal", Kind_Slider, 0, 0, nullptr, SlotNone, 0, -5.23f, 5.23f},
    {"barreReset", Kind_Button, 0, 0, nullptr, SlotEmpty, 0, 0.f, 0.f},
    {"barreLeft", Kind_Button, 0, 0, nullptr, SlotEmpty, 0, 0.f, 0.f},
    {"barreRight", Kind_Button, 0, 0, nullptr, SlotEmpty, 0, 0.f, 0.f},
    {"barre", Kind_Button, 0, 0, nullptr, SlotEmpty, 0, 0.f, 0.f},
    {"voileIndicatorCurrent", Kind_Slider, 0, 0, nullptr, SlotNone, 1, 0.f, 6.27f},
    {"voileIndicatorGoal", Kind_Slider, 0, 0, nullptr, SlotNone, 1, 0.f, 6.27f},
    {"border", Kind_Button, 0, 0, nullptr, SlotEmpty, 0, 0.f, 0.f},
    {"choquer", Kind_Button, 0, 0, nullptr, SlotEmpty, 0, 0.f, 0.f},
    {"voile", Kind_Button, 0, 0, nullptr, SlotEmpty, 0, 0.f, 0.f},
    {"voileButton1", Kind_Button, 0, 0, nullptr, 59, 0, 0.f, 0.f},
    {"voileButton2", Kind_Button, 0, 0, nullptr, 60, 0, 0.f, 0.f},
    {"voileButton3", Kind_Button, 0, 0, nullptr, 61, 0, 0.f, 0.f},
    {"voileButton4", Kind_Button, 0, 0, nullptr, 62, 0, 0.f, 0.f},
    {"status", Kind_Text, COrqMainPanel::StatusChars, 0x43400000, COrqMainPanel::StatusFontName, SlotNone, 0,
     0.f, 0.f},
    {"replayLight", Kind_Button, 0, 0, nullptr, SlotNone, 0, 0.f, 0.f},
    {"replayTime", Kind_Text, COrqMainPanel::ReplayTimeChars, 0x41400000, COrqMainPanel::StatusFontName,
     SlotNone, 0, 0.f, 0.f},
};

// The elements the cursor can pick, in the order they are matched.
constexpr u32 Pickable[] = {
    COrqMainPanel::El_ChronoStart,  COrqMainPanel::El_ChronoReset,  COrqMainPanel::El_Chrono,
    COrqMainPanel::El_Timer,        COrqMainPanel::El_Heel,         COrqMainPanel::El_Heading,
    COrqMainPanel::El_BoatSpeed,    COrqMainPanel::El_MadeGood,     COrqMainPanel::El_PolarSpeed,
    COrqMainPanel::El_WindSpeed,    COrqMainPanel::El_WindAngle,    COrqMainPanel::El_BarreReset,
    COrqMainPanel::El_BarreLeft,    COrqMainPanel::El_BarreRight,   COrqMainPanel::El_Barre,
    COrqMainPanel::El_Border,       COrqMainPanel::El_Choquer,      COrqMainPanel::El_Voile,
    COrqMainPanel::El_VoileButton1, COrqMainPanel::El_VoileButton2, COrqMainPanel::El_VoileButton3,
    COrqMainPanel::El_VoileButton4,
};

// The elements highlighted with the focus shader when hovered.
constexpr u32 FocusHighlighted[] = {
    COrqMainPanel::El_ChronoStart, COrqMainPanel::El_ChronoReset, COrqMainPanel::El_BarreReset,
    COrqMainPanel::El_BarreLeft,   COrqMainPanel::El_BarreRight,  COrqMainPanel::El_Border,
    COrqMainPanel::El_Choquer,
};

// The sail of each sail button (voileButton1 to voileButton4).
constexpr u32 ButtonSails[4] = {2, 1, 3, 4};
// The steady manoeuvre states 0, 4, 8 and 12 stand for these sails.
constexpr u32 SteadySails[4] = {2, 1, 3, 4};

// Loaded into s_Shaders at the same index, so this order must follow the class's Shader_ role
// numbers.
constexpr const char* ShaderFiles[COrqMainPanel::ShaderCount] = {
    "ButtonFocus.ShaderMaterial.Knv",
    "ButtonSelected.ShaderMaterial.Knv",
    "Button.ShaderMaterial.Knv",
    "ButtonSelectedFocus.ShaderMaterial.Knv",
};

// The shared shaders and the number of main panels alive.
CMwNodRef<CPlugShader> s_Shaders[COrqMainPanel::ShaderCount];
// Counts the constructed panels so that the shared shaders are loaded by the first one and
// released by the last.
u32 s_PanelCount = 0;

// The loaded shader with a reference for the caller, or null.
CMwNodRef<CPlugShader> LoadShader(const char* name)
{
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(name, loaded, CPlugShaderMaterial::ClassId);
    CMwNodRef<CMwNod> held(loaded);
    // A node that failed to load, or is not a shader material, gives an empty reference.
    if (!ok || !loaded || !loaded->IsKindOf(CPlugShaderMaterial::ClassId))
        return {};
    return CMwNodRef<CPlugShader>(static_cast<CPlugShader*>(loaded));
}

// Only the top override is removed, so each call undoes one AddShaderOverride; a null tree is
// ignored.
void RemoveTopOverride(CPlugTree* tree)
{
    if (tree)
        if (CPlugShader* top = tree->GetShaderOverride())
            tree->RemoveShaderOverride(top);
}

COrqHudMessage* MessageLineOf(const COrqUIBase* element)
{
    // Null when the element has no player UI or that UI is not a COrqUIPlayer.
    CGameUIPlayer* ui = element->GetPlayerUI();
    if (!ui || !ui->IsKindOf(COrqUIPlayer::ClassId))
        return nullptr;
    return &static_cast<COrqUIPlayer*>(ui)->GetMessage();
}

// A sail message (a language slot) on the element's message line, logged
// as the sail keys' are.
void ShowSailText(const COrqUIBase* element, u32 slot)
{
    if (COrqHudMessage* line = MessageLineOf(element))
        line->Show(COrqLanguage::GetString(slot), 0, 0, 0);
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

COrqMainPanel::COrqMainPanel()
{
    // Only the first live panel loads the shaders, and a slot that is already set is left as it
    // is. A failed load stays null until a later first panel tries again.
    if (s_PanelCount++ == 0)
        for (u32 i = 0; i < ShaderCount; ++i)
            if (!s_Shaders[i])
                s_Shaders[i] = LoadShader(ShaderFiles[i]).Get();
    // Every sail button starts out hovering with the focus shader; SelectSailButton clears the
    // entry of the selected one.
    for (CPlugShader*& hover : m_HoverShaders)
        hover = s_Shaders[Shader_Focus].Get();
}

COrqMainPanel::~COrqMainPanel()
{
    // The countdown is detached from the scene before the elements go. The last panel alive also
    // drops the shared shaders, so the next panel constructed loads them again.
    DropCountdown();
    for (CMwNodRef<COrqUIBase>& element : m_Elements)
        element.Reset();
    // The trees that still use a shader hold their own reference to it.
    if (--s_PanelCount == 0)
        for (CMwNodRef<CPlugShader>& shader : s_Shaders)
            shader.Reset();
}

CPlugShader* COrqMainPanel::GetButtonShader(u32 role)
{
    // A role outside the shader range gives null rather than reading past the array.
    return role < ShaderCount ? s_Shaders[role].Get() : nullptr;
}

void COrqMainPanel::Setup(const char* solidName, COrqUIBase* parent)
{
    // The panel is initialised before its elements, which are all set up with this panel as their
    // parent.
    Init(solidName, parent, PanelStyleFlags);
    for (u32 i = 0; i < ElementCount; ++i)
    {
        const SElement& e = Elements[i];
        switch (e.m_Kind)
        {
        case Kind_Button:
        {
            CMwNodRef<COrqUIButton> button = new COrqUIButton;
            button->SetupByName(e.m_Name, this, MainPanelButtonFlags);
            m_Elements[i] = button.Get();
            break;
        }
        case Kind_Slider:
        {
            CMwNodRef<COrqHudSlider> slider = new COrqHudSlider;
            slider->Setup(e.m_Name, this, e.m_Minus, e.m_Plus, e.m_Axis);
            m_Elements[i] = slider.Get();
            break;
        }
        case Kind_Text:
        {
            CMwNodRef<COrqUIEdit> text = new COrqUIEdit;
            // The status line gets StatusLines lines; every other text field gets a single line.
            const bool status = i == El_Status;
            // The message line and the replay time stand on backings of
            // their own, shown only with them: their placeholders are hidden.
            const bool hidePlaceholder = status || i == El_ReplayTime;
            text->SetupOnParentTree(status ? StatusLines : 1, e.m_Chars, e.m_Name, this, hidePlaceholder,
                                    e.m_Flags);
            if (e.m_Font)
                text->SetFontByName(e.m_Font);
            if (status)
            {
                // The status text is reset to full height and its character size rebuilt from its
                // own character height.
                text->SetHeightScale(1.0f);
                text->SetCharSize(text->GetCharHeight(), 1.2f);
            }
            m_Elements[i] = text.Get();
            break;
        }
        }
    }
}

// ---------------------------------------------------------------------------
// Access

COrqUIBase* COrqMainPanel::GetElement(u32 element) const
{
    return element < ElementCount ? m_Elements[element].Get() : nullptr;
}

COrqUIEdit* COrqMainPanel::GetText(u32 element) const
{
    // The table's kind is checked first, so the cast only applies to elements Setup created as
    // COrqUIEdit. An index past the table gives null.
    return element < ElementCount && Elements[element].m_Kind == Kind_Text
               ? static_cast<COrqUIEdit*>(m_Elements[element].Get())
               : nullptr;
}

COrqHudSlider* COrqMainPanel::GetSlider(u32 element) const
{
    return element < ElementCount && Elements[element].m_Kind == Kind_Slider
               ? static_cast<COrqHudSlider*>(m_Elements[element].Get())
               : nullptr;
}

u32 COrqMainPanel::SailOfElement(u32 element)
{
    // Maps a sail button to its sail, for example El_VoileButton3 to ButtonSails[2], which is 3.
    // Any other element gives 0, which callers read as no sail.
    return element >= El_VoileButton1 && element <= El_VoileButton4 ? ButtonSails[element - El_VoileButton1]
                                                                    : 0;
}

COrqUIBase* COrqMainPanel::GetSailButton(u32 sail) const
{
    // The reverse of SailOfElement: sail 1 finds voileButton2. A sail with no button gives null.
    for (u32 i = 0; i < 4; ++i)
        if (ButtonSails[i] == sail)
            return m_Elements[El_VoileButton1 + i].Get();
    return nullptr;
}

u32 COrqMainPanel::IndexOf(const COrqUIBase* element) const
{
    // A null or foreign element gives ElementCount, which callers treat as no element.
    if (!element)
        return ElementCount;
    for (u32 i = 0; i < ElementCount; ++i)
        if (m_Elements[i].Get() == element)
            return i;
    return ElementCount;
}

CSceneToyBoat* COrqMainPanel::GetToyBoat() const
{
    CSceneMobil* mobil = GetBoat();
    return mobil && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil) : nullptr;
}

GmBox COrqMainPanel::GlobalBox(const CPlugTree* tree)
{
    // The node's box is in its parent's frame.
    GmIso4 parent;
    tree->GetGlobalLocation(parent, false);
    GmBox box;
    box.SetTransformed(tree->GetBBox(), parent);
    return box;
}

// ---------------------------------------------------------------------------
// Building

void COrqMainPanel::OnAddedToScene()
{
    // The base class is added first. The countdown is built only when none exists, so a panel
    // re-added after DropCountdown gets a new one.
    COrqUIBase::OnAddedToScene();
    if (m_Countdown)
        return;
    CMwNod* loaded = nullptr;
    const bool ok = LoadNodByName(DigitFontName, loaded, CPlugFont::ClassId);
    CMwNodRef<CMwNod> held(loaded);
    // Without the digit font no countdown exists, and Update skips the countdown step.
    if (!ok || !loaded || !loaded->IsKindOf(CPlugFont::ClassId))
        return;
    m_CountdownFont = static_cast<CPlugFont*>(loaded);

    CPlugTree* tree = new CPlugTree;
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    // Drawn first with CountdownText. m_CountdownShown records this so that ShowCountdown can
    // compare against what is on screen.
    m_CountdownFont->FillTextVisual(tree, CountdownLength, CountdownText,
                                    GmVec2{CountdownHeight, CountdownRatio}, white, false);
    // The box must be current before its centre is read below.
    tree->UpdateBBox(true);
    m_Countdown = new CSceneMobil;
    m_Countdown->SetTree(tree);
    m_CountdownShown = CountdownText;

    // Centred horizontally, 2 units below the middle of the HUD field.
    GmIso4 location = GmIso4Identity;
    // The centre is negated so the text's centre lands on the origin. For example, a centre of (3,
    // 0.5, 0) gives a translation of (-3, -0.5 - CountdownDrop, 0).
    GmVec3 translation = tree->GetBBox().m_Center;
    translation.x = -translation.x;
    translation.y = -translation.y - CountdownDrop;
    translation.z = -translation.z;
    location.m_Trans = translation;
    // The countdown uses the first sector of a 3D scene or the sector of a 2D scene. With neither,
    // it exists but is never placed.
    CSceneSector* sector = nullptr;
    if (CScene* scene = GetSceneField())
    {
        if (scene->IsKindOf(CScene3d::ClassId))
        {
            auto* scene3d = static_cast<CScene3d*>(scene);
            if (scene3d->GetSectorCount() != 0)
                sector = scene3d->GetSector(0);
        }
        else if (scene->IsKindOf(CScene2d::ClassId))
            sector = static_cast<CScene2d*>(scene)->GetSector();
    }
    if (sector)
        sector->AddMobil(m_Countdown.Get(), location);
    // Vertex colours are switched on so the colour passed to FillTextVisual is what shows.
    if (CPlugVisual* visual = tree->GetVisual(); visual && visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        static_cast<CPlugVisualTextQuaded*>(visual)->SetUseColorVertex(true);
}

void COrqMainPanel::BuildVisual()
{
    COrqUIBase::BuildVisual();
    // Children are built before any text is set, and before the backing trees are searched for
    // among them.
    for (CMwNodRef<COrqUIBase>& element : m_Elements)
        if (element)
            element->BuildVisual();
    SetChronoText(0);
    m_StatusBack = FindElementTree(StatusBackName);
    m_ReplayBack = FindElementTree(ReplayBackName);
    ShowReplay();
    // The message line starts with nothing to say (not the text field's
    // own placeholder word).
    SetStatusText("");
    RefreshBBox();
    SetShown(true);
    // Starts with sail 1 selected, which is voileButton2.
    SelectSailButton(1, false);
}

// ---------------------------------------------------------------------------
// Values

void COrqMainPanel::SetChronoText(u32 milliseconds)
{
    if (COrqUIEdit* chrono = GetText(El_Chrono))
    {
        CFastString text;
        FormatTime(text, milliseconds);
        chrono->SetText(text.GetText(), false);
    }
}

void COrqMainPanel::SetStatusText(const char* text)
{
    // A null text is treated as empty, and the backing's visibility then follows the new text.
    if (COrqUIEdit* status = GetText(El_Status))
        status->SetText(text ? text : "", false);
    ShowStatusBack();
}

void COrqMainPanel::ShowStatusBack()
{
    const COrqUIEdit* status = GetText(El_Status);
    // The backing is visible only while the status line holds at least one character.
    if (m_StatusBack)
        m_StatusBack->SetFlag(CPlugTree::Flag_IsVisible, status && status->GetText().GetLength() != 0);
}

void COrqMainPanel::SetStatusColour(f32 r, f32 g, f32 b)
{
    if (COrqUIEdit* status = GetText(El_Status))
        status->ApplyColour(r, g, b);
}

void COrqMainPanel::SetHelmCurrent(f32 value)
{
    // The helm angles arrive already divided by a quarter turn of the helm range. Clamping keeps
    // anything beyond it at the slider's ends.
    if (COrqHudSlider* slider = GetSlider(El_BarreIndicatorCurrent))
        slider->SetValue(std::clamp(value, -1.0f, 1.0f));
}

void COrqMainPanel::SetHelmTarget(f32 value)
{
    if (COrqHudSlider* slider = GetSlider(El_BarreIndicatorGoal))
        slider->SetValue(std::clamp(value, -1.0f, 1.0f));
}

void COrqMainPanel::SetSailCurrent(f32 fraction)
{
    // Maps a fraction of 0 to 1 onto the slider's -1 to 1. For example, 0.25 gives -0.5. No
    // clamping is applied here.
    if (COrqHudSlider* slider = GetSlider(El_VoileIndicatorCurrent))
        slider->SetValue(2.0f * fraction - 1.0f);
}

void COrqMainPanel::SetSailTarget(f32 value)
{
    if (COrqHudSlider* slider = GetSlider(El_VoileIndicatorGoal))
        slider->SetValue(value);
}

void COrqMainPanel::SelectSailButton(u32 sail, bool hover)
{
    // All hover shaders go back to focus, and then the chosen button's entry is nulled. Hovering
    // the selected sail therefore adds no override.
    for (CPlugShader*& shader : m_HoverShaders)
        shader = s_Shaders[Shader_Focus].Get();
    // ButtonSails holds distinct values, so at most one index matches. A sail with no button
    // returns without changing the selection.
    u32 button = 4;
    for (u32 i = 0; i < 4; ++i)
        if (ButtonSails[i] == sail)
            button = i;
    if (button == 4)
        return;
    m_HoverShaders[button] = nullptr;

    COrqUIBase* chosen = m_Elements[El_VoileButton1 + button].Get();
    CPlugTree* tree = chosen ? chosen->GetElementTree() : nullptr;
    // Shaders are swapped only when the selected shader loaded; otherwise only the selection
    // fields change.
    if (CPlugShader* selected = s_Shaders[Shader_Selected].Get())
    {
        CPlugShader* normal = s_Shaders[Shader_Normal].Get();
        // The previously selected button goes back to the normal shader.
        if (normal && m_SelectedButton && m_SelectedButton->GetElementTree())
            m_SelectedButton->GetElementTree()->SetShader(normal);
        // On a click the button still carries the focus override added on hover. It is removed so
        // the selected shader shows at once.
        if (s_Shaders[Shader_Focus] && hover)
            RemoveTopOverride(tree);
        // When the normal shader failed to load, the chosen button's own shader is adopted as
        // normal, so a later change of selection can restore it.
        if (!normal && tree && tree->GetShader())
            s_Shaders[Shader_Normal] = tree->GetShader();
        if (tree)
            tree->SetShader(selected);
    }
    m_SelectedButton = chosen;
    m_SelectedSail = sail;
}

// ---------------------------------------------------------------------------
// Per-frame step

void COrqMainPanel::Update(CSceneToyBoat* boat)
{
    // Differences of this clock are taken in unsigned arithmetic, so they stay correct across a
    // wrap.
    const u32 now = GameTimeNow();

    // 1. Chronometer.
    if (m_ChronoRunning)
        SetChronoText(now - m_ChronoStart);
    if (COrqUIEdit* chrono = GetText(El_Chrono))
        if (CPlugTree* tree = chrono->GetElementTree())
            tree->SetFlag(CPlugTree::Flag_IsVisible, !m_ChronoFrozen || (now - m_ChronoStart) % 1000 > 500);

    // 2. Race time, negative before the start.
    f32 r = 0.0f;
    if (CSalvorin* game = GetSalvorin())
        if (CMwNod* regatta = game->GetCurrentRegatta(); regatta && regatta->IsKindOf(COrqRegatta::ClassId))
            r = -static_cast<COrqRegatta*>(regatta)->GetRemainingTime();
    const double magnitude = std::fabs(static_cast<f64>(r)) * 1000.0;
    // Seconds become whole milliseconds, capped at the largest u32, with NaN or infinity shown as
    // 0. For example, r = -12.3456 gives 12345.
    const u32 ms = std::isfinite(magnitude) ? static_cast<u32>(std::min(magnitude, 4294967295.0)) : 0;
    CFastString time;
    FormatTime(time, ms);
    // The sign is added after formatting the magnitude, so FormatTime only ever sees non-negative
    // times.
    if (r < 0.0f)
    {
        time.Prepend(CFastString("-"));
    }
    if (COrqUIEdit* timer = GetText(El_Timer))
        timer->SetText(time.GetText(), false);

    // 3. Countdown until the start.
    if (m_Countdown)
    {
        // Once r turns positive the countdown is removed for good; only a new OnAddedToScene
        // brings it back.
        if (r > 0.0f)
            DropCountdown();
        else
        {
            f32 colour[4] = {1.f, 1.f, 1.f, 1.f};
            // Below ten seconds, green and blue are zeroed when ms / 250 is even. For example,
            // 9600 gives 38 and shows red, while 9800 gives 39 and shows white.
            if (ms < CountdownAlarmMs && (ms / CountdownBlinkMs) % 2 == 0)
                colour[1] = colour[2] = 0.f;
            const u32 length = time.GetLength();
            // When the formatted time is longer than CountdownLength, its leading characters are
            // dropped so the tail fits the length the visual was built for.
            const u32 from = length > CountdownLength ? length - CountdownLength : 0;
            ShowCountdown(time.GetText() + from, colour);
        }
    }

    // The replay display is refreshed even without a boat; every step after the boat check needs
    // one.
    ShowReplay();

    if (!boat)
        return;

    // 4. Gauges.
    struct SGauge
    {
        u32 m_Element;
        f32 m_Value;
        u32 m_Decimals;
    };
    // Angles are converted from radians to degrees and shown without decimals; speeds are shown
    // with one decimal.
    const SGauge gauges[] = {
        {El_Heel, boat->m_fGite * RadiansToDegrees, 0},
        {El_Heading, boat->m_fHeading * RadiansToDegrees, 0},
        {El_BoatSpeed, boat->m_fSpeed * SpeedScale, 1},
        {El_MadeGood, boat->m_fVmgSpeed * SpeedScale, 1},
        {El_PolarSpeed, boat->GetDisplayPolarSpeed(), 1},
        {El_WindSpeed, boat->m_fVentIntense, 1},
        {El_WindAngle, boat->m_fIncidentWindDir * RadiansToDegrees, 0},
    };
    for (const SGauge& gauge : gauges)
        if (COrqUIEdit* text = GetText(gauge.m_Element))
        {
            CFastString shown;
            FormatNumber(shown, gauge.m_Value, gauge.m_Decimals);
            text->SetText(shown.GetText(), false);
        }

    // 5. Helm.
    SetHelmCurrent(boat->m_fAngleBarre / QuarterPi);
    SetHelmTarget(boat->m_fTargetAngleBarre / QuarterPi);

    // 6. Sail trim between the boat's bounds (a boat without a range shows
    // the trimmed end).
    if (const CBoatParam* param = boat->GetBoatParam())
    {
        // For example, with MaxBorder 0.2, MaxChoquer 1.0 and a sheet of 0.6, the fraction is 0.4
        // / 0.8 = 0.5, which puts the slider at 0.
        const f32 range = param->m_MaxChoquer - param->m_MaxBorder;
        SetSailCurrent(range != 0.0f ? (boat->m_fSheetLetOut - param->m_MaxBorder) / range : 0.0f);
    }

    // 7. The sail set flown, once its manoeuvre is over.
    const u32 phase = boat->m_ePhase;
    // Only phases 0, 4, 8 and 12 count as steady; phase 8, for example, maps to SteadySails[2],
    // which is sail 3. Any other phase leaves the selection alone.
    if (phase <= 12 && phase % 4 == 0)
    {
        const u32 sail = SteadySails[phase / 4];
        // The selection is changed only when it differs, so shaders are not reapplied on every
        // frame.
        if (sail != m_SelectedSail)
            SelectSailButton(sail, false);
    }
}

CFastString COrqMainPanel::FormatReplayTime(u32 milliseconds)
{
    // Minutes are not wrapped into hours. For example, 125400 ms gives 125 s, shown as "2:05".
    const u32 seconds = milliseconds / 1000;
    CFastString text;
    text.Format("%u:%02u", seconds / 60, seconds % 60);
    return text;
}

void COrqMainPanel::ShowReplay()
{
    const CSalvorin* game = GetSalvorin();
    const CGameReplay* replay = game ? game->GetReplay() : nullptr;
    // With no game or no replay, the state counts as none and everything below is hidden.
    const CSalvorin::EReplayState state = replay ? game->GetReplayState() : CSalvorin::ReplayState_None;
    const bool recording = state == CSalvorin::ReplayState_Recording;
    const bool playing = state == CSalvorin::ReplayState_Playing;
    const bool shown = recording || playing;
    COrqUIBase* light = GetElement(El_ReplayLight);
    COrqUIEdit* time = GetText(El_ReplayTime);
    if (m_ReplayBack)
        m_ReplayBack->SetFlag(CPlugTree::Flag_IsVisible, shown);
    if (light)
        light->SetShown(shown);
    if (time)
        time->SetShown(shown);
    if (!shown)
        return;
    if (light)
        light->SetColour(recording ? 1.f : 0.f, recording ? 0.f : 1.f, 0.f, 1.f);
    CFastString text;
    // Playback shows played time over duration, such as "0:42/2:05"; recording shows only the
    // duration so far.
    if (playing)
        text << FormatReplayTime(game->GetReplayPlayedMs()).GetText() << "/";
    text << FormatReplayTime(replay->GetDuration()).GetText();
    if (time)
        time->SetText(text.GetText(), false);
}

void COrqMainPanel::ShowCountdown(const char* text, const f32 (&colour)[4])
{
    // Called every frame, so the text visual is rebuilt only when the text or the colour has
    // changed.
    if (std::strcmp(m_CountdownShown.GetText(), text) == 0 &&
        std::equal(colour, colour + 4, m_CountdownColour))
        return;
    m_CountdownShown = text;
    std::copy(colour, colour + 4, m_CountdownColour);
    CPlugTree* tree = m_Countdown ? m_Countdown->GetTree() : nullptr;
    // The new text and colour are stored even when nothing can be drawn, so the next identical
    // call returns early.
    if (!tree || !m_CountdownFont)
        return;
    m_CountdownFont->FillTextVisual(tree, m_CountdownShown.GetLength(), m_CountdownShown.GetText(),
                                    GmVec2{CountdownHeight, CountdownRatio}, m_CountdownColour, false);
    // The refill makes a new visual: it shows its vertices' colour again.
    if (CPlugVisual* visual = tree->GetVisual(); visual && visual->IsKindOf(CPlugVisualTextQuaded::ClassId))
        visual->SetUseColorVertex(true);
}

void COrqMainPanel::DropCountdown()
{
    if (!m_Countdown)
        return;
    // The countdown is detached from the scene field before the panel lets it go. With no scene it
    // is only released.
    if (CScene* scene = GetSceneField())
        scene->DetachMobil(m_Countdown.Get());
    m_Countdown.Reset();
}

// ---------------------------------------------------------------------------
// Mouse

u32 COrqMainPanel::FindPickedElement(const CPlugTree* tree) const
{
    // The first element in Pickable order whose tree matches wins. Text fields also match by their
    // placeholder. Sliders, the status line and the replay elements can never be picked.
    for (u32 element : Pickable)
    {
        const COrqUIBase* candidate = m_Elements[element].Get();
        if (!candidate)
            continue;
        if (candidate->GetElementTree() == tree)
            return element;
        if (Elements[element].m_Kind == Kind_Text &&
            static_cast<const COrqUIEdit*>(candidate)->GetPlaceholder() == tree)
            return element;
    }
    return ElementCount;
}

void COrqMainPanel::SetPickedItem(CPlugTree* tree)
{
    const u32 element = tree ? FindPickedElement(tree) : ElementCount;
    // An unmatched tree clears the focus only when it differs from the last pick or is null; while
    // the same unmatched tree stays picked, the focus is left as it is.
    if (element != ElementCount)
        SetFocusedElement(m_Elements[element].Get());
    else if (!tree || tree != m_LastPicked)
        SetFocusedElement(nullptr);
    m_LastPicked = tree;
}

void COrqMainPanel::SetFocusedElement(COrqUIBase* element)
{
    // GetFocusedElement still returns the old focus here, because the base class is only updated
    // at the end.
    COrqUIBase* previous = GetFocusedElement();
    if (element == previous)
        return;
    if (previous)
        RemoveTopOverride(previous->GetElementTree());

    const u32 index = IndexOf(element);
    CPlugTree* tree = element ? element->GetElementTree() : nullptr;
    if (tree)
    {
        CPlugShader* highlight = nullptr;
        // Listed elements get the focus shader, and sail buttons get their hover entry, which is
        // null for the selected sail. All other elements get no override.
        if (std::find(std::begin(FocusHighlighted), std::end(FocusHighlighted), index) !=
            std::end(FocusHighlighted))
            highlight = s_Shaders[Shader_Focus].Get();
        else if (SailOfElement(index) != 0)
            highlight = m_HoverShaders[index - El_VoileButton1];
        if (highlight)
            tree->AddShaderOverride(highlight);
    }

    CFastString tooltip;
    if (index < ElementCount)
    {
        // For a sail button there are three cases. The sail the boat flies gives its name plus the
        // current-sail text; a carried sail gives the hoist text plus its name; otherwise, or with
        // no boat, the no-sail text.
        const u32 slot = Elements[index].m_Tooltip;
        if (const u32 sail = SailOfElement(index))
        {
            const char* name = COrqLanguage::GetString(slot);
            CSceneToyBoat* boat = GetToyBoat();
            if (boat && boat->m_eVoile == sail)
                tooltip << name << " " << COrqLanguage::GetString(SlotCurrentSail);
            else if (boat && boat->HasSail(sail))
                tooltip << COrqLanguage::GetString(SlotHoist) << " " << name;
            else
                tooltip = COrqLanguage::GetString(SlotNoSail);
        }
        else if (slot != SlotNone && slot != SlotEmpty)
            tooltip = COrqLanguage::GetString(slot);
    }
    // The line is shown even when the tooltip is empty, as it is for SlotNone, SlotEmpty and
    // unknown elements.
    if (COrqHudMessage* line = MessageLineOf(this))
        line->Show(tooltip.GetText(), 0, 1, 0);
    COrqUIBase::SetFocusedElement(element);
}

void COrqMainPanel::OnElementAction(COrqUIBase* element)
{
    // Chronometer actions come first because they work without a boat.
    const u32 index = IndexOf(element);
    const u32 now = GameTimeNow();
    CSceneToyBoat* boat = GetToyBoat();
    switch (index)
    {
    case El_ChronoStart:
        // Start stops a running chronometer, leaving its last time on show. When stopped, it
        // restarts from now, but a frozen chronometer is only zeroed and stays stopped.
        if (m_ChronoRunning)
            m_ChronoRunning = false;
        else
        {
            m_ChronoStart = now;
            if (m_ChronoFrozen)
                SetChronoText(0);
            else
                m_ChronoRunning = true;
        }
        m_ChronoFrozen = false;
        return;
    case El_ChronoReset:
        // Reset freezes a running chronometer so it blinks. A frozen one resumes with its old
        // start, so the frozen time counts. An idle one is zeroed.
        if (m_ChronoRunning)
        {
            m_ChronoRunning = false;
            m_ChronoFrozen = true;
        }
        else if (m_ChronoFrozen)
        {
            m_ChronoRunning = true;
            m_ChronoFrozen = false;
        }
        else
        {
            m_ChronoStart = now;
            SetChronoText(0);
        }
        return;
    default:
        break;
    }
    if (!boat)
        return;
    switch (index)
    {
    case El_BarreReset:
        boat->SetTargetAngleBarre(0.0f);
        break;
    case El_BarreLeft:
        // Left aims the helm a quarter pi one way and right the other way.
        boat->SetTargetAngleBarre(QuarterPi);
        break;
    case El_BarreRight:
        boat->SetTargetAngleBarre(-QuarterPi);
        break;
    case El_Barre:
    {
        CPlugTree* tree = element->GetElementTree();
        CGameApp* game = GetGame();
        if (!tree || !game)
            break;
        const GmBox box = GlobalBox(tree);
        // The cursor's x is scaled to field units and divided by the bar's right edge, then
        // multiplied by a quarter pi. For example, with an edge of 2.75 and cursor x 0.25, the
        // result is 1.375 / 2.75 = 0.5, which gives pi/8.
        const f32 edge = box.m_Center.x + box.m_HalfSize.x;
        // A bar whose right edge sits on the middle of the field has no scale.
        if (edge != 0.0f)
            boat->SetTargetAngleBarre(FieldHalfWidth * game->GetCursorPosition().x / edge * QuarterPi);
        break;
    }
    case El_Border:
        boat->SetSailStateBorder();
        ShowSailText(this, COrqControlPlayer::TextSailsTrimmed);
        break;
    case El_Choquer:
        // Sheets let fly stop the boat: the line says so, as the key's does.
        boat->SetSailStateChoquer();
        ShowSailText(this, COrqControlPlayer::TextSailsEased);
        break;
    case El_Voile:
    {
        CPlugTree* tree = element->GetElementTree();
        CGameApp* game = GetGame();
        const CBoatParam* param = boat->GetBoatParam();
        if (!tree || !game || !param)
            break;
        const GmBox box = GlobalBox(tree);
        // The bar's bottom edge and height are in field units; a flat bar sets nothing.
        const f32 bottom = box.m_Center.y - box.m_HalfSize.y;
        const f32 height = 2.0f * box.m_HalfSize.y;
        if (height == 0.0f)
            break;
        // f is the cursor's height above the bottom as a fraction of the bar's height. For
        // example, with bottom -3, height 2 and a cursor at field y -2.5, f is 0.25.
        const f32 f = (game->GetCursorPosition().y * FieldHalfHeight - bottom) / height;
        // The sheet set here holds: eased sheets would fly over it.
        boat->TakeSheetsFromEased();
        // The sheet is blended from fully trimmed at f = 0 to fully eased at f = 1.
        boat->m_fSheetLetOut = param->m_MaxBorder * (1.0f - f) + param->m_MaxChoquer * f;
        break;
    }
    case El_VoileButton1:
    case El_VoileButton2:
    case El_VoileButton3:
    case El_VoileButton4:
    {
        const u32 sail = SailOfElement(index);
        // Only a sail the boat carries and is not already flying is changed to. The hover flag
        // drops the focus override that the button got on hover.
        if (boat->HasSail(sail) && boat->m_eVoile != sail)
        {
            boat->ChangeSailTo(sail);
            SelectSailButton(sail, true);
        }
        break;
    }
    default:
        break;
    }
}
