// Fuzz target: a packet read from outside bytes with every registered form
// linked in. A form that reads must write a packet that reads back to the
// same bytes; no failure may escape the reader.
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
    if (!once.IsEqual(twice))
        std::abort();
    return 0;
}
