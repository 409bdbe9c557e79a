/*
 * Drives the compass panel: Setup creates the needles and number texts from the tables below, and
 * BuildVisual builds them. Each frame, Update copies the boat's heading, wind and current into
 * needle angles and formatted numbers. Picking a needle or text focuses it, and SetFocusedElement
 * shows that element's language string as its tooltip.
 */
#include "regatta/OrqCompassDock.h"

#include "geometry/GmMath.h"
#include "regatta/OrqHudNeedle.h"
#include "regatta/OrqHudPanelUtil.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqUIEdit.h"
#include "scene/boat/SceneToyBoat.h"

namespace
{
constexpr f32 RadiansToDegrees = 180.0f / GmPi;
constexpr const char* NeedleNames[COrqCompassDock::NeedleCount] = {"compas", "realWind", "relativeWind",
                                                                   "stream"};
struct STextSpec
{
    const char* m_Name;
    u32 m_Chars;
    u32 m_Flags;
};
// Each entry gives the text's name, its character capacity and its style flags.
constexpr STextSpec Texts[COrqCompassDock::TextCount] = {
    {"aws", 5, 0x41600000},
    {"awa", 4, 0x41600000},
    {"stspd", 5, 0x41000000},
    {"stdir", 3, 0x41000000},
};
// Tooltip slots: the needles (the rose has none), then the texts.
constexpr u32 NoSlot = 0xFFFFFFFF;
// NoSlot gives the first needle no tooltip; the slots follow NeedleNames' order.
constexpr u32 NeedleSlots[COrqCompassDock::NeedleCount] = {NoSlot, 36, 37, 38};
constexpr u32 TextSlots[COrqCompassDock::TextCount] = {39, 40, 41, 42};
} // namespace

COrqCompassDock::COrqCompassDock()
{
    SetHandleName(HandleName);
}

COrqCompassDock::~COrqCompassDock()
{
    for (CMwNodRef<COrqHudNeedle>& needle : m_Needles)
        needle.Reset();
    for (CMwNodRef<COrqUIEdit>& text : m_Texts)
        text.Reset();
}

void COrqCompassDock::Setup(const char* solidName, COrqUIBase* parent)
{
    COrqHudDock::Setup(solidName, parent, Side);
    for (u32 i = 0; i < NeedleCount; ++i)
    {
        m_Needles[i] = new COrqHudNeedle;
        // Each needle is set up on this dock with its name from NeedleNames.
        m_Needles[i]->Setup(NeedleNames[i], this, 2);
    }
    for (u32 i = 0; i < TextCount; ++i)
    {
        m_Texts[i] = new COrqUIEdit;
        m_Texts[i]->SetupOnParentTree(1, Texts[i].m_Chars, Texts[i].m_Name, this, false, Texts[i].m_Flags);
        m_Texts[i]->SetFontByName(FontName);
    }
}

void COrqCompassDock::BuildVisual()
{
    COrqHudDock::BuildVisual();
    for (CMwNodRef<COrqHudNeedle>& needle : m_Needles)
        if (needle)
            needle->BuildVisual();
    for (CMwNodRef<COrqUIEdit>& text : m_Texts)
        if (text)
            text->BuildVisual();
    RefreshBBox();
    SetShown(true);
}

void COrqCompassDock::Update(CSceneToyBoat* boat)
{
    // Nothing is updated without a boat, or while the dock is folded and still; updates still run
    // while it moves.
    if (!boat || (GetState() != 0 && !IsAnimating()))
        return;
    const f32 heading = boat->m_fHeading;
    // The first needle turns against the heading and the fourth takes the current relative to the
    // heading. The two wind needles take the boat's angles as they are.
    const f32 angles[NeedleCount] = {-heading, boat->m_fIncidentWindDir, boat->m_fApparentWindDir,
                                     boat->m_fCurrentDir - heading};
    for (u32 i = 0; i < NeedleCount; ++i)
        if (m_Needles[i])
            m_Needles[i]->SetAngle(angles[i]);
    struct SNumber
    {
        f32 m_Value;
        u32 m_Decimals;
    };
    // Angles are shown in whole degrees (1.5708 rad shows 90); the two intensities get one
    // decimal.
    const SNumber numbers[TextCount] = {
        {boat->m_fApparantWindIntensity, 1},
        {boat->m_fApparentWindDir * RadiansToDegrees, 0},
        {boat->m_fCurrentIntensity, 1},
        {boat->m_fCurrentDir * RadiansToDegrees, 0},
    };
    for (u32 i = 0; i < TextCount; ++i)
        if (m_Texts[i])
        {
            CFastString text;
            FormatNumber(text, numbers[i].m_Value, numbers[i].m_Decimals);
            m_Texts[i]->SetText(text.GetText(), false);
        }
}

void COrqCompassDock::SetPickedItem(CPlugTree* tree)
{
    if (tree)
    {
        // The loop starts at Needle_TrueWind, so needles before it can't take focus and fall
        // through to the base.
        for (u32 i = Needle_TrueWind; i < NeedleCount; ++i)
            if (m_Needles[i] && m_Needles[i]->GetElementTree() == tree)
            {
                SetFocusedElement(m_Needles[i].Get());
                return;
            }
        for (CMwNodRef<COrqUIEdit>& text : m_Texts)
            if (text && (text->GetElementTree() == tree || text->GetPlaceholder() == tree))
            {
                SetFocusedElement(text.Get());
                return;
            }
    }
    // A tree matching no needle or text goes to the dock's own handling.
    COrqHudDock::SetPickedItem(tree);
}

void COrqCompassDock::OnElementAction(COrqUIBase* element)
{
    COrqHudDock::OnElementAction(element);
}

void COrqCompassDock::SetFocusedElement(COrqUIBase* element)
{
    COrqUIBase* previous = GetFocusedElement();
    if (element == previous)
        return;
    HudRemoveTopOverride(previous);
    u32 slot = NoSlot;
    // An element matching no needle or text keeps NoSlot, which shows an empty tooltip.
    for (u32 i = 0; element && i < NeedleCount; ++i)
        if (m_Needles[i].Get() == element)
            slot = NeedleSlots[i];
    for (u32 i = 0; element && i < TextCount; ++i)
        if (m_Texts[i].Get() == element)
            slot = TextSlots[i];
    HudShowTooltip(this, slot != NoSlot ? COrqLanguage::GetString(slot) : "");
    COrqUIBase::SetFocusedElement(element);
}
