/*
 * Uniform field. GetForce hands back the stored field value wherever it is asked, but only while
 * the point object is switched on. The single chunk reads or writes that value as three reals.
 */
#include "hms/HmsForceFieldUniform.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CHmsForceFieldUniform, CHmsForceField)

struct CHmsForceFieldUniform::SMwMembers
{
    using C = CHmsForceFieldUniform;
    static inline CMwMemberInfoVec3 FieldValue =
        MwMemberVec3(Member_FieldValue, "FieldValue", MW_FIELD(C, m_FieldValue), "Field Value",
                     MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&FieldValue};
};
MW_REGISTER_MEMBERS(CHmsForceFieldUniform, CHmsForceFieldUniform::SMwMembers::Table)

CHmsForceFieldUniform::CHmsForceFieldUniform() = default;

CHmsForceFieldUniform::~CHmsForceFieldUniform() = default;

u32 CHmsForceFieldUniform::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Any other chunk goes to the base.
    if (chunkId != Chunk_FieldValue)
        return CHmsForceField::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_FieldValue.x, 3);
    return 0;
}

bool CHmsForceFieldUniform::GetForce(const GmVec3&, GmVec3& force)
{
    // The position is ignored, since the force is the same everywhere.
    if (!IsSwitchedOn())
        return false;
    force = m_FieldValue;
    return true;
}
