/*
 * Registers the match-race helmsman class under COrqControlPlayerIA, adding nothing.
 */
#include "regatta/OrqIAMR.h"

MW_REGISTER_CLASS(COrqIAMR, COrqControlPlayerIA)

COrqIAMR::COrqIAMR() = default;

COrqIAMR::~COrqIAMR() = default;
