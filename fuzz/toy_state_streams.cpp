// Fuzz target: the state streams of the toys, read from outside bytes. The
// first byte picks the reader; the rest is read record after record until
// a read fails (the stream's exception), as the network game-state form
// reads concatenated records. Every failed read leaves the toy whole.
//   0: a wheeled vehicle of four wheels
//   1: a motorbike (116-byte states, first or current), a replica that
//      shows each state it reads
//   2: a toy train (one f32 a state, received or now)
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "scene/toys/SceneToyTrain.h"
#include "scene/toys/SceneToyVehicle.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void ReadMotorbikeStates(CClassicBufferMemory& input)
{
    const CMwNodRef<CSceneToyMotorbike> bike(new CSceneToyMotorbike);
    bike->SetZombie(true);
    for (u32 record = 0;; ++record)
    {
        const MotorbikeState before = bike->m_CurrentState;
        const u32 position = input.GetPosition();
        try
        {
            bike->ReadState(input, record % 2, 1);
        }
        catch (const CClassicBufferException&)
        {
            // A failed read leaves the state as it was and reads nothing.
            if (input.GetPosition() != position ||
                std::memcmp(&before, &bike->m_CurrentState, sizeof(MotorbikeState)) != 0)
                std::abort();
            break;
        }
        for (const MotorbikeState* state : {&bike->m_PreviousState, &bike->m_CurrentState})
            if (state->m_GroundMaterial >= bike->GetMaterialCount() ||
                state->m_WallMaterial >= bike->GetMaterialCount() ||
                (state->m_Flags & ~MotorbikeState::Flags_Known))
                std::abort();
        // A replica shows what it read: the blend, pose, lights and effects.
        bike->StepDisplay();
    }
}

void ReadTrainStates(CClassicBufferMemory& input)
{
    const CMwNodRef<CSceneToyTrain> train(new CSceneToyTrain);
    for (u32 record = 0;; ++record)
    {
        const f32 from = train->m_StateFrom;
        const f32 to = train->m_StateTo;
        try
        {
            if (record % 3 == 2)
                train->ReadStateNow(input);
            else
                train->ReadState(input, record % 3, 0);
        }
        catch (const CClassicBufferException&)
        {
            // A failed read changes no state.
            if (train->m_StateFrom != from || train->m_StateTo != to)
                std::abort();
            break;
        }
        if (!std::isfinite(train->m_StateFrom) || !std::isfinite(train->m_StateTo))
            std::abort();
    }
    train->SetZombie(true);
    train->InterpolateTrain(); // no scheduler: nothing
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
    switch (data[0] % 3)
    {
    case 2:
        ReadTrainStates(input);
        break;
    case 1:
        ReadMotorbikeStates(input);
        break;
    default:
        ReadVehicleStates(input);
        break;
    }
    return 0;
}
