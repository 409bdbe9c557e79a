// Fuzz target: one form's body read from outside bytes, as the packet reader
// would after the class id. The first byte chooses the form among the
// registered ones; the only failure allowed is the stream's short read.
#include "NetFuzzCommon.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetNod.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetFuzzInitOnce();
    if (size == 0 || size > NetDefaultPacketLimit)
        return 0;
    const u32 classId = NetFuzzFormIds[data[0] % std::size(NetFuzzFormIds)];
    std::unique_ptr<CNetNod> form(static_cast<CNetNod*>(NewNodFromClassId(classId)));
    if (!form)
        std::abort();
    CClassicBufferMemory body;
    body.Write(data + 1, static_cast<u32>(size - 1));
    CClassicArchive ar;
    ar.OpenRead(&body, true);
    try
    {
        form->Archive(ar);
    }
    catch (const CClassicBufferException&)
    {
    }
    ar.CloseRead();
    // Whatever was read writes back as a packet.
    CClassicBufferMemory packet;
    form->WritePacket(packet);
    return 0;
}
