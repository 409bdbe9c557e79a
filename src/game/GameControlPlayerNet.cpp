/*
 * Registers the network control with one readable and writable reflected real member, Bidon.
 * Construction and destruction add nothing to the base.
 */
#include "game/GameControlPlayerNet.h"

MW_REGISTER_CLASS(CGameControlPlayerNet, CGameControlPlayer)

struct CGameControlPlayerNet::SMwMembers
{
    static inline CMwMemberInfo Bidon =
        MwMemberValue(EMwType_Real, Member_Bidon, "Bidon", MW_FIELD(CGameControlPlayerNet, m_Bidon), "Bidon",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Bidon};
};
MW_REGISTER_MEMBERS(CGameControlPlayerNet, CGameControlPlayerNet::SMwMembers::Table)

CGameControlPlayerNet::CGameControlPlayerNet() = default;

CGameControlPlayerNet::~CGameControlPlayerNet() = default;
