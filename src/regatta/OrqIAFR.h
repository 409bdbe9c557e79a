// COrqIAFR: the computer helmsman the game object gives a computer boat in
// a fleet race. It sails exactly as COrqControlPlayerIA; only its class differs.
#pragma once

#include "regatta/OrqControlPlayerIA.h"

class COrqIAFR : public COrqControlPlayerIA
{
    MW_DECLARE_CLASS(COrqIAFR, 0x21020000)
public:
    COrqIAFR();
    ~COrqIAFR() override;
};
