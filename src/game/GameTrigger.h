// CGameTrigger: a switchable level object that runs a script when it fires. Least form, kept until
// the triggers' own work completes it in place: the abstract class record.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CGameTrigger : public CMwNod
{
    MW_DECLARE_CLASS(CGameTrigger, 0x03025000)
public:
    CGameTrigger();
    ~CGameTrigger() override;
};
