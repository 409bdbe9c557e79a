// COrqNetMasterHost: this machine's advert for the master server and the
// game's own network description. A least form holding the guest flag; the
// master-server client completes it in place (base class, advert archive).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class COrqNetMasterHost : public CMwNod
{
    MW_DECLARE_CLASS(COrqNetMasterHost, 0x21012000)
public:
    COrqNetMasterHost();
    ~COrqNetMasterHost() override;

    // 1: this machine does not host (a guest, or not yet in a game); 0: it hosts.
    u32 m_IsGuest = 1;
};
