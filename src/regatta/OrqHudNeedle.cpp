/*
 * Rotates a named sub-tree of a HUD panel: Setup binds it by name and picks the axis, BuildVisual
 * records the tree's location after the button's own build, and SetAngle installs a rotated copy
 * of that record.
 */
#include "regatta/OrqHudNeedle.h"

#include "plug/tree/PlugTree.h"

namespace
{
constexpr u32 NeedleStyleFlags = 0x40000000;
}

COrqHudNeedle::COrqHudNeedle() = default;

COrqHudNeedle::~COrqHudNeedle() = default;

void COrqHudNeedle::BuildVisual()
{
    COrqUIButton::BuildVisual();
    if (CPlugTree* tree = GetElementTree())
        m_AuthoredLocation = tree->GetLocation();
}

void COrqHudNeedle::Setup(const char* treeName, COrqUIBase* parent, u32 axis)
{
    SetupByName(treeName, parent, NeedleStyleFlags);
    m_Axis = axis;
}

void COrqHudNeedle::SetAngle(f32 angle)
{
    CPlugTree* tree = GetElementTree();
    if (!tree)
        return;
    GmIso4 location = m_AuthoredLocation;
    // Any axis other than 0 or 1 turns about Z.
    if (m_Axis == 0)
        location.RotateX(angle);
    else if (m_Axis == 1)
        location.RotateY(angle);
    else
        location.RotateZ(angle);
    tree->SetLocation(location);
    tree->SetUseLocation(true);
}
