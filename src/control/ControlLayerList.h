// CControlLayerList: the layer of lists and trees. It stands the container's
// children in a column going towards -y, each one entirely below the one
// before it and 0.01 in front of the container, in the container's frame.
// The locations are computed again whenever the number of children changes.
#pragma once

#include "control/ControlLayer.h"
#include "geometry/GmIso4.h"

#include <vector>

class CControlLayerList : public CControlLayer
{
    MW_DECLARE_CLASS(CControlLayerList, 0x07010000)
public:
    CControlLayerList();
    ~CControlLayerList() override;

    // Each child at its location composed with the container's; a child
    // container then lays out its own layer as a top-level layout; without
    // nested the container's OnLayoutDone at the end.
    void DoLayout(bool nested) override;
    // The base's append, then the child's stored flag (bit 4) cleared.
    void AddChild(CControl* control) override;
    // The location at from taken out and put back at to.
    void MoveChild(u32 from, u32 to) override;
    // The union of the children's tree boxes, each placed by its location;
    // untouched without a child.
    void GetBox(GmBox& out) override;

    // Refills the locations when their number differs from the children's.
    void ComputeLocations();
    const std::vector<GmIso4>& GetLocations() const { return m_Locations; }

private:
    std::vector<GmIso4> m_Locations;
};
