// CInputPortNull: a port without devices whose Update does nothing; made by
// the input engine's create-by-class-id.
#pragma once

#include "input/InputPort.h"

class CInputPortNull : public CInputPort
{
    MW_DECLARE_CLASS(CInputPortNull, 0x13003000)
public:
    CInputPortNull();
    ~CInputPortNull() override;
    void Update() override;
};
