// Fuzz target: the state streams of the toys, read from outside bytes. The
// first byte picks the reader; the rest is read record after record until
// a read fails (the stream's exception), as the network game-state form
// reads concatenated records. Every failed read leaves the toy whole.
//   0: a wheeled vehicle of four wheels
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "scene/toys/SceneToyVehicle.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void ReadVehicleStates(CClassicBufferMemory& input)
{
    const CMwNodRef<CSceneToyVehicle> vehicle(new CSceneToyVehicle);
    vehicle->SetWheelCount(4);
    for (u32 slot = 0;; slot ^= 1u)
    {
        const u32 before = input.GetPosition();
        try
        {
            vehicle->ReadState(input, slot, 0);
        }
        catch (const CClassicBufferException&)
        {
            break;
        }
        if (input.GetPosition() == before)
            break; // nothing consumed: the end
    }
    if (vehicle->GetWheelCount() != 4)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFFu)
        return 0;
    static const bool s_Init = (CMwClassInfo::InitAll(), true);
    (void)s_Init;
    CClassicBufferMemory input;
    if (size > 1)
        input.Write(data + 1, static_cast<u32>(size - 1));
    input.Rewind();
    switch (data[0] % 1)
    {
    default:
        ReadVehicleStates(input);
        break;
    }
    return 0;
}
