// COrqEfficiencyDock: the folding gauge of the boat's efficiency against its
// polar speed, one needle turning about Z from -pi/2 (0 %) to +pi/2 (100 %).
#pragma once

#include "regatta/OrqHudDock.h"

class COrqHudNeedle;
class CSceneToyBoat;

class COrqEfficiencyDock : public COrqHudDock
{
public:
    static constexpr const char* HandleName = "dockEfficacite";
    static constexpr const char* NeedleName = "flecheEfficacite";

    COrqEfficiencyDock();
    // Releases the needle.
    ~COrqEfficiencyDock() override;

    // The dock's build, the needle's, the boxes refreshed, shown.
    void BuildVisual() override;

    // The dock on side 0 with its needle on Z.
    void Setup(const char* solidName, COrqUIBase* parent);
    // Needle angle pi/2 - pi x value.
    void SetValue(f32 value);
    // The boat's efficiency in percent: value 1 - percent x 0.01.
    void SetEfficiency(f32 percent);
    // Each frame from the UI player; nothing without a boat.
    void Update(CSceneToyBoat* boat);

    COrqHudNeedle* GetNeedle() const { return m_Needle.Get(); }

private:
    CMwNodRef<COrqHudNeedle> m_Needle;
};
