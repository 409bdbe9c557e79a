/*
 * Runs the rules panel of the race HUD. It has one row per other competitor, showing the priority
 * and limit rule codes between that boat and the local one, its place and name, its flag, penalty
 * icons and a near marker, plus a text panel for a rule's wording. Setup creates every element by
 * name, BuildVisual builds them, and Update refreshes the rows on each call while no rule text is
 * shown. Pressing a code or an icon shows the wording and hides the rows through ShowRuleText; a
 * release or the side button brings them back through HideRuleText. Focus changes raise a tooltip.
 */
#include "regatta/OrqIsafDock.h"

#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqHudPanelUtil.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqIncident.h"
#include "regatta/OrqInfringement.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqMainPanel.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/Salvorin.h"
#include "scene/boat/SceneToyBoat.h"

#include <cstdio>

namespace
{
constexpr u32 TextStyleFlags = 0x41000000;
constexpr u32 RuleTextStyleFlags = 0x43000000;
constexpr u32 ButtonStyleFlags = 0x40000000;

// Creates a text element on the parent's tree with the given character count, the dock's font and
// an empty text.
CMwNodRef<COrqUIEdit> NewText(const char* name, COrqUIBase* parent, u32 chars, bool hidePlaceholder)
{
    CMwNodRef<COrqUIEdit> text(new COrqUIEdit);
    text->SetupOnParentTree(1, chars, name, parent, hidePlaceholder, TextStyleFlags);
    text->SetFontByName(COrqIsafDock::FontName);
    text->SetText("", false);
    return text;
}

// Creates a button by its element name and hands it back typed as the base class, as the row's
// button fields hold it.
CMwNodRef<COrqUIBase> NewButton(const char* name, COrqUIBase* parent, u32 flags = ButtonStyleFlags)
{
    CMwNodRef<COrqUIButton> button(new COrqUIButton);
    button->SetupByName(name, parent, flags);
    return CMwNodRef<COrqUIBase>(button.Get());
}

// Both helpers accept null, so rows whose element references are empty are passed over.
void ShowElement(COrqUIBase* element, bool shown)
{
    if (element)
        element->SetShown(shown);
}

void Build(COrqUIBase* element)
{
    if (element)
        element->BuildVisual();
}

// A rule text's placeholder tree, or null.
const CPlugTree* PlaceholderOf(const COrqUIEdit* text)
{
    return text ? text->GetPlaceholder() : nullptr;
}

// The priority or limit text of a row toward m: the rule of v's record with
// m in red, else of m's record with v in green, else empty in blue; the
// colour pulses while the record holder's current situation with the other
// boat is under the same rule.
void ShowRecord(COrqUIEdit* text, const COrqCompetitor* v, const COrqCompetitor* m, bool limit, f32& pulse)
{
    // Looks up a's limit record toward b when limit is set, else a's pair (priority) record toward
    // b.
    auto find = [limit](const COrqCompetitor* a, const COrqCompetitor* b)
    { return limit ? a->FindLimitRecord(b) : a->FindPairRecord(b); };
    const COrqInfringement* record = find(v, m);
    const bool own = record != nullptr;
    // Red when v holds the record toward m; green when only m holds one; blue with an empty text
    // when neither does.
    f32 colour[3] = {1.f, 0.f, 0.f};
    if (!record)
    {
        record = find(m, v);
        colour[0] = 0.f;
        colour[1] = 1.f;
    }
    CFastString shown;
    if (!record)
    {
        colour[1] = 0.f;
        colour[2] = 1.f;
    }
    else
    {
        CFastString id;
        COrqIncident::FormatRuleId(id, record->GetRule());
        // The shown code, such as "R18.2.b" for rule 1822, is exactly what GetRuleTextByCode looks
        // up when the text is pressed.
        shown.Format("R%s", id.GetText());
        const COrqCompetitor* holder = own ? v : m;
        const COrqCompetitor* other = own ? m : v;
        // A current situation with the same other boat and rule means the obligation is active
        // now, so the record's colour channel takes the pulse value.
        const COrqPairRecordList& situations =
            limit ? holder->m_RestrictionSituations : holder->m_KeepClearSituations;
        for (const CMwNodRef<COrqPairRecord>& situation : situations)
        {
            if (situation->m_Other != other || situation->m_Rule != record->GetRule())
                continue;
            // The pulse is shared by all rows of one Update; each matching row advances it by
            // PulseStep, and it wraps to PulseStart once past 1.
            colour[own ? 0 : 1] = pulse;
            pulse += COrqIsafDock::PulseStep;
            if (pulse > 1.f)
                pulse = COrqIsafDock::PulseStart;
            break;
        }
    }
    // The pulse has already moved when text is null, so a row without a text element still
    // advances it.
    if (!text)
        return;
    text->SetText(shown.GetText(), false);
    text->ApplyColour(colour[0], colour[1], colour[2]);
}
} // namespace

