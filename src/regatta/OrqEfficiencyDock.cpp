/*
 * Drives the efficiency needle. Update passes the boat's percentage, SetEfficiency turns it into a
 * reversed fraction, and SetValue maps that fraction to an angle.
 */
#include "regatta/OrqEfficiencyDock.h"

#include "geometry/GmMath.h"
#include "regatta/OrqHudNeedle.h"
#include "scene/boat/SceneToyBoat.h"

COrqEfficiencyDock::COrqEfficiencyDock() { SetHandleName(HandleName); }

COrqEfficiencyDock::~COrqEfficiencyDock() { m_Needle.Reset(); }

void COrqEfficiencyDock::Setup(const char* solidName, COrqUIBase* parent)
{
    COrqHudDock::Setup(solidName, parent, 0);
    m_Needle = new COrqHudNeedle;
    m_Needle->Setup(NeedleName, this, 2);
}

void COrqEfficiencyDock::BuildVisual()
{
    COrqHudDock::BuildVisual();
    if (m_Needle)
        m_Needle->BuildVisual();
    RefreshBBox();
    SetShown(true);
}

void COrqEfficiencyDock::SetValue(f32 value)
{
    if (m_Needle)
        m_Needle->SetAngle(GmPi * 0.5f - GmPi * value);
}

// Worked: 100 % gives value 0 and angle pi/2; 50 % gives 0.5 and angle 0; 0 % gives 1 and angle
// -pi/2.
void COrqEfficiencyDock::SetEfficiency(f32 percent) { SetValue(1.0f - percent * 0.01f); }

void COrqEfficiencyDock::Update(CSceneToyBoat* boat)
{
    if (boat)
        SetEfficiency(boat->m_fEfficacite);
}
