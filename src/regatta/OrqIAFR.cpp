/*
 * Registers the fleet-race helmsman class under COrqControlPlayerIA, adding nothing.
 */
#include "regatta/OrqIAFR.h"

MW_REGISTER_CLASS(COrqIAFR, COrqControlPlayerIA)

COrqIAFR::COrqIAFR() = default;

COrqIAFR::~COrqIAFR() = default;
