#include "net/NetNodBlock.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

namespace
{
// A block a peer may send: a binary, uncompressed archive file that
// references no other file (no local file may be pulled in through it).
// The header: "KNV", u16 version, the form letters ("B", "U", "U", then the
// reference flag letter), u32 class id, u32 node count, u32 reference count.
bool IsSelfContainedBinaryFile(const CClassicBufferMemory& stream)
{
    constexpr u32 RefCountOffset = 17;
    const u8* b = stream.GetData();
    if (stream.GetSize() < RefCountOffset + 4 || b[0] != 'K' || b[1] != 'N' || b[2] != 'V' || b[5] != 'B' ||
        b[6] != 'U' || b[7] != 'U')
        return false;
    const u32 refs = u32(b[RefCountOffset]) | (u32(b[RefCountOffset + 1]) << 8) |
                     (u32(b[RefCountOffset + 2]) << 16) | (u32(b[RefCountOffset + 3]) << 24);
    return refs == 0;
}
} // namespace

void NetCheckCount(CClassicArchive& ar, u32 count, u32 leastBytesEach)
{
    if (ar.IsWriting() || leastBytesEach == 0)
        return;
    if (count > ar.GetBuffer()->GetRemaining() / leastBytesEach)
        throw CClassicBufferException();
}

void NetArchiveNodBlock(CClassicArchive& ar, CMwNodRef<CMwNod>& nod)
{
    CSystemEngine* engine = GetSystemEngine();
    CClassicBufferMemory stream;
    if (ar.IsWriting())
    {
        if (nod && engine)
        {
            CSystemNodArchive archive(engine);
            if (!archive.SaveToMemoryKeepFid(&stream, nod.Get(), CSystemNodArchive::Option_RFlag))
                stream.Clear();
            engine->RemoveMemoryFid(&stream);
        }
        u32 size = stream.GetSize();
        ar.ArchiveNat32(&size);
        if (size != 0)
            ar.ArchiveData(stream.GetData(), size);
        return;
    }
    u32 size = 0;
    ar.ArchiveNat32(&size);
    if (size == 0 || size > ar.GetBuffer()->GetRemaining() || !engine || !stream.Reserve(size))
        throw CClassicBufferException();
    stream.SetSize(size);
    ar.ArchiveData(stream.GetData(), size);
    stream.Rewind();
    if (!IsSelfContainedBinaryFile(stream))
        throw CClassicBufferException();
    CSystemNodArchive archive(engine);
    archive.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    CMwNod* loaded = nullptr;
    const bool ok = archive.LoadFromMemory(&stream, loaded);
    CMwNodRef<CMwNod> held = ok ? loaded : nullptr;
    engine->RemoveMemoryFid(&stream);
    if (!held)
        throw CClassicBufferException();
    nod = held;
}
