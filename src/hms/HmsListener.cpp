/*
 * Reports each portal crossing to the object's listeners as secondary member 0, with the portal as
 * value; Update only follows moves.
 */
#include "hms/HmsListener.h"

MW_REGISTER_CLASS(CHmsListener, CHmsPoc)

CHmsListener::CHmsListener() = default;

CHmsListener::~CHmsListener() = default;

u32 CHmsListener::GetSecondaryMemberId(u32 index) const
{
    return index == 0 ? PortalCrossedId : CHmsPoc::GetSecondaryMemberId(index);
}

u32 CHmsListener::GetSecondaryMemberCount() const
{
    return 1;
}

void CHmsListener::Update()
{
    UpdateWhenMoved();
}

void CHmsListener::OnPortalCrossed(CHmsPortal* portal)
{
    NotifyListeners(PortalCrossedId, portal);
}
