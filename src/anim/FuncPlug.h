// CFuncPlug: the base of the functions that animate resources. Least form:
// empty and abstract.
#pragma once

#include "anim/Func.h"

class CFuncPlug : public CFunc
{
    MW_DECLARE_CLASS(CFuncPlug, 0x0500B000)
public:
    CFuncPlug();
    ~CFuncPlug() override;
};