COrqIsafDock::COrqIsafDock()
{
    SetHandleName(HandleName);
}

COrqIsafDock::~COrqIsafDock()
{
    // Each row is reset to a default SRow, which drops its element references.
    for (SRow& row : m_Rows)
        row = SRow{};
    m_RuleText.Reset();
    m_Up.Reset();
    m_Down.Reset();
    m_SideButton.Reset();
    m_FlagAddresses.SetCount(0);
}

void COrqIsafDock::Setup(const char* solidName, COrqUIBase* parent)
{
    COrqHudDock::Setup(solidName, parent, Side);
    // Element names carry the row index: icon j of row i is Penalty<i><j>, and the count text is
    // Penalty<i>4.
    char name[32];
    for (u32 i = 0; i < RowCount; ++i)
    {
        SRow& row = m_Rows[i];
        std::snprintf(name, sizeof name, "NPriority0%u", i);
        row.m_Priority = NewText(name, this, 8, false);
        std::snprintf(name, sizeof name, "NLimit0%u", i);
        row.m_Limit = NewText(name, this, 8, false);
        std::snprintf(name, sizeof name, "name0%u", i);
        row.m_Name = NewText(name, this, 18, true);
        std::snprintf(name, sizeof name, "flag0%u", i);
        row.m_Flag = NewButton(name, this);
        for (u32 j = 0; j < IconCount; ++j)
        {
            std::snprintf(name, sizeof name, "Penalty%u%u", i, j);
            row.m_Icons[j] = NewButton(name, this);
        }
        std::snprintf(name, sizeof name, "Penalty%u4", i);
        row.m_Count = NewText(name, this, 3, true);
        std::snprintf(name, sizeof name, "Near0%u", i);
        row.m_Near = NewButton(name, this);
    }
    // The rule text panel is a multi-line edit with its own size, font and style flags, unlike the
    // row texts.
    m_RuleText = new COrqUIEdit;
    m_RuleText->SetupOnParentTree(RuleTextLines, RuleTextChars, RuleTextName, this, false,
                                  RuleTextStyleFlags);
    m_RuleText->SetFontByName(RuleTextFontName);
    m_Up = NewButton("upIsaf", this);
    m_Down = NewButton("downIsaf", this);
    m_SideButton = NewButton("sideIsaf", this);
}

