/*
 * Drives the heel needle. SetHeel divides the heel by a quarter turn and negates it, and SetValue
 * multiplies it back, so the needle angle comes out equal to the heel.
 */
#include "regatta/OrqHeelDock.h"

#include "geometry/GmMath.h"
#include "regatta/OrqHudNeedle.h"
#include "scene/boat/SceneToyBoat.h"

COrqHeelDock::COrqHeelDock() { SetHandleName(HandleName); }

COrqHeelDock::~COrqHeelDock() { m_Needle.Reset(); }

void COrqHeelDock::Setup(const char* solidName, COrqUIBase* parent)
{
    COrqHudDock::Setup(solidName, parent, 0);
    m_Needle = new COrqHudNeedle;
    m_Needle->Setup(NeedleName, this, 2);
}

void COrqHeelDock::BuildVisual()
{
    COrqHudDock::BuildVisual();
    if (m_Needle)
        m_Needle->BuildVisual();
    RefreshBBox();
    SetShown(true);
}

void COrqHeelDock::SetValue(f32 value)
{
    if (m_Needle)
        m_Needle->SetAngle(-(GmPi * 0.5f) * value);
}

// Example: a heel of 0.3 rad gives a value of about -0.19 and a needle angle of 0.3.
void COrqHeelDock::SetHeel(f32 heel) { SetValue(-heel / (GmPi * 0.5f)); }

void COrqHeelDock::Update(CSceneToyBoat* boat)
{
    if (boat)
        SetHeel(boat->m_fGite);
}
