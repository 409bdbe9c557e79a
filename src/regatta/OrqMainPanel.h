// COrqMainPanel: the fixed bottom panel of the race HUD. It shows a
// chronometer the player starts, freezes and resets, the race time, the boat
// and wind gauges, the helm and sail-trim indicators with their click
// controls, the four sail buttons and the status line of the HUD message
// line; before the start a large countdown stands in the middle of the HUD.
//
// The panel also holds the four button shaders every HUD panel uses for
// hover and selection: loaded when the first main panel is made, released
// when the last one goes.
//
// Main panels are made in code by the UI player: they have no class record.
#pragma once

#include "regatta/OrqUIBase.h"

class COrqHudSlider;
class COrqUIEdit;
class CPlugShader;
class CSceneMobil;
class CSceneToyBoat;

class COrqMainPanel : public COrqUIBase
{
public:
    // The elements, in the order they are set up (and their table order).
    enum EElement : u32
    {
        El_ChronoStart = 0,
        El_ChronoReset,
        El_Chrono,
        El_Timer,
        El_Heel,
        El_Heading,
        El_BoatSpeed,
        El_MadeGood,
        El_PolarSpeed,
        El_WindSpeed,
        El_WindAngle,
        El_BarreIndicatorCurrent,
        El_BarreIndicatorGoal,
        El_BarreReset,
        El_BarreLeft,
        El_BarreRight,
        El_Barre,
        El_VoileIndicatorCurrent,
        El_VoileIndicatorGoal,
        El_Border,
        El_Choquer,
        El_Voile,
        El_VoileButton1,
        El_VoileButton2,
        El_VoileButton3,
        El_VoileButton4,
        El_Status,
        El_ReplayLight,
        El_ReplayTime,
        ElementCount,
    };
    // The shared button shaders.
    enum EShader : u32
    {
        Shader_Focus = 0,
        Shader_Selected,
        Shader_Normal,
        Shader_SelectedFocus,
        ShaderCount,
    };

    static constexpr const char* DigitFontName = "Dredwerkz.Font.Knv";
    static constexpr const char* StatusFontName = "Arial.Font.Knv";
    // The message line: its lines, broken between words, and their length;
    // the sub-tree shown behind it while it has a text (a solid without it
    // shows the line alone).
    static constexpr u32 StatusLines = 2;
    static constexpr u32 StatusChars = 62;
    static constexpr const char* StatusBackName = "statusBack";
    // The replay indicator: its light, red while the race is recorded and
    // green while a recording is watched, and its time (the time recorded,
    // or the time played "/" the time recorded) over the sub-tree shown
    // behind it; all hidden otherwise.
    static constexpr const char* ReplayBackName = "replayBack";
    static constexpr u32 ReplayTimeChars = 11;
    // The countdown: its longest text and its character size.
    static constexpr const char* CountdownText = "0:00:00";
    static constexpr u32 CountdownLength = 7;
    static constexpr f32 CountdownHeight = 0.5f;
    static constexpr f32 CountdownRatio = 1.0f;
    static constexpr f32 CountdownDrop = 2.0f;

    // Loads the shared button shaders the first time.
    COrqMainPanel();
    // Releases the elements and the countdown; the last main panel releases
    // the shared shaders.
    ~COrqMainPanel() override;

    // Makes the countdown the first time the panel enters a scene.
    void OnAddedToScene() override;
    // The panel and its elements built, the chronometer at zero, shown, the
    // genoa button selected.
    void BuildVisual() override;
    // The element under the cursor (its tree or its placeholder) focused.
    void SetPickedItem(CPlugTree* tree) override;
    // The clicks of the chronometer, helm and sail controls.
    void OnElementAction(COrqUIBase* element) override;
    // Hover highlight and tooltip on the owner's message line.
    void SetFocusedElement(COrqUIBase* element) override;

    // Init with the style flags 0x40000000, then every element.
    void Setup(const char* solidName, COrqUIBase* parent);
    // The per-frame step; the boat parts are skipped without a boat.
    void Update(CSceneToyBoat* boat);

    void SetStatusText(const char* text);
    void SetStatusColour(f32 r, f32 g, f32 b);
    // Rudder values in quarter turns of pi/4, clamped to [-1, 1].
    void SetHelmCurrent(f32 value);
    void SetHelmTarget(f32 value);
    // Trim fraction f (0 trimmed in, 1 eased): slider value 2f - 1.
    void SetSailCurrent(f32 fraction);
    void SetSailTarget(f32 value);
    // Highlights the button of a sail (1 genoa, 2 spinnaker, 3 code 0,
    // 4 staysail); `hover` also drops the new button's hover highlight.
    void SelectSailButton(u32 sail, bool hover);

    COrqUIBase* GetElement(u32 element) const;
    COrqUIEdit* GetText(u32 element) const;
    COrqHudSlider* GetSlider(u32 element) const;
    // A time of a recording as the replay indicator shows it: minutes and
    // seconds, "m:ss".
    static CFastString FormatReplayTime(u32 milliseconds);

    // The element of a sail's button (sail 2 is the first button), or null.
    COrqUIBase* GetSailButton(u32 sail) const;
    // The sail shown by an element, 0 for elements that are not sail buttons.
    static u32 SailOfElement(u32 element);

    bool IsChronoRunning() const { return m_ChronoRunning; }
    bool IsChronoFrozen() const { return m_ChronoFrozen; }
    u32 GetChronoStart() const { return m_ChronoStart; }
    u32 GetSelectedSail() const { return m_SelectedSail; }
    COrqUIBase* GetSelectedButton() const { return m_SelectedButton; }
    CPlugShader* GetHoverShader(u32 button) const { return button < 4 ? m_HoverShaders[button] : nullptr; }
    CSceneMobil* GetCountdown() const { return m_Countdown.Get(); }
    const CFastString& GetCountdownText() const { return m_CountdownShown; }
    const f32* GetCountdownColour() const { return m_CountdownColour; }

    static CPlugShader* GetButtonShader(u32 role);

private:
    // The element that a picked tree belongs to, or ElementCount.
    u32 FindPickedElement(const CPlugTree* tree) const;
    u32 IndexOf(const COrqUIBase* element) const;
    void SetChronoText(u32 milliseconds);
    // The countdown's text and colour, rebuilt only when either changed.
    void ShowCountdown(const char* text, const f32 (&colour)[4]);
    void DropCountdown();
    // The message line's backing shown while the line has a text.
    void ShowStatusBack();
    // The replay indicator as the game's replay stands.
    void ShowReplay();
    // The tree's box in the global frame.
    static GmBox GlobalBox(const CPlugTree* tree);
    CSceneToyBoat* GetToyBoat() const;

    CMwNodRef<COrqUIBase> m_Elements[ElementCount];
    u32 m_ChronoStart = 0;
    bool m_ChronoRunning = false;
    bool m_ChronoFrozen = false;
    COrqUIBase* m_SelectedButton = nullptr; // weak: one of the elements
    u32 m_SelectedSail = 1;
    CPlugShader* m_HoverShaders[4] = {}; // weak: the shared shaders
    CMwNodRef<CSceneMobil> m_Countdown;
    CMwNodRef<CPlugFont> m_CountdownFont;
    CFastString m_CountdownShown;
    f32 m_CountdownColour[4] = {1.f, 1.f, 1.f, 1.f};
    CPlugTree* m_LastPicked = nullptr; // weak
    CPlugTree* m_StatusBack = nullptr; // weak: in the panel's tree
    CPlugTree* m_ReplayBack = nullptr; // weak: in the panel's tree
};
