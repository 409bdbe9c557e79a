// COrqHudNeedle: an indicator of a HUD panel that turns a named sub-tree of
// the panel about one of its parent's axes. Each angle is applied to the
// authored location, so calls never accumulate. A sub-tree missing from the
// solid makes every call do nothing.
#pragma once

#include "geometry/GmIso4.h"
#include "regatta/OrqUIButton.h"

class COrqHudNeedle : public COrqUIButton
{
public:
    COrqHudNeedle();
    ~COrqHudNeedle() override;

    // The button's build (the sub-tree found by name), then the found
    // tree's location kept as the authored one.
    void BuildVisual() override;

    // Binds the needle by tree name to the parent panel; axis 0 X, 1 Y, 2 Z.
    void Setup(const char* treeName, COrqUIBase* parent, u32 axis);
    // Radians.
    void SetAngle(f32 angle);

    u32 GetAxis() const { return m_Axis; }
    const GmIso4& GetAuthoredLocation() const { return m_AuthoredLocation; }

private:
    u32 m_Axis = 2;
    GmIso4 m_AuthoredLocation = GmIso4Identity;
};
