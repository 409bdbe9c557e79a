/*
 * Gives the flock attractor its four edited members, its single chunk, the weight formula and the
 * shared read and write of a flock's attractor list. The members map straight onto the fields with
 * read and write access, and the chunk moves them in one fixed order. SceneArchiveFlockAttractors
 * serialises the references and, when reading, hands them back to the caller instead of installing
 * them.
 */
#include "scene/toys/SceneMobilFlockAttractor.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CSceneMobilFlockAttractor, CSceneMobil)

struct CSceneMobilFlockAttractor::SMwMembers
{
    using C = CSceneMobilFlockAttractor;
    static constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Radius =
        MwMemberValue(EMwType_Real, Member_Radius, "Radius", MW_FIELD(C, m_Radius), "Radius", Plain);
    static inline CMwMemberInfo Power =
        MwMemberValue(EMwType_Real, Member_Power, "Power", MW_FIELD(C, m_Power), "Power", Plain);
    static inline CMwMemberInfo SpawnCount = MwMemberValue(EMwType_Natural, Member_SpawnCount, "SpawnCount",
                                                           MW_FIELD(C, m_SpawnCount), "SpawnCount", Plain);
    static inline CMwMemberInfo IsRepulsor = MwMemberValue(EMwType_Bool, Member_IsRepulsor, "IsRepulsor",
                                                           MW_FIELD(C, m_IsRepulsor), "IsRepulsor", Plain);
    static inline CMwMemberInfo* const Table[] = {&Radius, &Power, &SpawnCount, &IsRepulsor};
};
MW_REGISTER_MEMBERS(CSceneMobilFlockAttractor, CSceneMobilFlockAttractor::SMwMembers::Table)

u32 CSceneMobilFlockAttractor::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneMobil::ArchiveChunk(ar, chunkId);
    // This order is the chunk's layout. m_IsRepulsor is a u32 archived as a bool.
    ar.ArchiveReal(&m_Radius);
    ar.ArchiveReal(&m_Power);
    ar.ArchiveNat32(&m_SpawnCount);
    ar.ArchiveBool(&m_IsRepulsor);
    return 0;
}

f32 CSceneMobilFlockAttractor::GetWeight(f32 distance, f32 w) const
{
    // A zero radius would be a division by zero, so it gives no weight.
    if (m_Radius == 0.f)
        return 0.f;
    // Example: distance 5, Radius 10, Power 2 and w 3 give 3 x 0.5^2 = 0.75.
    return w * std::pow(distance / m_Radius, m_Power);
}

bool SceneArchiveFlockAttractors(CClassicArchive& ar, const CFastBuffer<CSceneMobilFlockAttractor*>& list,
                                 CFastBuffer<CMwNod*>& read)
{
    u32 version = 10;
    // Writing puts out 10. Reading replaces the value with the one in the file.
    ar.ArchiveNat32(&version);
    u32 count = list.GetCount();
    // The count is written from the list, or read over it.
    ar.ArchiveNat32(&count);
    if (ar.IsWriting())
    {
        for (CSceneMobilFlockAttractor* attractor : list)
        {
            CMwNod* nod = attractor;
            ar.ArchiveNodRef(nod);
        }
        return false;
    }
    // A reference takes at least a u32 in binary and one character in text.
    FuncCheckCount(ar, count, ar.IsText() ? 1u : 4u, "Flock attractors");
    // The check comes before Reserve, so the count reserved is one the remaining bytes can hold:
    // 100 references need at least 400 bytes in binary.
    read.Reserve(count);
    for (u32 i = 0; i < count; ++i)
    {
        CMwNod* nod = nullptr;
        ar.ArchiveNodRef(nod);
        // Null references are added too, so the positions in read match the file.
        read.Add(nod);
    }
    return true;
}
