#include "regatta/OrqHudSlider.h"

#include "plug/tree/PlugTree.h"

namespace
{
constexpr u32 SliderStyleFlags = 0x40000000;
}

COrqHudSlider::COrqHudSlider() = default;

COrqHudSlider::~COrqHudSlider() = default;

void COrqHudSlider::BuildVisual()
{
    COrqUIButton::BuildVisual();
    if (CPlugTree* tree = GetElementTree())
        m_AuthoredLocation = tree->GetLocation();
}

void COrqHudSlider::Setup(const char* treeName, COrqUIBase* parent, f32 offsetMinus, f32 offsetPlus, u32 axis)
{
    SetupByName(treeName, parent, SliderStyleFlags);
    m_OffsetMinus = offsetMinus;
    m_OffsetPlus = offsetPlus;
    m_Axis = axis;
}

void COrqHudSlider::SetValue(f32 t)
{
    CPlugTree* tree = GetElementTree();
    if (!tree)
        return;
    const f32 offset = ((1.0f - t) * m_OffsetMinus + (1.0f + t) * m_OffsetPlus) * 0.5f;
    GmIso4 location = m_AuthoredLocation;
    // Only X and Y are used; any other axis slides along Y as well.
    if (m_Axis == 0)
        location.m_Trans.x += offset;
    else
        location.m_Trans.y += offset;
    tree->SetLocation(location);
    // A sub-tree authored without a location of its own (the solid places
    // it by its vertices) would not move: the slid location is always used.
    tree->SetUseLocation(true);
}
