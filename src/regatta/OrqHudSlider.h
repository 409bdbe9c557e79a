// COrqHudSlider: an indicator of a HUD panel that slides a named sub-tree of
// the panel along X or Y. The value t (nominally -1 to 1, not clamped) puts
// the sub-tree at the authored location moved by
// ((1 - t) x offset(-1) + (1 + t) x offset(+1)) / 2; each call starts again
// from the authored location. A sub-tree missing from the solid makes every
// call do nothing.
#pragma once

#include "geometry/GmIso4.h"
#include "regatta/OrqUIButton.h"

class COrqHudSlider : public COrqUIButton
{
public:
    COrqHudSlider();
    ~COrqHudSlider() override;

    // The button's build (the sub-tree found by name), then the found
    // tree's location kept as the authored one.
    void BuildVisual() override;

    // Binds the slider by tree name to the parent panel; axis 0 is X, 1 is Y.
    void Setup(const char* treeName, COrqUIBase* parent, f32 offsetMinus, f32 offsetPlus, u32 axis);
    void SetValue(f32 t);

    f32 GetOffsetMinus() const { return m_OffsetMinus; }
    f32 GetOffsetPlus() const { return m_OffsetPlus; }
    u32 GetAxis() const { return m_Axis; }
    const GmIso4& GetAuthoredLocation() const { return m_AuthoredLocation; }

private:
    f32 m_OffsetMinus = 0.0f;
    f32 m_OffsetPlus = 0.0f;
    u32 m_Axis = 0;
    GmIso4 m_AuthoredLocation = GmIso4Identity;
};
