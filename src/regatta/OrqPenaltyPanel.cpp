/*
 * Draws the start-sequence flags, the recall flag, the penalty icons and the lap and place texts
 * on a HUD panel, and answers mouse focus and presses on its icons. Setup must run before
 * BuildVisual, which builds what Setup created and takes the flag shaders that SetIconFlag later
 * swaps between icons. Update runs each frame and does two things. It rebuilds m_Shown, the list
 * of penalties behind icons 5 onward, from the local competitor's incidents. It also advances the
 * start phase, which only moves forward. The mouse handlers turn an element into an icon index,
 * then into an incident or flag, for rule texts and tooltips.
 */
#include "regatta/OrqPenaltyPanel.h"

#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqHudPanelUtil.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqIsafDock.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIEdit.h"
#include "scene/boat/SceneToyBoat.h"

#include <cstdio>

namespace
{
constexpr u32 PanelStyleFlags = 0x40000000;
constexpr u32 TextStyleFlags = 0x41000000;
// The start sequence, seconds before the start.
constexpr f32 ClassFlagTime = 300.f;
constexpr f32 PreparatoryTime = 240.f;
constexpr f32 LastMinute = 60.f;
// Five penalty icons: 10 icons minus the first penalty index 5, so icons 5 to 9.
constexpr u32 MaxPenaltyIcons = COrqPenaltyPanel::IconCount - COrqPenaltyPanel::FirstPenaltyIcon;

// Skips a null element, so an icon or text that was never set up can be hidden without a check.
void ShowElement(COrqUIBase* element, bool shown)
{
    if (element)
        element->SetShown(shown);
}
} // namespace

COrqPenaltyPanel::COrqPenaltyPanel() = default;

// Releases every held reference, including the shown incidents and the dock. m_LastPicked is weak
// and is not released.
COrqPenaltyPanel::~COrqPenaltyPanel()
{
    m_Shown.SetCount(0);
    m_RulesDock.Reset();
    for (CMwNodRef<CPlugShader>& shader : m_FlagShaders)
        shader.Reset();
    m_LapText.Reset();
    m_PlaceText.Reset();
    m_CountText.Reset();
    for (CMwNodRef<COrqUIBase>& icon : m_Icons)
        icon.Reset();
}

// Icon k is bound to the solid's tree "Penal" followed by k+1, so icon 0 uses Penal1 and icon 9
// uses Penal10.
void COrqPenaltyPanel::Setup(const char* solidName, COrqUIBase* parent)
{
    Init(solidName, parent, PanelStyleFlags);
    char name[16];
    for (u32 k = 0; k < IconCount; ++k)
    {
        std::snprintf(name, sizeof name, "Penal%u", k + 1);
        // The local reference keeps the new button alive until m_Icons takes its own.
        CMwNodRef<COrqUIButton> icon(new COrqUIButton);
        icon->SetupByName(name, this, PanelStyleFlags);
        m_Icons[k] = icon.Get();
    }
    for (CMwNodRef<COrqUIEdit>* text : {&m_LapText, &m_PlaceText})
    {
        *text = new COrqUIEdit;
        (*text)->SetupOnParentTree(2, 8, "Penal5", this, true, TextStyleFlags);
        (*text)->SetFontByName(FontName);
    }
    m_CountText = new COrqUIEdit;
    // The count text is set up on the Penal4 tree with smaller arguments than the lap and place
    // texts, which share Penal5 with identical arguments. Only the positions set in BuildVisual
    // separate those two.
    m_CountText->SetupOnParentTree(1, 3, "Penal4", this, true, TextStyleFlags);
    m_CountText->SetFontByName(FontName);
}

