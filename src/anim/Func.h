// CFunc: the abstract root of the animated functions (engine byte 0x05). It
// adds nothing to CMwNod: no identifier, no member, no chunk; its record has
// no factory.
#pragma once

#include "foundation/nod/MwNod.h"

class CFunc : public CMwNod
{
    MW_DECLARE_CLASS(CFunc, 0x05010000)
public:
    CFunc() = default;
    ~CFunc() override = default;
};
