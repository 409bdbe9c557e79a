// COrqCompassDock: the compass of the race HUD: a rose turned by the boat's
// heading, needles for the true and apparent wind and the stream, and the
// apparent wind's speed and angle and the stream's direction and speed.
//
// A folding dock made in code by the UI player: no class record.
#pragma once

#include "regatta/OrqHudDock.h"

class COrqHudNeedle;
class COrqUIEdit;
class CSceneToyBoat;

class COrqCompassDock : public COrqHudDock
{
public:
    static constexpr const char* HandleName = "dockCompas";
    static constexpr u32 Side = 0;
    static constexpr const char* FontName = "Dredwerkz.Font.Knv";

    enum ENeedle : u32
    {
        Needle_Rose = 0,
        Needle_TrueWind,
        Needle_ApparentWind,
        Needle_Stream,
        NeedleCount,
    };
    enum EText : u32
    {
        Text_WindSpeed = 0,
        Text_WindAngle,
        Text_StreamSpeed,
        Text_StreamDirection,
        TextCount,
    };

    COrqCompassDock();
    ~COrqCompassDock() override;

    // The dock, every element built, boxes refreshed, shown.
    void BuildVisual() override;
    // The wind and stream needles by their trees, the texts by their trees
    // or placeholders; else the dock's behaviour.
    void SetPickedItem(CPlugTree* tree) override;
    // The dock's (the handle only).
    void OnElementAction(COrqUIBase* element) override;
    // The tooltips (language strings 36 to 42), no highlight.
    void SetFocusedElement(COrqUIBase* element) override;

    // The dock on side 0, then the needles on Z and the texts.
    void Setup(const char* solidName, COrqUIBase* parent);
    // Each frame from the UI player; nothing while folded and still.
    void Update(CSceneToyBoat* boat);

    COrqHudNeedle* GetNeedle(u32 needle) const
    {
        return needle < NeedleCount ? m_Needles[needle].Get() : nullptr;
    }
    COrqUIEdit* GetText(u32 text) const { return text < TextCount ? m_Texts[text].Get() : nullptr; }

private:
    CMwNodRef<COrqHudNeedle> m_Needles[NeedleCount];
    CMwNodRef<COrqUIEdit> m_Texts[TextCount];
};
