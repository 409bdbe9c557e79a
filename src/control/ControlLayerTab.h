// CControlLayerTab: the layer of a tab. It stands the tab's headers in a row
// going towards -x, each 5 % of its width from the next, and the open page
// under the last header, all from its base location in the sector's frame.
// The base is where the tab stands: each layout and box takes the tab's
// location in its sector (kept from the last one while the tab is in no
// scene; the identity at first), so a tab on a menu page stands its row
// where the page puts it. A layer given to a container that is not a tab
// places nothing.
#pragma once

#include "control/ControlLayer.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"

class CControlTab;

class CControlLayerTab : public CControlLayer
{
    MW_DECLARE_CLASS(CControlLayerTab, 0x07012000)
public:
    CControlLayerTab();
    ~CControlLayerTab() override;

    // The headers in their row and the open page below; without nested the
    // container's OnLayoutDone at the end.
    void DoLayout(bool nested) override;
    // Nothing: the row follows the headers' order.
    void MoveChild(u32 from, u32 to) override;
    // The headers' boxes as placed, merged with the page area (half-size
    // 0.5 by 0.5 at the row's largest x and lowest y); all zero without a
    // header.
    void GetBox(GmBox& out) override;

    const GmIso4& GetBase() const { return m_Base; }
    void SetBase(const GmIso4& base) { m_Base = base; }
    // A header's step along the row, in widths of the header's box.
    f32 GetSpacing() const { return m_Spacing; }

private:
    // The tab served, or null.
    CControlTab* GetTab() const;
    // The base becomes the tab's location in its sector, when it has one.
    void TakeTabPlace(CControlTab& tab);

    GmVec2 m_PageHalfSize{0.5f, 0.5f};
    GmIso4 m_Base = GmIso4Identity;
    f32 m_Spacing = 1.05f;
};
