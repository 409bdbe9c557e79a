// COrqIAMR: the computer helmsman the game object gives a computer boat in
// a match race. It sails exactly as COrqControlPlayerIA; only its class differs.
#pragma once

#include "regatta/OrqControlPlayerIA.h"

class COrqIAMR : public COrqControlPlayerIA
{
    MW_DECLARE_CLASS(COrqIAMR, 0x21021000)
public:
    COrqIAMR();
    ~COrqIAMR() override;
};
