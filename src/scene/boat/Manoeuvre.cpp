/*
 * Registers the manoeuvre node class and exposes its duration, slow-down and action index as
 * readable and writable reflected members. It stores them in two archive chunks: the first holds
 * the two reals and the id, the second the action index. Any other chunk id goes to the base node.
 */
#include "scene/boat/Manoeuvre.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CManoeuvre, CMwNod)

namespace
{
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
} // namespace

struct CManoeuvre::SMwMembers
{
    using C = CManoeuvre;
    static inline CMwMemberInfo Duree =
        MwMemberValue(EMwType_Real, Member_Duree, "Duree", MW_FIELD(C, m_fDuree), "Duree", Plain);
    static inline CMwMemberInfo Ralentisement =
        MwMemberValue(EMwType_Real, Member_Ralentisement, "Ralentisement", MW_FIELD(C, m_fRalentisement),
                      "Ralentisement", Plain);
    static inline CMwMemberInfo ActionIndex = MwMemberValue(
        EMwType_Natural, Member_ActionIndex, "ActionIndex", MW_FIELD(C, m_ActionIndex), "ActionIndex", Plain);
    static inline CMwMemberInfo* const Table[] = {&Duree, &Ralentisement, &ActionIndex};
};
MW_REGISTER_MEMBERS(CManoeuvre, CManoeuvre::SMwMembers::Table)

u32 CManoeuvre::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The field order here is the stored layout, so reading and writing share it. The action index
    // sits in its own later chunk.
    case ClassId:
        ar.ArchiveReal(&m_fDuree);
        ar.ArchiveReal(&m_fRalentisement);
        m_Id.Archive(ar);
        return 0;
    case ClassId + 1:
        ar.ArchiveNat32(&m_ActionIndex);
        return 0;
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}
