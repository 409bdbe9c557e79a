// COrqPenaltyPanel: the HUD panel of the start sequence and the local boat's
// penalties. Icons 0 to 2 show the start flags (class flag, flag P, flag I)
// as the clock passes 5:00, 4:00, 1:00 and 0:00 before the start, each step
// with the starting gun; icon 3 the individual-recall flag X; icons 5 to 9
// the penalties (a count "Nx" when there are more than five); two texts the
// lap and the place. The flag shaders are those the solid gives icons 1 to 4.
// Pressing the recall or a penalty shows its rule's text on the rules dock.
//
// Made in code by the UI player: no class record.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "regatta/OrqUIBase.h"

class COrqCompetitor;
class COrqIncident;
class COrqIsafDock;
class COrqReferee;
class COrqUIEdit;
class CPlugShader;
class CSceneToyBoat;

class COrqPenaltyPanel : public COrqUIBase
{
public:
    static constexpr u32 IconCount = 10;
    static constexpr u32 RecallIcon = 3;
    static constexpr u32 FirstPenaltyIcon = 5;
    static constexpr const char* FontName = "Arial.Font.knv";
    // Language slots of the flags' tooltips.
    static constexpr u32 SlotFlagI = 22;
    static constexpr u32 SlotFlagP = 23;
    static constexpr u32 SlotFlagX = 24;
    static constexpr u32 SlotClassFlag = 25;
    // Where the lap, place and count texts stand in the panel.
    static constexpr GmVec3 LapPosition{-4.5f, -1.051f, 0.0144f};
    static constexpr GmVec3 PlacePosition{-4.5f, -0.811f, 0.0144f};
    static constexpr GmVec3 CountPosition{-4.6f, -0.511f, 0.0144f};

    enum EFlag : u32
    {
        Flag_I = 0,
        Flag_P,
        Flag_X,
        Flag_Class,
        FlagCount,
    };

    COrqPenaltyPanel();
    ~COrqPenaltyPanel() override;

    // The panel, the texts (yellow lap and place, the red count at half
    // height, hidden), the ten icons built and hidden; the flag shaders taken
    // from icons 1 to 4 and the penalty colour when icon 5 exists. The lap
    // text stays hidden until the start sequence shows it.
    void BuildVisual() override;
    // Each of the ten icons by its tree.
    void SetPickedItem(CPlugTree* tree) override;
    // The recall icon: the text of rule 30.1 while flag I is in effect, else
    // of 29.1; a penalty icon: its penalty's rule text.
    void OnElementPress(COrqUIBase* element) override;
    // The rules dock's text hidden.
    void OnElementRelease(COrqUIBase* element) override;
    // Tooltips: the flags by their current shader, the penalties by their
    // incident's text.
    void SetFocusedElement(COrqUIBase* element) override;
    // The dock that shows the rule texts; null is ignored.
    virtual void SetRulesDock(COrqIsafDock* dock);

    // Init with the style flags 0x40000000, then the icons and the texts.
    void Setup(const char* solidName, COrqUIBase* parent);
    // Each frame from the UI player.
    void Update(CSceneToyBoat* boat);

    // Flag I is in effect during the referee's flag I period: the rules
    // engine's rule-30.1 setting on and the race clock within the last
    // minute before the start signal.
    static bool IsFlagIInEffect(const COrqReferee* referee);

    COrqUIBase* GetIcon(u32 icon) const { return icon < IconCount ? m_Icons[icon].Get() : nullptr; }
    COrqUIEdit* GetLapText() const { return m_LapText.Get(); }
    COrqUIEdit* GetPlaceText() const { return m_PlaceText.Get(); }
    COrqUIEdit* GetCountText() const { return m_CountText.Get(); }
    CPlugShader* GetFlagShader(u32 flag) const
    {
        return flag < FlagCount ? m_FlagShaders[flag].Get() : nullptr;
    }
    u32 GetStartPhase() const { return m_StartPhase; }
    COrqIsafDock* GetRulesDock() const { return m_RulesDock.Get(); }
    const f32* GetPenaltyColour() const { return m_PenaltyColour; }
    u32 GetShownPenaltyCount() const { return m_Shown.GetCount(); }

private:
    COrqCompetitor* LocalCompetitor() const;
    // The incident a penalty icon stands for: icons 5 to 8 those shown, icon
    // 9 the local boat's last penalty; null otherwise.
    COrqIncident* IconIncident(u32 icon) const;
    u32 IconIndex(const COrqUIBase* element) const;
    void SetIconFlag(u32 icon, u32 flag, bool shown);
    void UpdateStart(f32 clock, const COrqReferee* referee);

    CMwNodRef<COrqUIBase> m_Icons[IconCount];
    CMwNodRef<COrqUIEdit> m_LapText;
    CMwNodRef<COrqUIEdit> m_PlaceText;
    CMwNodRef<COrqUIEdit> m_CountText;
    CMwNodRef<CPlugShader> m_FlagShaders[FlagCount];
    f32 m_PenaltyColour[3] = {0.75f, 0.5f, 0.75f};
    CFastBuffer<CMwNodRef<COrqIncident>> m_Shown;
    u32 m_StartPhase = 0;
    CMwNodRef<COrqIsafDock> m_RulesDock;
    CPlugTree* m_LastPicked = nullptr; // weak
    // Reused each frame.
    CFastBuffer<COrqIncident*> m_Penalties;
};
