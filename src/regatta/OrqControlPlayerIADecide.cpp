#include "regatta/OrqControlPlayerIA.h"

// Decisions, sails and avoidance (OrqControlPlayerIADecide.cpp)
// TEMPORARY: empty until the decisions land; replaced by the full file.

void COrqControlPlayerIA::Decide() {}

bool COrqControlPlayerIA::ChooseSails()
{
    return false;
}

bool COrqControlPlayerIA::AvoidBoats()
{
    return false;
}