void COrqPenaltyPanel::BuildVisual()
{
    COrqUIBase::BuildVisual();
    if (m_LapText)
    {
        m_LapText->BuildVisual();
        m_LapText->ApplyColour(1.f, 1.f, 0.f);
        m_LapText->SetPosition(LapPosition);
        // Shown by the start sequence's first update.
        m_LapText->SetShown(false);
    }
    if (m_PlaceText)
    {
        m_PlaceText->BuildVisual();
        m_PlaceText->ApplyColour(1.f, 1.f, 0.f);
        m_PlaceText->SetPosition(PlacePosition);
    }
    if (m_CountText)
    {
        m_CountText->BuildVisual();
        m_CountText->SetPosition(CountPosition);
        m_CountText->SetCharSize(m_CountText->GetCharHeight() * 0.5f, m_CountText->GetCharRatio());
        m_CountText->SetShown(false);
        m_CountText->ApplyColour(1.f, 0.f, 0.f);
    }
    for (CMwNodRef<COrqUIBase>& icon : m_Icons)
        if (icon)
        {
            icon->BuildVisual();
            icon->SetShown(false);
        }
    // Flag I, P and X and the class flag: the shaders of icons 1 to 4.
    for (u32 flag = 0; flag < FlagCount; ++flag)
        m_FlagShaders[flag] = m_Icons[1 + flag] ? m_Icons[1 + flag]->GetShader() : nullptr;
    // The penalty colour is written only when icon 5 has an element tree; otherwise the member's
    // initial values stay.
    if (m_Icons[FirstPenaltyIcon] && m_Icons[FirstPenaltyIcon]->GetElementTree())
    {
        m_PenaltyColour[0] = 0.75f;
        m_PenaltyColour[1] = 0.5f;
        m_PenaltyColour[2] = 0.75f;
    }
}

void COrqPenaltyPanel::SetRulesDock(COrqIsafDock* dock)
{
    if (dock)
        m_RulesDock = dock;
}

bool COrqPenaltyPanel::IsFlagIInEffect(const COrqReferee* referee)
{
    const COrqISAFRuleEngine* engine = referee ? referee->GetRulesEngine() : nullptr;
    // A non-null engine implies a non-null referee. The clock must be strictly between 0 and the
    // period: with a 60 s period, 30 gives true and 0 gives false.
    return engine && engine->m_PavillonI != 0 && referee->m_RaceClock > 0.f &&
           referee->m_RaceClock < COrqReferee::FlagIPeriod;
}

COrqCompetitor* COrqPenaltyPanel::LocalCompetitor() const
{
    // The mouse path has no boat argument, so it resolves the local competitor from the followed
    // mobil. A mobil that is not a toy boat passes null.
    CSceneMobil* mobil = GetBoat();
    const CSceneToyBoat* boat =
        mobil && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil) : nullptr;
    return HudLocalCompetitor(COrqReferee::GetCurrent(), boat);
}

// ---------------------------------------------------------------------------
// Per-frame step

void COrqPenaltyPanel::SetIconFlag(u32 icon, u32 flag, bool shown)
{
    COrqUIBase* element = m_Icons[icon].Get();
    if (!element)
        return;
    // The shader decides which flag an icon shows. Icon 1 carries flag P in phase 2 and flag I's
    // shader in phase 3.
    element->SetShader(m_FlagShaders[flag].Get());
    element->SetShown(shown);
}

