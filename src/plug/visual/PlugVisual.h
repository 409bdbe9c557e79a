// CPlugVisual: the abstract base of every drawable geometry resource. Least
// form: the class and its place under CPlug, for the keyed visual functions;
// the geometry itself comes with the visual classes.
#pragma once

#include "plug/base/Plug.h"

class CPlugVisual : public CPlug
{
    MW_DECLARE_CLASS(CPlugVisual, 0x09006000)
public:
    CPlugVisual() = default;
    ~CPlugVisual() override = default;
};
