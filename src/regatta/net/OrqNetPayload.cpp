/*
 * Reads and writes the byte payloads carried inside game forms: a length-prefixed block in a
 * form's body, id lists, player lists and the candidate count. Each reader opens its own archive
 * over the stream through ReadWith, which closes the archive even when a read throws. Every count
 * from a peer passes ReadCount before the vector is sized, so a bad count throws
 * CClassicBufferException instead of allocating.
 */
#include "regatta/net/OrqNetPayload.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"

namespace
{
// Smallest bytes of one player-list entry (id and an empty name).
constexpr u32 PlayerEntryMinBytes = 8;
// Smallest bytes of one candidate entry before its server description.
constexpr u32 CandidateEntryMinBytes = 12;

u32 ReadCount(CClassicArchive& ar, u32 limit, u32 entryBytes)
{
    u32 count = 0;
    ar.ArchiveNat32(&count);
    // The product is taken in 64 bits so a large count cannot wrap past the check. Example: a
    // count of 8 with 8-byte entries needs at least 64 bytes left. A count of 9 is refused
    // whatever the size.
    if (count > limit || u64(count) * entryBytes > ar.GetBuffer()->GetRemaining())
        throw CClassicBufferException(0, CFastString("payload count beyond the data"));
    return count;
}

// Runs the reader on an archive over the stream (no rewind), closing it
// whatever happens.
template <class Fn>
void ReadWith(CClassicBufferMemory& stream, Fn&& fn)
{
    CClassicArchive ar;
    // The stream is read from its current position, so callers rewind first when they need the
    // start.
    ar.OpenRead(&stream, false);
    try
    {
        fn(ar);
    }
    catch (...)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}
} // namespace

void OrqNetArchivePayload(CClassicArchive& ar, CClassicBufferMemory& payload, u32 lengthBytes)
{
    if (ar.IsWriting())
    {
        const u32 size = payload.GetSize();
        // Any width other than 2 uses a 4-byte length, on both the write and the read side.
        if (lengthBytes == 2)
        {
            u16 length = static_cast<u16>(size);
            ar.ArchiveNat16(&length);
        }
        else
        {
            u32 length = size;
            ar.ArchiveNat32(&length);
        }
        if (size != 0)
            ar.ArchiveData(payload.GetData(), size);
        return;
    }
    u32 length = 0;
    if (lengthBytes == 2)
    {
        u16 shortLength = 0;
        ar.ArchiveNat16(&shortLength);
        length = shortLength;
    }
    else
        ar.ArchiveNat32(&length);
    // The length is checked before anything in the payload is touched, so a short body throws and
    // leaves the payload as it was.
    if (length > ar.GetBuffer()->GetRemaining())
        throw CClassicBufferException(0, CFastString("form payload beyond the data"));
    payload.Clear();
    if (length != 0)
    {
        u8* bytes = payload.BeginWrite(length);
        if (bytes == nullptr)
            throw CClassicBufferException(0, CFastString("form payload cannot be held"));
        ar.ArchiveData(bytes, length);
        payload.EndWrite(length);
    }
    // Rewound so the consumer reads the copied bytes from the start.
    payload.Rewind();
}

void OrqNetWriteIdList(CClassicBufferMemory& stream, const std::vector<u32>& ids)
{
    CClassicArchive ar;
    ar.OpenWrite(&stream, false);
    u32 count = static_cast<u32>(ids.size());
    ar.ArchiveNat32(&count);
    for (u32 id : ids)
        ar.ArchiveNat32(&id);
    ar.CloseWrite();
}

std::vector<u32> OrqNetReadIdList(CClassicBufferMemory& stream)
{
    std::vector<u32> ids;
    ReadWith(stream,
             [&](CClassicArchive& ar)
             {
                 // Each id is 4 bytes, so the count must fit in the bytes left after the count
                 // itself.
                 ids.resize(ReadCount(ar, OrqNetMaxPlayers, 4));
                 for (u32& id : ids)
                     ar.ArchiveNat32(&id);
             });
    return ids;
}

void OrqNetWritePlayerList(CClassicBufferMemory& stream, const std::vector<SOrqNetPlayerEntry>& players)
{
    CClassicArchive ar;
    ar.OpenWrite(&stream, false);
    u32 count = static_cast<u32>(players.size());
    ar.ArchiveNat32(&count);
    for (const SOrqNetPlayerEntry& player : players)
    {
        u32 id = player.m_Id;
        CFastString name = player.m_Name;
        ar.ArchiveNat32(&id);
        ar.ArchiveString(&name);
    }
    ar.CloseWrite();
}

std::vector<SOrqNetPlayerEntry> OrqNetReadPlayerList(CClassicBufferMemory& stream)
{
    std::vector<SOrqNetPlayerEntry> players;
    ReadWith(stream,
             [&](CClassicArchive& ar)
             {
                 players.resize(ReadCount(ar, OrqNetMaxPlayers, PlayerEntryMinBytes));
                 for (SOrqNetPlayerEntry& player : players)
                 {
                     ar.ArchiveNat32(&player.m_Id);
                     ar.ArchiveString(&player.m_Name);
                 }
             });
    return players;
}

u32 OrqNetReadCandidateCount(CClassicBufferMemory& stream)
{
    u32 count = 0;
    ReadWith(stream, [&](CClassicArchive& ar)
             { count = ReadCount(ar, OrqNetMaxCandidates, CandidateEntryMinBytes); });
    return count;
}

bool OrqNetIsGameStatePayloadWhole(const CClassicBufferMemory& payload, u32 entryCount)
{
    // Measured from the current position, not the start, so the count word already read is not
    // counted. Example: 3 entries need 81 bytes. With 80 left the payload is not whole.
    return u64(entryCount) * OrqNetGameStateEntryBytes <= payload.GetSize() - payload.GetPosition();
}
