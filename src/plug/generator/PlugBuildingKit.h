// CPlugBuildingKit: a set of building pieces for one unit size. Here the
// least kit a building tree needs: its unit exponents, how many pieces it
// holds and its index in the building's kit list.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "plug/base/Plug.h"

class CPlugBuildingKit : public CPlug
{
    MW_DECLARE_CLASS(CPlugBuildingKit, 0x09054000)

public:
    CPlugBuildingKit() = default;

    void GetUnits(s32& w, s32& h) const
    {
        w = m_UnitExpW;
        h = m_UnitExpH;
    }
    void SetUnits(s32 w, s32 h)
    {
        m_UnitExpW = w;
        m_UnitExpH = h;
    }
    u32 GetPatternCount() const { return m_PatternCount; }
    void SetPatternCount(u32 count) { m_PatternCount = count; }
    u32 GetIndex() const { return m_Index; }
    // The kit's place in the building's kit list.
    void SetIndex(u32 index) { m_Index = index; }

private:
    s32 m_UnitExpW = 0;
    s32 m_UnitExpH = 0;
    u32 m_PatternCount = 0;
    u32 m_Index = 0;
};
