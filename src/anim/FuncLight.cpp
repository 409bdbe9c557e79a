/*
 * Exposes the abstract light function's wave settings as editable fields and archives them. The
 * wave type, the flicker window and the flick count are written in that order in one chunk.
 */
#include "anim/FuncLight.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_ABSTRACT(CFuncLight, CFuncPlug)

namespace
{
constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
// Indexed by EFctType, so the names must follow the enum's order: Sinus at 0, Flick at 1.
constexpr const char* FctTypeNames[] = {"Sinus", "Flick"};
} // namespace

struct CFuncLight::SMwMembers
{
    using C = CFuncLight;
    static inline CMwMemberInfoEnum FctType =
        MwMemberEnum(MemberFctType, "FctType", MW_FIELD(C, m_FctType), "Type", ReadWrite, MwToolFlags_Default,
                     "CFuncLight::EFctType::", FctTypeNames);
    static inline CMwMemberInfo FlickPeriod = MwMemberValue(
        EMwType_Real, MemberFlickPeriod, "FlickPeriod", MW_FIELD(C, m_FlickPeriod), "FlickPeriod", ReadWrite);
    static inline CMwMemberInfo FlickCount = MwMemberValue(
        EMwType_Natural, MemberFlickCount, "FlickCount", MW_FIELD(C, m_FlickCount), "FlickCount", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {&FctType, &FlickPeriod, &FlickCount};
};
MW_REGISTER_MEMBERS(CFuncLight, CFuncLight::SMwMembers::Table)

CFuncLight::CFuncLight() = default;

CFuncLight::~CFuncLight() = default;

// The base leaves the light untouched; subclasses override this to change it.
void CFuncLight::Apply(f32, GxLight&, FuncApplyState&) {}

u32 CFuncLight::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkWave)
        return CFuncPlug::ArchiveChunk(ar, chunkId);
    // Reading and writing use the same calls in the same order, so a read fills exactly the fields
    // that were written.
    ar.ArchiveNat32(&m_FctType);
    ar.ArchiveReal(&m_FlickPeriod);
    ar.ArchiveNat32(&m_FlickCount);
    return 0;
}
