/*
 * Ties a counted scene mobil to a saved location that is written to and read from the level
 * archive. Writing first updates the saved location from a mobil that sits in a sector, then
 * stores the twelve reals before the mobil reference. Reading takes them back in the same order,
 * then moves a mobil that already has a scene onto the saved location.
 */
#include "game/GameMobil.h"

#include "foundation/base/ClassicArchive.h"
#include "game/GameMemberSet.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "scene/SceneMobil.h"

MW_REGISTER_CLASS(CGameMobil, CMwNod)

struct CGameMobil::SMwMembers
{
    static inline CMwMemberInfoClass Mobil =
        MwMemberClass(Member_Mobil, "Mobil", MW_FIELD(CGameMobil, m_Mobil), "Mobil",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CSceneMobil::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Mobil};
};
MW_REGISTER_MEMBERS(CGameMobil, CGameMobil::SMwMembers::Table)

CGameMobil::CGameMobil()
{
    m_SavedLocation.SetIdentity();
}

CGameMobil::~CGameMobil()
{
    // Storing null releases the counted reference that the handle held.
    MwStoreRef(m_Mobil, nullptr);
}

u32 CGameMobil::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != Member_Mobil)
        return CMwNod::VirtualSet(path, value);
    return GameSetNodMember(path, value, m_Mobil, [this](CSceneMobil* mobil) { SetMobil(mobil); });
}

u32 CGameMobil::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    // The 12 reals in storage order: the rotation row by row, then the
    // translation.
    if (ar.IsWriting())
    {
        // A mobil outside any sector leaves the location saved last unchanged, so that location is
        // what gets stored.
        if (m_Mobil && m_Mobil->GetSector())
            SaveLocation();
        ArchiveLocation(ar);
        CSceneMobil* mobil = m_Mobil;
        CSceneMobil::ArchiveInstance(mobil, ar);
        return 0;
    }
    ArchiveLocation(ar);
    CSceneMobil* mobil = nullptr;
    CSceneMobil::ArchiveInstance(mobil, ar);
    // With no mobil read, the location read is kept for a later SetMobil and RestoreLocation.
    if (mobil)
    {
        SetMobil(mobil);
        // A mobil not yet in a scene is left where it is; RestoreLocation can place it later from
        // the location read.
        if (mobil->GetScene())
            RestoreLocation();
    }
    return 0;
}

void CGameMobil::ArchiveLocation(CClassicArchive& ar)
{
    ar.ArchiveReal(m_SavedLocation.m_Rot.m, 9);
    ar.ArchiveReal(&m_SavedLocation.m_Trans.x, 1);
    ar.ArchiveReal(&m_SavedLocation.m_Trans.y, 1);
    ar.ArchiveReal(&m_SavedLocation.m_Trans.z, 1);
}

void CGameMobil::SetMobil(CSceneMobil* mobil)
{
    MwStoreRef(m_Mobil, mobil);
}

void CGameMobil::SaveLocation()
{
    if (m_Mobil)
    {
        const GmIso4* location = m_Mobil->GetLocation();
        // A mobil that reports no location saves the identity.
        m_SavedLocation = location ? *location : GmIso4Identity;
    }
}

void CGameMobil::RestoreLocation()
{
    if (m_Mobil)
        m_Mobil->SetLocation(m_SavedLocation);
}

GmIso4 CGameMobil::GetLocation() const
{
    const CHmsCorpus* corpus = m_Mobil ? m_Mobil->GetItem()->GetCorpus(0) : nullptr;
    // When the mobil's item has no first corpus, the saved location is answered instead.
    return corpus ? corpus->GetLocation() : m_SavedLocation;
}
