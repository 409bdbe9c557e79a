// Fuzz target: a packet read from outside bytes with every registered form
// linked in. A form that reads must write a packet that reads back and
// writes again to the same bytes once its reader has made its nodes whole:
// the nodes a form carries may come out of their first read canonical rather
// than as sent (a menu widget makes the children it lacks, which the next
// read gives their container's 2D bit), so the rule holds from the packet
// written after a read of a written one. No failure may escape the reader.
#include "NetFuzzCommon.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetNod.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetFuzzInitOnce();
    if (size > NetDefaultPacketLimit * 2)
        return 0;
    CClassicBufferMemory input;
    if (size != 0)
        input.Write(data, static_cast<u32>(size));
    input.SetPosition(static_cast<u32>(size / 2)); // the reader starts at byte 0 anyway
    std::unique_ptr<CNetNod> form(CNetNod::ReadPacket(input));
    if (!form)
        return 0;
    if (form->GetRefCount() != 0 || !CNetNod::IsFormClass(form->GetClassId()))
        std::abort();

    CClassicBufferMemory once;
    form->WritePacket(once);
    std::unique_ptr<CNetNod> again(CNetNod::ReadPacket(once));
    if (!again)
        std::abort();
    CClassicBufferMemory twice;
    again->WritePacket(twice);
    if (once.IsEqual(twice))
        return 0;
    std::unique_ptr<CNetNod> third(CNetNod::ReadPacket(twice));
    if (!third)
        std::abort();
    CClassicBufferMemory thrice;
    third->WritePacket(thrice);
    if (!twice.IsEqual(thrice))
        std::abort();
    return 0;
}