void COrqIsafDock::BuildVisual()
{
    COrqHudDock::BuildVisual();
    for (SRow& row : m_Rows)
    {
        Build(row.m_Priority.Get());
        Build(row.m_Limit.Get());
        Build(row.m_Name.Get());
        Build(row.m_Count.Get());
        Build(row.m_Flag.Get());
        for (CMwNodRef<COrqUIBase>& icon : row.m_Icons)
        {
            Build(icon.Get());
            // Icons and the near marker start hidden; Update shows them when a competitor has
            // incidents or is near.
            ShowElement(icon.Get(), false);
        }
        Build(row.m_Near.Get());
        ShowElement(row.m_Near.Get(), false);
    }
    // When the first icon has a shader, penalty icons will be tinted dark red (0.75, 0, 0);
    // otherwise m_PenaltyColour keeps its initial value.
    if (COrqUIBase* first = m_Rows[0].m_Icons[0].Get(); first && first->GetShader())
    {
        m_PenaltyColour[0] = 0.75f;
        m_PenaltyColour[1] = 0.f;
        m_PenaltyColour[2] = 0.f;
    }
    Build(m_RuleText.Get());
    // The text panel waits for a press.
    ShowElement(m_RuleText.Get(), false);
    Build(m_Up.Get());
    Build(m_Down.Get());
    Build(m_SideButton.Get());
    RefreshBBox();
    SetShown(true);
}

// ---------------------------------------------------------------------------
// Rows

COrqCompetitor* COrqIsafDock::LocalCompetitor() const
{
    // Only a toy boat can name the local competitor; any other mobil, or none, passes null to
    // HudLocalCompetitor.
    CSceneMobil* mobil = GetBoat();
    const CSceneToyBoat* boat =
        mobil && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil) : nullptr;
    return HudLocalCompetitor(COrqReferee::GetCurrent(), boat);
}

COrqCompetitor* COrqIsafDock::RowCompetitor(u32 row) const
{
    const COrqReferee* referee = COrqReferee::GetCurrent();
    if (!referee || row >= RowCount)
        return nullptr;
    const COrqCompetitor* local = LocalCompetitor();
    // Rows are counted in referee order with the local competitor skipped, the order Update fills
    // them in, so a pressed row maps back to the boat it shows.
    u32 i = 0;
    for (u32 k = 0; k < referee->GetCompetitorCount(); ++k)
    {
        COrqCompetitor* m = referee->GetCompetitor(k);
        if (m == local)
            continue;
        if (i == row)
            return m;
        ++i;
    }
    return nullptr;
}

COrqIncident* COrqIsafDock::IconIncident(const COrqCompetitor* m, u32 icon)
{
    if (!m)
        return nullptr;
    // Icon 0 stands for a recall; an individual recall is looked for before one under flag I.
    if (icon == 0)
    {
        COrqIncident* recall = m->FindIncident(OrqIncident_Recall);
        return recall ? recall : m->FindIncident(OrqIncident_RecallFlagI);
    }
    CFastBuffer<COrqIncident*> penalties;
    m->CollectIncidents(penalties, OrqIncident_Penalty);
    const u32 count = penalties.GetCount();
    // Icons 1 and 2 are the first two penalties, and icon 3 or beyond shows the latest, so with 5
    // penalties icon 3 gives penalties[4].
    if (icon < 3)
        return icon <= count ? penalties[icon - 1] : nullptr;
    return count != 0 ? penalties[count - 1] : nullptr;
}

void COrqIsafDock::UpdateFlag(SRow& row, const COrqCompetitor* m, bool changed)
{
    // A row's flag texture is fetched when it has none, and again only when the number of
    // competitors changed, since rows may then show other boats.
    if (row.m_FlagTexture && !changed)
        return;
    CSalvorin* game = GetSalvorin();
    const COrqPlayer* player = m->GetPlayer();
    const COrqPlayerInfo* info = player ? player->GetPlayerInfo() : nullptr;
    // Without player info flag 0 is asked for; without the game the texture reference is emptied.
    row.m_FlagTexture = game ? game->GetFlagTexture(info ? info->m_Flag : 0) : CMwNodRef<CPlugBitmap>();
    HudSetFirstTexture(row.m_Flag.Get(), row.m_FlagTexture.Get(), m_FlagAddresses);
}

