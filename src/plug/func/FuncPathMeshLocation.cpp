/*
 * Serializes a named transform of the path mesh through one chunk and exposes the name to the
 * editor as a plain read-write string member.
 */
#include "plug/func/FuncPathMeshLocation.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CFuncPathMeshLocation, CFunc)

struct CFuncPathMeshLocation::SMwMembers
{
    using C = CFuncPathMeshLocation;
    static inline CMwMemberInfo Name = MwMemberValue(EMwType_String, MemberName, "Name", MW_FIELD(C, m_Name),
                                                     "Name", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Name};
};
MW_REGISTER_MEMBERS(CFuncPathMeshLocation, CFuncPathMeshLocation::SMwMembers::Table)

CFuncPathMeshLocation::CFuncPathMeshLocation() : m_Name("None")
{
    m_Location.SetIdentity();
}

CFuncPathMeshLocation::~CFuncPathMeshLocation() = default;

u32 CFuncPathMeshLocation::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Any other chunk id, read or written, goes to CFunc.
    if (chunkId != ChunkLocation)
        return CFunc::ArchiveChunk(ar, chunkId);
    ar.ArchiveString(&m_Name);
    // The rotation's nine floats are archived as one block, so their storage order is the file
    // order.
    ar.ArchiveReal(m_Location.m_Rot.m, 9);
    ar.ArchiveReal(&m_Location.m_Trans.x, 3);
    return 0;
}