void COrqPenaltyPanel::Update(CSceneToyBoat* boat)
{
    COrqReferee* referee = COrqReferee::GetCurrent();
    COrqCompetitor* r = HudLocalCompetitor(referee, boat);
    // With no local competitor, the panel keeps whatever it showed last frame.
    if (!r)
        return;

    // Recall and penalties.
    ShowElement(m_Icons[RecallIcon].Get(), false);
    // The recall icon, the penalty icons and the count are hidden, and m_Shown is emptied every
    // frame, then rebuilt. A penalty that is no longer an incident therefore drops off.
    for (u32 k = FirstPenaltyIcon; k < IconCount; ++k)
        ShowElement(m_Icons[k].Get(), false);
    ShowElement(m_CountText.Get(), false);
    m_Shown.SetCount(0);
    // Either kind of recall shows flag X on icon 3 by swapping in its shader.
    if (r->FindIncident(OrqIncident_Recall) || r->FindIncident(OrqIncident_RecallFlagI))
        SetIconFlag(RecallIcon, Flag_X, true);
    const COrqISAFRuleEngine* engine = referee->GetRulesEngine();
    // When the rules do not apply to this competitor, its penalties are drawn black instead of in
    // the penalty colour.
    const bool applies = engine && engine->RulesApplyTo(r);
    m_Penalties.SetCount(0);
    r->CollectIncidents(m_Penalties, OrqIncident_Penalty);
    for (COrqIncident* penalty : m_Penalties)
    {
        // Penalties after the fifth are not added to m_Shown.
        if (m_Shown.GetCount() >= MaxPenaltyIcons)
            break;
        COrqUIBase* icon = m_Icons[FirstPenaltyIcon + m_Shown.GetCount()].Get();
        // The penalty is added even when its icon is missing. This keeps m_Shown index i matched
        // to icon 5+i, which IconIncident relies on.
        m_Shown.Add(CMwNodRef<COrqIncident>(penalty));
        if (!icon)
            continue;
        icon->SetShown(true);
        if (applies)
            icon->SetColour(m_PenaltyColour[0], m_PenaltyColour[1], m_PenaltyColour[2], 1.f);
        else
            icon->SetColour(0.f, 0.f, 0.f, 1.f);
    }
    // With 7 penalties the text is 7 - (5 - 1) = 3, giving "3x". The fifth icon then stands for
    // penalties five to seven.
    if (m_Penalties.GetCount() > MaxPenaltyIcons && m_CountText)
    {
        CFastString count;
        count.Format("%ux", m_Penalties.GetCount() - (MaxPenaltyIcons - 1));
        m_CountText->SetText(count.GetText(), false);
        m_CountText->SetShown(true);
    }
    // While a penalty turn is under way, the last shown penalty icon turns white.
    if (r->IsTakingPenaltyTurn() && m_Shown.GetCount() != 0)
        if (COrqUIBase* last = m_Icons[FirstPenaltyIcon + m_Shown.GetCount() - 1].Get())
            last->SetColour(1.f, 1.f, 1.f, 1.f);

    // Lap, place and start flags from five minutes before the start.
    const f32 h = referee->m_RaceClock;
    // The clock counts down to the start and goes negative after it. Above 300 s, lap, place and
    // flags are left untouched, so the lap text stays hidden from BuildVisual.
    if (h > ClassFlagTime)
        return;
    if (m_LapText)
    {
        CFastString lap;
        // After the start, the competitor's zero-based lap is shown plus one: GetLap 0 with 3 laps
        // gives "Lap: 1/3". Before the start it reads "Lap: 0/3".
        if (h < 0.f)
            lap.Format("Lap: %u/%u", r->GetLap() + 1, referee->m_LapCount);
        else
            lap.Format("Lap: 0/%u", referee->m_LapCount);
        m_LapText->SetText(lap.GetText(), false);
        m_LapText->SetShown(true);
    }
    if (m_PlaceText)
    {
        // Place shows from the start signal onward, and only once the competitor has a nonzero
        // place.
        if (h <= 0.f)
        {
            CFastString place;
            place.Format("Pos: %u/%u", r->GetPlace(), referee->GetCompetitorCount());
            m_PlaceText->SetText(place.GetText(), false);
            m_PlaceText->SetShown(r->GetPlace() != 0);
        }
        else
            m_PlaceText->SetShown(false);
    }
    UpdateStart(h, referee);
}

void COrqPenaltyPanel::UpdateStart(f32 h, const COrqReferee* referee)
{
    // More than a second after the start, phase 4 has been reached and nothing is checked.
    if (h < -1.f)
        return;
    u32 phase = 0;
    // Example: h = 200 is at most 240 but above 60, so phase 2. Any h at or below 0 gives phase 4.
    if (h <= 0.f)
        phase = 4;
    else if (h <= LastMinute)
        phase = 3;
    else if (h <= PreparatoryTime)
        phase = 2;
    else if (h <= ClassFlagTime)
        phase = 1;
    // The phase is only raised here, so an unchanged or rewound clock does nothing and the gun
    // sounds once per phase reached.
    if (phase <= m_StartPhase)
        return;
    m_StartPhase = phase;
    if (COrqRegatta* regatta = referee->GetRegatta())
        regatta->PlayGunSound();
    // Skipped phases are not replayed. First seen at 50 s, only phase 3's flags are set.
    switch (phase)
    {
    case 1:
        SetIconFlag(0, Flag_Class, true);
        break;
    case 2:
    {
        SetIconFlag(0, Flag_Class, true);
        SetIconFlag(1, Flag_P, true);
        // The flag announces rule 30.1 for the last minute.
        const COrqISAFRuleEngine* engine = referee->GetRulesEngine();
        if (engine && engine->m_PavillonI != 0)
            SetIconFlag(2, Flag_I, true);
        break;
    }
    // In the last minute the class flag stays up. Icon 1 takes flag I's shader but is hidden, and
    // icon 2 is hidden.
    case 3:
        SetIconFlag(0, Flag_Class, true);
        SetIconFlag(1, Flag_I, false);
        ShowElement(m_Icons[2].Get(), false);
        break;
    // At the start signal, icons 0 to 2 are all hidden.
    default:
        for (u32 k = 0; k < 3; ++k)
            ShowElement(m_Icons[k].Get(), false);
        break;
    }
}

