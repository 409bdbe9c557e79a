#include "hms/HmsZoneElem.h"

MW_REGISTER_CLASS(CHmsZoneElem, CMwNod)

CHmsZoneElem::CHmsZoneElem()
{
    m_Location.SetIdentity();
}

CHmsZoneElem::~CHmsZoneElem() = default;
