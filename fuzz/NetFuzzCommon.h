// Shared set-up of the network fuzz targets: the name table, the class
// registry and a system engine, once per process.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "net/NetClientInfo.h"
#include "net/NetFormConnectionAdmin.h"
#include "net/NetFormEnumSessions.h"
#include "net/NetFormModelerPlugin.h"
#include "net/NetFormNodsContainer.h"
#include "net/NetFormPing.h"
#include "net/NetFormQuerrySessions.h"
#include "net/NetServerInfo.h"
#include "regatta/net/NetFormOrqAdmin.h"
#include "regatta/net/NetFormOrqChat.h"
#include "regatta/net/NetFormOrqGameConfig.h"
#include "regatta/net/NetFormOrqGameState.h"
#include "system/SystemEngine.h"

inline void NetFuzzInitOnce()
{
    CMwClassInfo::InitAll();
    static CSystemEngine s_Engine; // the memory archives of the nod-carrying forms
}

// The registered forms a fuzz input may choose among.
inline constexpr u32 NetFuzzFormIds[] = {
    CNetServerInfo::ClassId,
    CNetClientInfo::ClassId,
    CNetFormQuerrySessions::ClassId,
    CNetFormEnumSessions::ClassId,
    CNetFormPing::ClassId,
    CNetFormConnectionAdmin::ClassId,
    CNetFormNodsContainer::ClassId,
    CNetFormModelerPlugin::ClassId,
    // The game's forms.
    CNetFormOrqAdmin::ClassId,
    CNetFormOrqGameState::ClassId,
    CNetFormOrqGameConfig::ClassId,
    CNetFormOrqChat::ClassId,
};
