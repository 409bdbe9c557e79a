// Compressed blocks read from outside bytes: every block of the input is read
// until one fails; a block that reads must compress and read back unchanged.
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    CClassicBufferMemory input;
    if (size != 0)
        input.Write(data, static_cast<u32>(size));
    input.Rewind();

    for (;;)
    {
        std::unique_ptr<CClassicBufferMemory> block;
        try
        {
            block.reset(input.ReadCompressedBlock());
        }
        catch (const CClassicBufferException&)
        {
            std::abort(); // every size is checked before it is read
        }
        if (!block)
            break;
        if (block->GetSize() > CLASSIC_BLOCK_MAX_RAW_SIZE || block->GetPosition() != 0)
            std::abort();

        CClassicBufferMemory again;
        again.WriteCompressedBlock(*block);
        again.Rewind();
        std::unique_ptr<CClassicBufferMemory> back(again.ReadCompressedBlock());
        if (!back || !back->IsEqual(*block))
            std::abort();
    }
    return 0;
}
