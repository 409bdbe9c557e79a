/*
 * Builds and updates the end-of-race results panel. Setup creates eight rows of three texts and a
 * flag button under the panel. BuildVisual builds those rows and hides the panel. Update runs each
 * frame and refills the rows from the current referee's rules engine. It shows the panel only once
 * the local player's finish is found, then fills the finishers in order, then the retired boats,
 * and hides the rows left over. Flag textures come from a per-panel cache keyed by flag code, and
 * each row remembers the texture it last showed so that it is set again only when it changes.
 */
#include "regatta/OrqResultsPanel.h"

#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "regatta/OrqCompetitor.h"
#include "regatta/OrqHudPanelUtil.h"
#include "regatta/OrqISAFRuleEngine.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqPairRecord.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqUIButton.h"
#include "regatta/OrqUIEdit.h"
#include "regatta/Salvorin.h"

#include <cstdio>

namespace
{
constexpr u32 PanelStyleFlags = 0x40000000;
constexpr u32 TextStyleFlags = 0x41000000;

// Creates an edit text under parent, set up with the text style flags and the panel's font.
CMwNodRef<COrqUIEdit> NewText(const char* name, COrqUIBase* parent, u32 chars)
{
    CMwNodRef<COrqUIEdit> text(new COrqUIEdit);
    text->SetupOnParentTree(1, chars, name, parent, true, TextStyleFlags);
    text->SetFontByName(COrqResultsPanel::FontName);
    return text;
}

// Does nothing for a null text, so a row with a missing element can still be coloured.
void Colour(COrqUIEdit* text, f32 r, f32 g, f32 b)
{
    if (text)
        text->ApplyColour(r, g, b);
}
} // namespace

COrqResultsPanel::COrqResultsPanel() = default;

COrqResultsPanel::~COrqResultsPanel()
{
    // Rows are reset before the flag cache is emptied, since each row's shown flag points to a
    // texture that the cache holds.
    for (SRow& row : m_Rows)
        row = SRow{};
    m_FlagAddresses.SetCount(0);
    m_FlagCache.SetCount(0);
}

void COrqResultsPanel::Setup(const char* solidName, COrqUIBase* parent)
{
    Init(solidName, parent, PanelStyleFlags);
    char name[16];
    for (u32 i = 0; i < RowCount; ++i)
    {
        SRow& row = m_Rows[i];
        // Element names carry a 0 before the row index: row 3 gives "position03", "AName03",
        // "time03" and "Aflag03".
        std::snprintf(name, sizeof name, "position0%u", i);
        row.m_Place = NewText(name, this, 1);
        std::snprintf(name, sizeof name, "AName0%u", i);
        row.m_Name = NewText(name, this, 16);
        std::snprintf(name, sizeof name, "time0%u", i);
        row.m_Time = NewText(name, this, 13);
        std::snprintf(name, sizeof name, "Aflag0%u", i);
        CMwNodRef<COrqUIButton> flag(new COrqUIButton);
        flag->SetupByName(name, this, PanelStyleFlags);
        row.m_Flag = flag.Get();
    }
}

void COrqResultsPanel::BuildVisual()
{
    COrqUIBase::BuildVisual();
    for (u32 i = 0; i < RowCount; ++i)
    {
        SRow& row = m_Rows[i];
        if (row.m_Place)
        {
            row.m_Place->BuildVisual();
            CFastString place;
            // The place text is preset to the row's 1-based index; Update rewrites it later, with
            // "-" for retired boats.
            place.Format("%u", i + 1);
            row.m_Place->SetText(place.GetText(), false);
        }
        if (row.m_Name)
            row.m_Name->BuildVisual();
        if (row.m_Time)
        {
            row.m_Time->BuildVisual();
            row.m_Time->ApplyColour(1.f, 1.f, 1.f);
        }
        if (row.m_Flag)
            row.m_Flag->BuildVisual();
    }
    // The bounding box is refreshed after every row is built so that it covers them; the panel
    // then stays hidden until Update finds the local player's finish.
    RefreshBBox();
    SetShown(false);
}

CFastString COrqResultsPanel::FormatRaceTime(f32 t)
{
    // After the start t is negative, so -t truncated gives the elapsed whole seconds: t = -83.456
    // gives whole -83, s 83, 0 hours, 1 minute, 23 seconds and hundredths -8300 - (-8345) = 45, so
    // "00:01:23.45".
    const s32 whole = static_cast<s32>(t); // toward zero
    const s32 s = static_cast<s32>(-t);
    const s32 hours = s / 3600;
    const s32 minutes = (-whole - hours * 3600) / 60;
    const s32 seconds = s - (hours * 60 + minutes) * 60;
    const s32 hundredths = whole * 100 - static_cast<s32>(t * 100.f);
    CFastString text;
    text.Format("%02d:%02d:%02d.%02d", hours, minutes, seconds, hundredths);
    return text;
}