void COrqIsafDock::UpdatePenalties(SRow& row, COrqCompetitor* m, const COrqReferee* referee)
{
    // Everything starts hidden, so icons of incidents no longer in the list do not stay up.
    for (CMwNodRef<COrqUIBase>& icon : row.m_Icons)
        ShowElement(icon.Get(), false);
    ShowElement(row.m_Count.Get(), false);
    const COrqISAFRuleEngine* engine = referee->GetRulesEngine();
    const bool applies = engine && engine->RulesApplyTo(m);
    COrqUIBase* last = nullptr;
    u32 next = 1;
    // Incidents take icons in list order from icon 1. A recall shows icon 0 and uses no slot, and
    // incidents past the last icon get none.
    for (const CMwNodRef<COrqIncident>& incident : m->m_Incidents)
    {
        const u32 kind = incident->GetKind();
        if (kind == OrqIncident_Recall || kind == OrqIncident_RecallFlagI)
        {
            ShowElement(row.m_Icons[0].Get(), true);
            continue;
        }
        if (next >= IconCount)
            continue;
        COrqUIBase* icon = row.m_Icons[next++].Get();
        ShowElement(icon, true);
        // The penalty colour when the rules engine applies to m, black otherwise.
        if (icon && applies)
            icon->SetColour(m_PenaltyColour[0], m_PenaltyColour[1], m_PenaltyColour[2], 1.f);
        else if (icon)
            icon->SetColour(0.f, 0.f, 0.f, 1.f);
        last = icon;
    }
    // m_Penalties is one member buffer reused for every row, so it is emptied before collecting.
    m_Penalties.SetCount(0);
    m->CollectIncidents(m_Penalties, OrqIncident_Penalty);
    // With more than three penalties the count shows those beyond the first two icons: 5 penalties
    // give "x3".
    if (m_Penalties.GetCount() > 3 && row.m_Count)
    {
        CFastString count;
        count.Format("x%u", m_Penalties.GetCount() - 2);
        row.m_Count->SetText(count.GetText(), false);
        ShowElement(row.m_Count.Get(), true);
    }
    // The last icon filled turns white while m is taking a penalty turn.
    if (last && m->IsTakingPenaltyTurn())
        last->SetColour(1.f, 1.f, 1.f, 1.f);
}

void COrqIsafDock::Update(CSceneToyBoat* boat)
{
    COrqReferee* referee = COrqReferee::GetCurrent();
    // While a rule text is shown nothing is refreshed, so the rows ShowRuleText hid stay hidden.
    if (!boat || !IsShown() || !referee || m_RuleTextShown)
        return;
    COrqCompetitor* v = referee->FindCompetitorByBoat(boat);
    if (!v)
        return;
    const s32 count = static_cast<s32>(referee->GetCompetitorCount());
    // A changed competitor count makes UpdateFlag fetch each row's flag again.
    const bool changed = count != m_LastCompetitorCount;
    m_LastCompetitorCount = count;

    u32 i = 0;
    // The loop stops once all rows are filled; other competitors past RowCount get no row.
    for (u32 k = 0; k < referee->GetCompetitorCount() && i < RowCount; ++k)
    {
        COrqCompetitor* m = referee->GetCompetitor(k);
        if (m == v)
            continue;
        SRow& row = m_Rows[i];
        // Near.
        ShowElement(row.m_Near.Get(), m->FindNearRecord(v) != nullptr);
        // Flag, priority and limit.
        UpdateFlag(row, m, changed);
        ShowRecord(row.m_Priority.Get(), v, m, false, m_PriorityPulse);
        ShowRecord(row.m_Limit.Get(), v, m, true, m_LimitPulse);
        // Place and name.
        if (row.m_Name)
        {
            const COrqPlayer* player = m->GetPlayer();
            const char* name = player ? player->GetName().GetText() : "";
            CFastString shown;
            // A place of 0 shows the name alone; place 3 shows "3. " before the name.
            if (m->GetPlace() != 0)
                shown.Format("%u. %s", m->GetPlace(), name);
            else
                shown.Format("%s", name);
            row.m_Name->SetText(shown.GetText(), false);
        }
        // Rows hidden by a rule text come back.
        ShowElement(row.m_Priority.Get(), true);
        ShowElement(row.m_Limit.Get(), true);
        ShowElement(row.m_Name.Get(), true);
        ShowElement(row.m_Flag.Get(), true);
        UpdatePenalties(row, m, referee);
        ++i;
    }
    // Rows left after the last other competitor are hidden entirely.
    HideRowsFrom(i);
}

