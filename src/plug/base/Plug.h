// CPlug: the base of every resource of the engine (class ids 0x09xxxxxx).
// It adds nothing to CMwNod but its class.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CPlug : public CMwNod
{
    MW_DECLARE_CLASS(CPlug, 0x0902B000)
public:
    CPlug();
    ~CPlug() override;
};
