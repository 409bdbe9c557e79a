// COrqBoatInfoPanel: the boat information panel of the race HUD: the boat
// speed, velocity made good, polar speed, true and apparent wind speeds as
// numbers, and needles for the heel and the true and apparent wind.
//
// Made in code by the UI player (CreateBoatInfoPanel only): no class record.
#pragma once

#include "regatta/OrqUIBase.h"

class COrqHudNeedle;
class COrqUIEdit;
class CSceneToyBoat;

class COrqBoatInfoPanel : public COrqUIBase
{
public:
    enum EText : u32
    {
        Text_Speed = 0,
        Text_MadeGood,
        Text_Polar,
        Text_TrueWind,
        Text_ApparentWind,
        TextCount,
    };
    enum ENeedle : u32
    {
        Needle_Helm = 0,
        Needle_Heel,
        Needle_Compass,
        Needle_TrueWind,
        Needle_ApparentWind,
        NeedleCount,
    };
    static constexpr f32 SpeedScale = 1.667f;

    COrqBoatInfoPanel();
    ~COrqBoatInfoPanel() override;

    // The panel, every text and needle built, boxes refreshed, shown.
    void BuildVisual() override;

    // Init with the style flags 0x40000000, then the texts and needles.
    void Setup(const char* solidName, COrqUIBase* parent);
    // Each frame from the UI player; nothing without a boat.
    void Update(CSceneToyBoat* boat);

    COrqUIEdit* GetText(u32 text) const { return text < TextCount ? m_Texts[text].Get() : nullptr; }
    COrqHudNeedle* GetNeedle(u32 needle) const
    {
        return needle < NeedleCount ? m_Needles[needle].Get() : nullptr;
    }

private:
    CMwNodRef<COrqUIEdit> m_Texts[TextCount];
    CMwNodRef<COrqHudNeedle> m_Needles[NeedleCount];
};
