// Feeds outside bytes to every archive read, in binary and in text form, and
// to the compressed-block reader. Each read either succeeds or throws
// CClassicBufferException; none may overrun a buffer or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzStream.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"

namespace
{

template <typename F>
void Try(F&& read)
{
    try
    {
        read();
    }
    catch (const CClassicBufferException&)
    {
    }
}

void ReadEverything(CClassicArchive& archive)
{
    u8 n8[2];
    u16 n16[2];
    u32 n32[2];
    s32 i32[2];
    f32 reals[2];
    u32 bools[2];
    CFastString strings[2];
    u8 data[16];

    Try([&] { archive.ReadNat8(n8, 2); });
    Try([&] { archive.ReadNat8(n8, 1, true); });
    Try([&] { archive.ReadNat16(n16, 2); });
    Try([&] { archive.ReadNat16(n16, 1, true); });
    Try([&] { archive.ReadNat32(n32, 2); });
    Try([&] { archive.ReadNat32Hex(n32, 1); });
    Try([&] { archive.ReadInt32(i32, 2); });
    Try([&] { archive.ReadInt32(i32, 1, true); });
    Try([&] { archive.ReadReal(reals, 2); });
    Try([&] { archive.ReadBool(bools, 2); });
    Try([&] { archive.ReadString(strings, 2); });
    Try([&] { archive.ReadData(data, sizeof(data)); });
    // The rest as strings, until the stream runs out.
    for (int i = 0; i < 4096; ++i)
    {
        try
        {
            archive.ReadString(strings, 1);
        }
        catch (const CClassicBufferException&)
        {
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool text : {false, true})
    {
        CClassicArchive archive;
        archive.SetBuffer(FuzzStreamOf(data, size));
        archive.SetText(text);
        archive.SetWriting(false);
        ReadEverything(archive);
    }

    std::unique_ptr<CClassicBufferMemory> stream(FuzzStreamOf(data, size));
    Try(
        [&]
        {
            std::unique_ptr<CClassicBufferMemory> block(stream->ReadCompressedBlock());
            if (block)
            {
                // Whatever came out is itself read as a binary archive.
                CClassicArchive archive;
                archive.SetBuffer(block.release());
                ReadEverything(archive);
            }
        });
    return 0;
}
