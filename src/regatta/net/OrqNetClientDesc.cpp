/*
 * Serializes one lobby participant, its ready switch and its participant record, to and from a
 * memory buffer, and exposes both to the reflection system as members. ReadFromBuffer and
 * WriteToBuffer use the same field order, so a payload written on one machine reads back on
 * another. Either method makes a record when the description has none. Reading puts back the
 * previous flag when the incoming flag index is outside the game's flag codes, both after a full
 * read and before a thrown read error is passed on.
 */
#include "regatta/net/OrqNetClientDesc.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/Salvorin.h"

MW_REGISTER_CLASS(COrqNetClientDesc, CMwNod)

namespace
{
// Both members can be read and written through the reflection path.
constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
}

struct COrqNetClientDesc::SMwMembers
{
    using C = COrqNetClientDesc;
    static inline CMwMemberInfo Ready =
        MwMemberValue(EMwType_Bool, MemberReady, "Ready", MW_FIELD(C, m_IsReady), "Ready", Plain);
    static inline CMwMemberInfoClass Info =
        MwMemberClass(MemberInfo, "Info", MW_FIELD(C, m_Info), "Info", Plain, MwToolFlags_Default,
                      &COrqPlayerInfo::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Ready, &Info};
};
MW_REGISTER_MEMBERS(COrqNetClientDesc, COrqNetClientDesc::SMwMembers::Table)

COrqNetClientDesc::COrqNetClientDesc() = default;

COrqNetClientDesc::~COrqNetClientDesc() = default;

void COrqNetClientDesc::SetFrom(const COrqNetClientDesc& other)
{
    m_IsReady = other.m_IsReady;
    // Both descriptions then point at the same record, so a later change to the record is seen
    // through either one.
    m_Info = other.m_Info.Get();
}

void COrqNetClientDesc::ReadFromBuffer(CClassicBufferMemory& stream, const CSalvorin* game)
{
    if (!m_Info)
    {
        m_Info = new COrqPlayerInfo;
        // A record made while reading is marked as a network participant; the record WriteToBuffer
        // makes is named instead.
        m_Info->m_PlayerType = EOrqPlayerType_Net;
    }
    COrqPlayerInfo& info = *m_Info;
    // Saved before any read so that keepKnownFlag can restore it when the record chunk brings an
    // index out of range.
    const u32 previousFlag = info.m_Flag;
    auto keepKnownFlag = [&]
    {
        // For example, with 10 flag codes an incoming index of 12 is replaced by the saved flag;
        // with no game, every incoming index is replaced.
        if (game == nullptr || info.m_Flag >= game->GetFlagCodes().GetCount())
            info.m_Flag = previousFlag;
    };
    CClassicArchive ar;
    ar.OpenRead(&stream, false);
    try
    {
        ar.ArchiveNat32(&info.m_Id);
        ar.ArchiveBool(&m_IsReady);
        // A value above 1 is clamped, so the switch is always 0 or 1 after a read.
        if (m_IsReady > 1)
            m_IsReady = 1;
        info.ArchiveChunk(ar, COrqPlayerInfo::ChunkRecordCopy);
        info.ArchiveChunk(ar, COrqPlayerInfo::ChunkBoatLogin);
    }
    catch (...)
    {
        // The archive is closed and the flag checked before the error is passed on, so a partial
        // read leaves no out-of-range flag in the record.
        ar.CloseRead();
        keepKnownFlag();
        throw;
    }
    ar.CloseRead();
    keepKnownFlag();
}

void COrqNetClientDesc::WriteToBuffer(CClassicBufferMemory& stream)
{
    if (!m_Info)
    {
        m_Info = new COrqPlayerInfo;
        m_Info->m_Name = "???";
        m_Info->NotifyChanged();
    }
    COrqPlayerInfo& info = *m_Info;
    CClassicArchive ar;
    ar.OpenWrite(&stream, false);
    // The order must match ReadFromBuffer: id, ready, the record-copy chunk, then the
    // boat-and-login chunk.
    ar.ArchiveNat32(&info.m_Id);
    ar.ArchiveBool(&m_IsReady);
    info.ArchiveChunk(ar, COrqPlayerInfo::ChunkRecordCopy);
    info.ArchiveChunk(ar, COrqPlayerInfo::ChunkBoatLogin);
    ar.CloseWrite();
}
