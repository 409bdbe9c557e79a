// CNodSystem: base of the window, keyboard and mouse state nodes. Update
// brings a node up to date once a frame (the system engine's per-frame
// synchronisation calls it on the nodes of its instance lists).
#pragma once

#include "foundation/nod/MwNod.h"

class CNodSystem : public CMwNod
{
    MW_DECLARE_CLASS(CNodSystem, 0x0B007000)
public:
    CNodSystem();
    ~CNodSystem() override;

    virtual void Update();
};