// ---------------------------------------------------------------------------
// Mouse

u32 COrqPenaltyPanel::IconIndex(const COrqUIBase* element) const
{
    // Gives IconCount (10) for null or a non-icon element, which every caller treats as no icon.
    for (u32 k = 0; element && k < IconCount; ++k)
        if (m_Icons[k].Get() == element)
            return k;
    return IconCount;
}

COrqIncident* COrqPenaltyPanel::IconIncident(u32 icon) const
{
    if (icon < FirstPenaltyIcon || icon >= IconCount)
        return nullptr;
    // Icons 5 to 8 read m_Shown entries 0 to 3. Icon 9 instead looks up the competitor's newest
    // penalty, the last one the count covers.
    if (icon + 1 < IconCount)
    {
        const u32 shown = icon - FirstPenaltyIcon;
        // An icon past the shown penalties has no incident.
        return shown < m_Shown.GetCount() ? m_Shown[shown].Get() : nullptr;
    }
    // The last icon stands for the rest: the latest penalty.
    const COrqCompetitor* r = LocalCompetitor();
    if (!r)
        return nullptr;
    CFastBuffer<COrqIncident*> penalties;
    r->CollectIncidents(penalties, OrqIncident_Penalty);
    return penalties.GetCount() != 0 ? penalties[penalties.GetCount() - 1] : nullptr;
}

void COrqPenaltyPanel::SetPickedItem(CPlugTree* tree)
{
    // Picking an icon focuses it. Any other tree clears the focus, unless the same non-icon tree
    // was picked the time before; a null tree always clears it.
    if (tree)
        for (CMwNodRef<COrqUIBase>& icon : m_Icons)
            if (icon && icon->GetElementTree() == tree)
            {
                SetFocusedElement(icon.Get());
                m_LastPicked = tree;
                return;
            }
    if (!tree || tree != m_LastPicked)
        SetFocusedElement(nullptr);
    m_LastPicked = tree;
}

void COrqPenaltyPanel::OnElementPress(COrqUIBase* element)
{
    const u32 icon = IconIndex(element);
    CFastString text;
    if (icon == RecallIcon)
        COrqIncident::GetRuleText(IsFlagIInEffect(COrqReferee::GetCurrent()) ? OrqRule_30_1 : OrqRule_29_1,
                                  text);
    else if (const COrqIncident* incident = IconIncident(icon))
        COrqIncident::GetRuleText(incident->GetRule(), text);
    else
        return;
    if (m_RulesDock)
        m_RulesDock->ShowRuleText(text.GetText());
}

void COrqPenaltyPanel::OnElementRelease(COrqUIBase*)
{
    if (m_RulesDock)
        m_RulesDock->HideRuleText();
}

void COrqPenaltyPanel::SetFocusedElement(COrqUIBase* element)
{
    COrqUIBase* previous = GetFocusedElement();
    // Focusing the same element again does nothing. Otherwise the previous element's top override
    // is removed before the new one takes focus.
    if (element == previous)
        return;
    HudRemoveTopOverride(previous);
    const u32 icon = IconIndex(element);
    CFastString tooltip;
    // Icons 0 to 4 find their flag by their current shader, so the tooltip follows the flag
    // swapped in by the start sequence. A shader matching no flag gives an empty tooltip, and so
    // does a null element, whose index 10 has no incident.
    if (icon < FirstPenaltyIcon)
    {
        constexpr u32 Slots[FlagCount] = {SlotFlagI, SlotFlagP, SlotFlagX, SlotClassFlag};
        const CPlugShader* shader = element->GetShader();
        for (u32 flag = 0; shader && flag < FlagCount; ++flag)
            if (shader == m_FlagShaders[flag].Get())
            {
                tooltip = COrqLanguage::GetString(Slots[flag]);
                break;
            }
    }
    else if (const COrqIncident* incident = IconIncident(icon))
        incident->GetText(tooltip);
    // Called with an empty text too, when no flag or incident matched.
    HudShowTooltip(this, tooltip.GetText());
    COrqUIBase::SetFocusedElement(element);
}
