// Fuzz target: boat network records read from outside bytes, one after the
// other until the bytes run out (the short tail raises the stream's
// exception, the stream staying ours). Each record read is blended with the
// one before and the blend is encoded again: exactly one record's bytes.
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "scene/boat/BoatNetState.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFu)
        return 0;
    CClassicBufferMemory input;
    if (size != 0)
        input.Write(data, static_cast<u32>(size));
    input.Rewind();
    CBoatNetState previous, last, blend;
    CClassicBufferMemory output;
    for (;;)
    {
        previous = last;
        try
        {
            last.Read(&input);
        }
        catch (const CClassicBufferException&)
        {
            break;
        }
        for (f32 t : {0.0f, 0.5f, 1.0f})
        {
            blend.Interpolate(previous, last, t);
            const u32 before = output.GetSize();
            blend.Write(&output);
            if (output.GetSize() != before + CBoatNetState::RecordSize)
                std::abort();
        }
    }
    if (input.GetSize() != size)
        std::abort();
    return 0;
}
