// CFunc: the base of the animated functions. Least form: an empty abstract
// node under which the function classes hang.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CFunc : public CMwNod
{
    MW_DECLARE_CLASS(CFunc, 0x05010000)
public:
    CFunc();
    ~CFunc() override;
};