CPlugBitmap* COrqResultsPanel::GetFlagTexture(u32 code)
{
    // Searches the cache linearly; on a miss the entry is added whether or not the game returned a
    // texture, so each code asks the game at most once.
    for (const SFlag& flag : m_FlagCache)
        if (flag.m_Code == code)
            return flag.m_Texture.Get();
    SFlag flag;
    flag.m_Code = code;
    if (CSalvorin* game = GetSalvorin())
        flag.m_Texture = game->GetFlagTexture(code);
    m_FlagCache.Add(flag);
    return flag.m_Texture.Get();
}

void COrqResultsPanel::ShowRow(SRow& row, bool shown)
{
    // The four elements are walked as base pointers so that one null check covers each of them.
    for (COrqUIBase* element :
         {static_cast<COrqUIBase*>(row.m_Place.Get()), static_cast<COrqUIBase*>(row.m_Name.Get()),
          static_cast<COrqUIBase*>(row.m_Time.Get()), row.m_Flag.Get()})
        if (element)
            element->SetShown(shown);
}

bool COrqResultsPanel::IsLocalResult(const COrqPairRecord& result, const CFastString& localName,
                                     const COrqPlayerInfo* localInfo)
{
    // Two players may well have the same name (every copy starts as
    // "Player 1"): where both sides know their player, that decides.
    if (result.m_PlayerInfo != nullptr && localInfo != nullptr)
        return result.m_PlayerInfo == localInfo;
    return result.m_Name.Compare(localName) == 0;
}

void COrqResultsPanel::FillRow(SRow& row, const COrqPairRecord& result, const char* place, const char* time)
{
    // The flag is reassigned only when its texture differs from the one last shown, and
    // m_ShownFlag changes only when the assignment succeeds, so a failed assignment is tried again
    // next frame.
    if (CPlugBitmap* texture = GetFlagTexture(result.m_Flag); texture && texture != row.m_ShownFlag)
        if (HudSetFirstTexture(row.m_Flag.Get(), texture, m_FlagAddresses))
            row.m_ShownFlag = texture;
    if (row.m_Place)
        row.m_Place->SetText(place, false);
    if (row.m_Name)
    {
        CFastString name;
        name.Format("%s", result.m_Name.GetText());
        row.m_Name->SetText(name.GetText(), false);
    }
    if (row.m_Time)
        row.m_Time->SetText(time, false);
    ShowRow(row, true);
}

void COrqResultsPanel::Update(CSceneToyBoat* boat)
{
    const COrqReferee* referee = COrqReferee::GetCurrent();
    const COrqISAFRuleEngine* engine = referee ? referee->GetRulesEngine() : nullptr;
    if (!engine)
        return;
    const COrqCompetitor* local = HudLocalCompetitor(referee, boat);
    const COrqPlayer* player = local ? local->GetPlayer() : nullptr;
    const CFastString localName = player ? player->GetName() : CFastString();
    const COrqPlayerInfo* localInfo = player ? player->GetPlayerInfo() : nullptr;

    const auto& results = engine->GetResults();
    // mine starts at the count as a not-found marker, and the loop stops at the first matching
    // result.
    u32 mine = results.GetCount();
    for (u32 i = 0; i < results.GetCount() && mine == results.GetCount(); ++i)
        if (IsLocalResult(*results[i], localName, localInfo))
            mine = i;
    // Without a local finish the panel is left as it is, which after BuildVisual means hidden.
    if (mine == results.GetCount())
        return;
    SetShown(true);
    u32 row = 0;
    for (; row < results.GetCount() && row < RowCount; ++row)
    {
        SRow& shown = m_Rows[row];
        CFastString place;
        place.Format("%u", row + 1);
        FillRow(shown, *results[row], place.GetText(), FormatRaceTime(results[row]->m_Time).GetText());
        // The local row gets green and blue of 0, which is red; it is highlighted only when its
        // place falls within the first eight rows.
        const f32 other = row == mine ? 0.f : 1.f;
        Colour(shown.m_Place.Get(), 1.f, other, other);
        Colour(shown.m_Name.Get(), 1.f, other, other);
        Colour(shown.m_Time.Get(), 1.f, other, other);
    }
    // The boats that left unfinished: never this player's own row.
    const auto& retired = engine->GetRetired();
    // Retired boats take the rows after the finishers, with row carrying on from the last finisher
    // row, until all eight rows are used.
    for (u32 j = 0; j < retired.GetCount() && row < RowCount; ++j, ++row)
    {
        SRow& shown = m_Rows[row];
        FillRow(shown, *retired[j], "-", COrqLanguage::GetString(COrqLanguage::SlotRetired));
        Colour(shown.m_Place.Get(), 1.f, 1.f, 1.f);
        Colour(shown.m_Name.Get(), 1.f, 1.f, 1.f);
        Colour(shown.m_Time.Get(), 1.f, 1.f, 1.f);
    }
    // Rows not filled this frame are hidden, so a shorter list never leaves stale rows showing.
    for (; row < RowCount; ++row)
        ShowRow(m_Rows[row], false);
}
