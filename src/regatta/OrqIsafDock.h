// COrqIsafDock: the rules dock of the race HUD. One row for each other boat
// of the race (the first seven of the referee's list after the local boat):
// the rule that gives one of the two boats priority and the rule that limits
// one of them (red when the local boat is the one bound, green when the
// other boat is, pulsing while the situation is live), whether it is near,
// its place, name and flag, and its penalties. Pressing a rule or a penalty
// shows the rule's full text in the text panel, every row hidden, until the
// mouse button is released.
//
// A folding dock made in code by the UI player: no class record.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "regatta/OrqHudDock.h"

class COrqCompetitor;
class COrqIncident;
class COrqReferee;
class COrqUIEdit;
class CPlugBitmap;
class CPlugBitmapAddress;
class CSceneToyBoat;

class COrqIsafDock : public COrqHudDock
{
public:
    static constexpr const char* HandleName = "dockIsaf";
    static constexpr u32 Side = 1;
    // A race has at most eight boats: seven others.
    static constexpr u32 RowCount = 7;
    // Icon 0 the recall, 1 to 3 the penalties.
    static constexpr u32 IconCount = 4;
    static constexpr const char* FontName = "Arial.Font.knv";
    static constexpr const char* RuleTextFontName = "Arial.Font.Knv";
    static constexpr const char* RuleTextName = "polySurface34";
    static constexpr u32 RuleTextLines = 12;
    static constexpr u32 RuleTextChars = 60;
    static constexpr f32 PulseStart = 0.2f;
    static constexpr f32 PulseStep = 0.1f;

    struct SRow
    {
        CMwNodRef<COrqUIEdit> m_Priority;
        CMwNodRef<COrqUIEdit> m_Limit;
        CMwNodRef<COrqUIEdit> m_Name;
        CMwNodRef<COrqUIBase> m_Flag;
        CMwNodRef<COrqUIBase> m_Icons[IconCount];
        CMwNodRef<COrqUIEdit> m_Count;
        CMwNodRef<COrqUIBase> m_Near;
        CMwNodRef<CPlugBitmap> m_FlagTexture;
    };

    COrqIsafDock();
    // Releases every element, the cached flag textures and the bitmap
    // addresses made for the flags.
    ~COrqIsafDock() override;

    // The dock, every row's texts and flag built, the icons and the near
    // marks built and hidden, the text panel built and hidden, the three
    // buttons built; shown.
    void BuildVisual() override;
    // A row's rule text (its tree or placeholder) or penalty icon, or
    // sideIsaf, becomes the focused element; else the dock's behaviour.
    void SetPickedItem(CPlugTree* tree) override;
    // Rule texts and penalty icons show their rule's text; sideIsaf hides it;
    // any other element gets the dock's action.
    void OnElementPress(COrqUIBase* element) override;
    // Hides the rule text.
    void OnElementRelease(COrqUIBase* element) override;
    // Hover highlight of the three buttons and the tooltip of the rule texts
    // and penalty icons on the owner's message line.
    void SetFocusedElement(COrqUIBase* element) override;

    // The dock on side 1, then the rows' elements, the text panel and the
    // three buttons.
    void Setup(const char* solidName, COrqUIBase* parent);
    // Each frame from the UI player.
    void Update(CSceneToyBoat* boat);

    // The text in the text panel, every row hidden.
    void ShowRuleText(const char* text);
    // Only while a rule text is shown: the panel hidden, the rows of the
    // other competitors shown again.
    void HideRuleText();
    // Rows n to 6 hidden.
    void HideRowsFrom(u32 row);

    const SRow& GetRow(u32 row) const { return m_Rows[row < RowCount ? row : 0]; }
    COrqUIEdit* GetRuleText() const { return m_RuleText.Get(); }
    COrqUIBase* GetUpButton() const { return m_Up.Get(); }
    COrqUIBase* GetDownButton() const { return m_Down.Get(); }
    COrqUIBase* GetSideButton() const { return m_SideButton.Get(); }
    bool IsRuleTextShown() const { return m_RuleTextShown; }
    f32 GetPriorityPulse() const { return m_PriorityPulse; }
    f32 GetLimitPulse() const { return m_LimitPulse; }
    const f32* GetPenaltyColour() const { return m_PenaltyColour; }
    u32 GetFlagAddressCount() const { return m_FlagAddresses.GetCount(); }

private:
    // The other competitor a row shows (the row-th after skipping the local
    // one), or null.
    COrqCompetitor* RowCompetitor(u32 row) const;
    // The local competitor of the owner's boat, or null.
    COrqCompetitor* LocalCompetitor() const;
    // The incident a penalty icon stands for: 0 the recall (kind 2, else 3),
    // 1 and 2 the first and second penalties, 3 the last one.
    static COrqIncident* IconIncident(const COrqCompetitor* m, u32 icon);
    void UpdateFlag(SRow& row, const COrqCompetitor* m, bool changed);
    void UpdatePenalties(SRow& row, COrqCompetitor* m, const COrqReferee* referee);
    // Finds the row and the role of an element: 0 priority, 1 limit,
    // 2 + j penalty icon j; false when none.
    bool FindRowElement(const COrqUIBase* element, u32& row, u32& role) const;

    SRow m_Rows[RowCount];
    CMwNodRef<COrqUIEdit> m_RuleText;
    CMwNodRef<COrqUIBase> m_Up;
    CMwNodRef<COrqUIBase> m_Down;
    CMwNodRef<COrqUIBase> m_SideButton;
    CFastBuffer<CMwNodRef<CPlugBitmapAddress>> m_FlagAddresses;
    f32 m_PriorityPulse = PulseStart;
    f32 m_LimitPulse = PulseStart;
    f32 m_PenaltyColour[3] = {0.75f, 0.0f, 0.0f};
    s32 m_LastCompetitorCount = -1;
    bool m_RuleTextShown = false;
    // Reused each frame.
    CFastBuffer<COrqIncident*> m_Penalties;
};
