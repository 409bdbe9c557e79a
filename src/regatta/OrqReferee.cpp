#include "regatta/OrqReferee.h"

namespace
{
COrqReferee* s_CurrentReferee = nullptr;
}

COrqReferee::COrqReferee() = default;

COrqReferee::~COrqReferee()
{
    if (s_CurrentReferee == this)
        s_CurrentReferee = nullptr;
}

COrqReferee* COrqReferee::GetCurrent()
{
    return s_CurrentReferee;
}

void COrqReferee::SetCurrent(COrqReferee* referee)
{
    s_CurrentReferee = referee;
}
