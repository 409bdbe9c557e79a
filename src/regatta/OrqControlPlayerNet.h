// COrqControlPlayerNet: the control of a boat sailed on another machine. Its
// only work is to write and apply the boat's state records for the network
// code; the boat is the player's mobil.
#pragma once

#include "game/GameControlPlayerNet.h"

class CClassicBufferMemory;
class CSceneToyBoat;

class COrqControlPlayerNet : public CGameControlPlayerNet
{
    MW_DECLARE_CLASS(COrqControlPlayerNet, 0x2100C000)
public:
    COrqControlPlayerNet();
    ~COrqControlPlayerNet() override;

    // The boat's state record into a memory stream (others are refused).
    void WriteNetState(CClassicBuffer* stream) override;
    // A received record read from the stream and put on the boat, advanced
    // by age seconds along its arc (a negative age counts as 0). False
    // without a boat or when the boat refuses the record.
    bool ApplyNetState(CClassicBufferMemory* stream, f32 age);

    // The player's mobil when it is a boat.
    CSceneToyBoat* GetBoat() const;
};
