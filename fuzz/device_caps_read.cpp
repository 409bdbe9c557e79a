// Fuzz target: a device-capabilities node read through the chunk loop from
// outside bytes. The first byte chooses the form (bit 0: text); the rest is
// the stream. Every failure must be a CClassicBufferException, and what was
// read must be safe to show.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "vision/Dx8DeviceCaps.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    auto stream = std::make_unique<CClassicBufferMemory>();
    stream->Write(data + 1, static_cast<u32>(size - 1));
    CClassicArchive archive;
    archive.OpenRead(std::move(stream), true);
    archive.SetText((data[0] & 1) != 0);
    CDx8DeviceCaps caps;
    try
    {
        caps.Archive(archive);
        if (caps.m_ReversibleTextureOps != caps.m_HalCaps.m_TextureOpCaps)
            __builtin_trap();
    }
    catch (const CClassicBufferException&)
    {
    }
    if (std::strlen(caps.m_AdapterIdentifier.m_Driver) >= sizeof(caps.m_AdapterIdentifier.m_Driver) ||
        std::strlen(caps.m_AdapterIdentifier.m_Description) >= sizeof(caps.m_AdapterIdentifier.m_Description))
        __builtin_trap();
    CFastString text = caps.FormatDriverVersion();
    text = caps.FormatVendorId();
    (void)caps.GetMaxDeviceKind();
    return 0;
}
