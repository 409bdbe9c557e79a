/*
 * Builds and refreshes the boat information panel. Setup creates five edit texts and five needles
 * under the panel by their solid names, BuildVisual builds the panel and then each of them, and
 * Update writes the boat's values into them each frame. The texts and needles are held by
 * reference in arrays indexed by the EText and ENeedle enums, in the order of the name tables.
 */
#include "regatta/OrqBoatInfoPanel.h"

#include "foundation/base/NumericLocale.h"
#include "regatta/OrqHudNeedle.h"
#include "regatta/OrqUIEdit.h"
#include "scene/boat/SceneToyBoat.h"

namespace
{
constexpr u32 PanelStyleFlags = 0x40000000;
constexpr u32 TextStyleFlags = 0x43000000;
// Names in EText order: TextNames[i] is the solid of text i, and NeedleNames follows ENeedle the
// same way.
constexpr const char* TextNames[COrqBoatInfoPanel::TextCount] = {"Vit_Reel", "Vit_Cib", "Vit_Pol", "Vit_VR",
                                                                 "Vit_VA"};
constexpr const char* NeedleNames[COrqBoatInfoPanel::NeedleCount] = {"Dir_Barre", "Dir_Gite", "Compas",
                                                                     "Dir_VR", "Dir_VA"};
} // namespace

COrqBoatInfoPanel::COrqBoatInfoPanel() = default;

COrqBoatInfoPanel::~COrqBoatInfoPanel()
{
    for (CMwNodRef<COrqUIEdit>& text : m_Texts)
        text.Reset();
    for (CMwNodRef<COrqHudNeedle>& needle : m_Needles)
        needle.Reset();
}

void COrqBoatInfoPanel::Setup(const char* solidName, COrqUIBase* parent)
{
    Init(solidName, parent, PanelStyleFlags);
    for (u32 i = 0; i < TextCount; ++i)
    {
        m_Texts[i] = new COrqUIEdit;
        m_Texts[i]->SetupOnParentTree(1, 5, TextNames[i], this, true, TextStyleFlags);
    }
    for (u32 i = 0; i < NeedleCount; ++i)
    {
        m_Needles[i] = new COrqHudNeedle;
        m_Needles[i]->Setup(NeedleNames[i], this, 2);
    }
}

void COrqBoatInfoPanel::BuildVisual()
{
    COrqUIBase::BuildVisual();
    for (CMwNodRef<COrqUIEdit>& text : m_Texts)
        if (text)
            text->BuildVisual();
    for (CMwNodRef<COrqHudNeedle>& needle : m_Needles)
        if (needle)
            needle->BuildVisual();
    RefreshBBox();
    SetShown(true);
}

void COrqBoatInfoPanel::Update(CSceneToyBoat* boat)
{
    if (!boat)
        return;
    // Values in EText order. Speed and velocity made good are scaled by SpeedScale: a speed of 6
    // shows as 10.0 (6 × 1.667 = 10.002, one decimal).
    const f32 values[TextCount] = {boat->m_fSpeed * SpeedScale, boat->m_fVmgSpeed * SpeedScale,
                                   boat->GetDisplayPolarSpeed(), boat->m_fVentIntense,
                                   boat->m_fApparantWindIntensity};
    CNumericLocaleScope locale;
    for (u32 i = 0; i < TextCount; ++i)
        if (m_Texts[i])
        {
            CFastString text;
            text.Format("%.1f", static_cast<double>(values[i]));
            m_Texts[i]->SetText(text.GetText(), false);
        }
    // Only the heel and the two wind needles follow the boat here; the helm and compass needles
    // are left as they are.
    if (m_Needles[Needle_Heel])
        m_Needles[Needle_Heel]->SetAngle(boat->m_fGite);
    if (m_Needles[Needle_TrueWind])
        m_Needles[Needle_TrueWind]->SetAngle(boat->m_fIncidentWindDir);
    if (m_Needles[Needle_ApparentWind])
        m_Needles[Needle_ApparentWind]->SetAngle(boat->m_fApparentWindDir);
}
