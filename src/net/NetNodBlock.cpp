#include "net/NetNodBlock.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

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
    CSystemNodArchive archive(engine);
    archive.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    archive.SetRefuseExternalRefs(true);
    CMwNod* loaded = nullptr;
    const bool ok = archive.LoadFromMemory(&stream, loaded);
    CMwNodRef<CMwNod> held = ok ? loaded : nullptr;
    engine->RemoveMemoryFid(&stream);
    if (!held)
        throw CClassicBufferException();
    nod = held;
}
