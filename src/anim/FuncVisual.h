// CFuncVisual: an animated function that a visual links. Least form: the
// class and its place under CFuncPlug; the visual holds it and releases it.
#pragma once

#include "anim/FuncPlug.h"

class CFuncVisual : public CFuncPlug
{
    MW_DECLARE_CLASS(CFuncVisual, 0x0501B000)
public:
    CFuncVisual();
    ~CFuncVisual() override;
};
