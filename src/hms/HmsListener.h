// CHmsListener: places the audio listener. Crossing a portal tells its
// listeners (member id 0x0600A000, the portal as value), which lets the audio
// side switch the zones' reverbs.
#pragma once

#include "hms/HmsPoc.h"

class CHmsListener : public CHmsPoc
{
    MW_DECLARE_CLASS(CHmsListener, 0x0600A000)
public:
    // The notification sent on a portal crossing.
    static constexpr u32 PortalCrossedId = ClassId;

    CHmsListener();
    ~CHmsListener() override;

    u32 GetSecondaryMemberId(u32 index) const override;
    u32 GetSecondaryMemberCount() const override;

    void Update() override;
    void OnPortalCrossed(CHmsPortal* portal) override;
};
