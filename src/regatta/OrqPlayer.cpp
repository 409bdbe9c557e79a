/*
 * Gives the player of one boat its floating name-and-flag display. ShowBoatInfo builds the display
 * from the player's boat, name and participant flag and places it in the boat's sector, and
 * HideBoatInfo takes it out again; the destructor calls HideBoatInfo. The display is held counted
 * in m_BoatInfo. That field is also a reflected member whose writes go through VirtualSet into
 * SetBoatInfo, so every path that changes it releases the old display the same way.
 */
#include "regatta/OrqPlayer.h"

#include "game/GameMemberSet.h"
#include "plug/image/PlugBitmap.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"
#include "scene/SceneSector.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyBoatInfo.h"

MW_REGISTER_CLASS(COrqPlayer, CGamePlayer)

struct COrqPlayer::SMwMembers
{
    // VirtualSet access sends reflected writes of BoatInfo to VirtualSet rather than to a plain
    // field store.
    static inline CMwMemberInfoClass BoatInfo =
        MwMemberClass(Member_BoatInfo, "BoatInfo", MW_FIELD(COrqPlayer, m_BoatInfo), "BoatInfo",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CSceneToyBoatInfo::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&BoatInfo};
};
MW_REGISTER_MEMBERS(COrqPlayer, COrqPlayer::SMwMembers::Table)

namespace
{
// Where the display is placed in its sector; it follows the boat by itself.
const GmIso4 s_DefaultBoatInfoLocation = GmIso4Identity;
} // namespace

COrqPlayer::COrqPlayer() = default;

COrqPlayer::~COrqPlayer()
{
    // Hiding here takes the display out of the boat's sector before the player goes.
    HideBoatInfo();
}

u32 COrqPlayer::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Any other member, or a path with no current member, is left to the base player.
    if (!member || member->m_MemberId != Member_BoatInfo)
        return CGamePlayer::VirtualSet(path, value);
    // SetBoatInfo is given as the store, so a reflected write counts the new display and releases
    // the old one, as a direct call does.
    return GameSetNodMember(path, value, m_BoatInfo, [this](CSceneToyBoatInfo* info) { SetBoatInfo(info); });
}

void COrqPlayer::SetBoatInfo(CSceneToyBoatInfo* info)
{
    MwStoreRef(m_BoatInfo, info);
}

CSceneToyBoat* COrqPlayer::GetBoat() const
{
    // A mobil of another class gives null; ShowBoatInfo then builds a display that is never placed
    // in a sector.
    return m_Mobil && m_Mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(m_Mobil)
                                                                : nullptr;
}

void COrqPlayer::ShowBoatInfo()
{
    // The early return keeps a shown display from being replaced while it is still in its sector.
    if (m_BoatInfo)
        return;
    CSceneToyBoat* boat = GetBoat();
    CMwNodRef<CPlugBitmap> flag;
    CGameApp* game = GetGame();
    // The flag texture comes only from a CSalvorin game with a participant record, looked up by
    // the participant's m_Flag.
    if (m_PlayerInfo && game && game->IsKindOf(CSalvorin::ClassId))
        flag = static_cast<CSalvorin*>(game)->GetFlagTexture(m_PlayerInfo->m_Flag);
    if (!flag)
        flag = new CPlugBitmap;
    CMwNodRef<CSceneToyBoatInfo> info(new CSceneToyBoatInfo);
    // The display is stored before Build, so m_BoatInfo holds it even when the boat has no sector
    // and it is never placed.
    SetBoatInfo(info.Get());
    info->Build(boat, m_Name.GetText(), flag.Get());
    if (CSceneSector* sector = boat ? boat->GetSector() : nullptr)
        sector->AddMobil(info.Get(), s_DefaultBoatInfoLocation);
}

void COrqPlayer::HideBoatInfo()
{
    if (!m_BoatInfo)
        return;
    // This local reference keeps the display alive while it leaves its sector and while
    // SetBoatInfo(nullptr) drops the member's count.
    CMwNodRef<CSceneToyBoatInfo> info(m_BoatInfo);
    if (CSceneSector* sector = info->GetSector())
        sector->RemoveMobil(info.Get());
    SetBoatInfo(nullptr);
}
