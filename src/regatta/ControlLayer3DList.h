// CControlLayer3DList: the layer of the 3D carousel list. It lays nothing out,
// so that the carousel alone places its children on its circle.
#pragma once

#include "control/ControlLayerCommon.h"

class CControlLayer3DList : public CControlLayerCommon
{
    MW_DECLARE_CLASS(CControlLayer3DList, 0x2101F000)
public:
    CControlLayer3DList();
    ~CControlLayer3DList() override;

    // Nothing: the carousel places the children.
    void DoLayout(bool nested) override;
};
