// COrqHeelDock: the folding gauge of the boat's heel, one needle turning
// about Z by the heel angle itself.
#pragma once

#include "regatta/OrqHudDock.h"

class COrqHudNeedle;
class CSceneToyBoat;

class COrqHeelDock : public COrqHudDock
{
public:
    static constexpr const char* HandleName = "dockGite";
    static constexpr const char* NeedleName = "flecheGite";

    COrqHeelDock();
    // Releases the needle.
    ~COrqHeelDock() override;

    // The dock's build, the needle's, the boxes refreshed, shown.
    void BuildVisual() override;

    // The dock on side 0 with its needle on Z.
    void Setup(const char* solidName, COrqUIBase* parent);
    // Needle angle -(pi/2) x value.
    void SetValue(f32 value);
    // The boat's heel in radians: value -heel / (pi/2).
    void SetHeel(f32 heel);
    // Each frame from the UI player; nothing without a boat.
    void Update(CSceneToyBoat* boat);

    COrqHudNeedle* GetNeedle() const { return m_Needle.Get(); }

private:
    CMwNodRef<COrqHudNeedle> m_Needle;
};
