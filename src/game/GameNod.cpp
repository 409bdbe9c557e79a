/*
 * Registers the abstract game node, exposes its application link as a read-only member, and stores
 * only the identifier in its chunk.
 */
#include "game/GameNod.h"

#include "game/GameApp.h"

MW_REGISTER_ABSTRACT(CGameNod, CMwNod)

struct CGameNod::SMwMembers
{
    static inline CMwMemberInfoClass Game =
        MwMemberClass(Member_Game, "Game", MW_FIELD(CGameNod, m_Game), "Game", MwAccess_Read,
                      MwToolFlags_Default, &CGameApp::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Game};
};
MW_REGISTER_MEMBERS(CGameNod, CGameNod::SMwMembers::Table)

CGameNod::CGameNod() = default;

CGameNod::~CGameNod() = default;

u32 CGameNod::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The application link is not archived; only the identifier is.
    m_Id.Archive(ar);
    return 0;
}