void COrqIsafDock::HideRowsFrom(u32 from)
{
    for (u32 i = from; i < RowCount; ++i)
    {
        SRow& row = m_Rows[i];
        ShowElement(row.m_Priority.Get(), false);
        ShowElement(row.m_Name.Get(), false);
        ShowElement(row.m_Limit.Get(), false);
        ShowElement(row.m_Flag.Get(), false);
        ShowElement(row.m_Near.Get(), false);
        ShowElement(row.m_Count.Get(), false);
        for (CMwNodRef<COrqUIBase>& icon : row.m_Icons)
            ShowElement(icon.Get(), false);
    }
}

// ---------------------------------------------------------------------------
// Rule text

void COrqIsafDock::ShowRuleText(const char* text)
{
    // The flag is set first, so Update leaves the rows hidden while the panel is up.
    m_RuleTextShown = true;
    if (m_RuleText)
    {
        m_RuleText->SetText(text ? text : "", false);
        m_RuleText->SetShown(true);
    }
    HideRowsFrom(0);
}

void COrqIsafDock::HideRuleText()
{
    if (!m_RuleTextShown)
        return;
    m_RuleTextShown = false;
    ShowElement(m_RuleText.Get(), false);
    const COrqReferee* referee = COrqReferee::GetCurrent();
    // Only the rows filled by the other competitors (competitor count minus one) come back: with 4
    // boats, rows 0 to 2. Icons, near markers and counts return at the next Update.
    const u32 others = referee && referee->GetCompetitorCount() > 0 ? referee->GetCompetitorCount() - 1 : 0;
    for (u32 i = 0; i < others && i < RowCount; ++i)
    {
        ShowElement(m_Rows[i].m_Priority.Get(), true);
        ShowElement(m_Rows[i].m_Limit.Get(), true);
        ShowElement(m_Rows[i].m_Name.Get(), true);
        ShowElement(m_Rows[i].m_Flag.Get(), true);
    }
}

// ---------------------------------------------------------------------------
// Mouse

bool COrqIsafDock::FindRowElement(const COrqUIBase* element, u32& row, u32& role) const
{
    if (!element)
        return false;
    for (u32 i = 0; i < RowCount; ++i)
    {
        const SRow& r = m_Rows[i];
        // On a match row holds the matching row; role is 0 for priority, 1 for limit and 2 plus j
        // for icon j.
        row = i;
        if (element == r.m_Priority.Get())
        {
            role = 0;
            return true;
        }
        if (element == r.m_Limit.Get())
        {
            role = 1;
            return true;
        }
        for (u32 j = 0; j < IconCount; ++j)
            if (element == r.m_Icons[j].Get())
            {
                role = 2 + j;
                return true;
            }
    }
    return false;
}

void COrqIsafDock::SetPickedItem(CPlugTree* tree)
{
    const COrqReferee* referee = COrqReferee::GetCurrent();
    const u32 rows = referee ? referee->GetCompetitorCount() : 0;
    if (tree)
    {
        // A pick matches a priority or limit text by its tree or its placeholder, or an icon by
        // its tree; the side button is checked after the rows.
        for (u32 i = 0; i < rows && i < RowCount; ++i)
        {
            SRow& row = m_Rows[i];
            for (COrqUIEdit* text : {row.m_Priority.Get(), row.m_Limit.Get()})
                if (text && (text->GetElementTree() == tree || PlaceholderOf(text) == tree))
                {
                    SetFocusedElement(text);
                    return;
                }
            for (CMwNodRef<COrqUIBase>& icon : row.m_Icons)
                if (icon && icon->GetElementTree() == tree)
                {
                    SetFocusedElement(icon.Get());
                    return;
                }
        }
        if (m_SideButton && m_SideButton->GetElementTree() == tree)
        {
            SetFocusedElement(m_SideButton.Get());
            return;
        }
    }
    // A null tree, or one matching none of these, goes to the dock's default handling.
    COrqHudDock::SetPickedItem(tree);
}

void COrqIsafDock::OnElementPress(COrqUIBase* element)
{
    u32 row = 0;
    u32 role = 0;
    if (FindRowElement(element, row, role))
    {
        CFastString text;
        // A priority or limit text holds its rule code, so its shown text is the lookup key; an
        // empty text finds nothing, and an empty panel opens.
        if (role < 2)
        {
            const CFastString code = static_cast<COrqUIEdit*>(element)->GetText();
            COrqIncident::GetRuleTextByCode(code.GetText(), text);
            ShowRuleText(text.GetText());
        }
        else if (const COrqIncident* incident = IconIncident(RowCompetitor(row), role - 2))
        {
            // The icon's incident supplies the rule; an icon with no incident opens nothing.
            COrqIncident::GetRuleText(incident->GetRule(), text);
            ShowRuleText(text.GetText());
        }
        return;
    }
    // The up and down buttons take no action on a press here.
    if (element && (element == m_Up.Get() || element == m_Down.Get()))
        return;
    if (element && element == m_SideButton.Get())
    {
        HideRuleText();
        return;
    }
    // Other elements fall through to the dock's default action.
    COrqHudDock::OnElementAction(element);
}

void COrqIsafDock::OnElementRelease(COrqUIBase*)
{
    // Any release hides the panel, so the wording stays up only while the press is held.
    HideRuleText();
}

void COrqIsafDock::SetFocusedElement(COrqUIBase* element)
{
    COrqUIBase* previous = GetFocusedElement();
    // Focusing the same element again leaves its tooltip and override as they are.
    if (element == previous)
        return;
    // The previous element's top override is removed before the new focus is set.
    HudRemoveTopOverride(previous);

    CFastString tooltip;
    u32 row = 0;
    u32 role = 0;
    if (FindRowElement(element, row, role))
    {
        if (role < 2)
        {
            const CFastString text = static_cast<COrqUIEdit*>(element)->GetText();
            // An empty priority text gives an empty tooltip; the limit's
            // prefix stands whatever the text holds.
            if (role == 1 || text.GetLength() != 0)
                tooltip.Format("%s%s", role == 0 ? "Priority : " : "Limit : ", text.GetText());
        }
        else if (const COrqIncident* incident = IconIncident(RowCompetitor(row), role - 2))
        {
            // A recall reads as the message line told it, one text per rule:
            // over the line at the signal (29.1), or back round an end under
            // flag I (30.1).
            if (incident->GetKind() == OrqIncident_Recall)
                tooltip = COrqLanguage::GetString(COrqISAFRuleEngine::SlotRecall);
            else if (incident->GetKind() == OrqIncident_RecallFlagI)
                tooltip = COrqLanguage::GetString(COrqISAFRuleEngine::SlotRecallRoundEnd);
            else
                incident->GetText(tooltip);
        }
    }
    else if (element && (element == m_Up.Get() || element == m_Down.Get() || element == m_SideButton.Get()))
    {
        // The three navigation buttons get the focus shader as an override on their tree, while
        // row elements get a tooltip instead.
        CPlugTree* tree = element->GetElementTree();
        if (CPlugShader* focus = COrqMainPanel::GetButtonShader(COrqMainPanel::Shader_Focus); tree && focus)
            tree->AddShaderOverride(focus);
    }
    // The tooltip is passed on even when empty, as it is for elements outside the rows.
    HudShowTooltip(this, tooltip.GetText());
    COrqUIBase::SetFocusedElement(element);
}
