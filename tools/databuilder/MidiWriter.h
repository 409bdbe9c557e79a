// The data builder's MIDI writer: notes, program changes and controller
// values placed in ticks, written as the bytes of a standard MIDI file of
// format 0 (one track): the tempo and the events in tick order (at one tick,
// note-offs first, then program and controller changes, then note-ons),
// then the track's end at the length given.
#pragma once

#include "foundation/base/MwTypes.h"

#include <vector>

class CMidiWriter
{
public:
    // General MIDI's percussion channel (the tenth).
    static constexpr u8 DrumChannel = 9;

    explicit CMidiWriter(u16 ticksPerBeat) : m_TicksPerBeat(ticksPerBeat) {}

    u16 GetTicksPerBeat() const { return m_TicksPerBeat; }
    void SetTempo(u32 microsecondsPerBeat) { m_Tempo = microsecondsPerBeat; }
    void ProgramChange(u32 tick, u8 channel, u8 program);
    void Controller(u32 tick, u8 channel, u8 controller, u8 value);
    // A note of length ticks (at least 1).
    void Note(u32 tick, u32 length, u8 channel, u8 key, u8 velocity);

    // The file; the track ends at endTick or at its last event, whichever is later.
    std::vector<u8> Write(u32 endTick) const;

private:
    struct SEvent
    {
        u32 m_Tick;
        u32 m_Order; // 0 note-off, 1 change, 2 note-on
        u32 m_Index; // insertion order, for a stable sort
        u8 m_Bytes[3];
        u8 m_Size;
    };
    void Add(u32 tick, u32 order, u8 status, u8 a, u8 b, u8 size);

    u16 m_TicksPerBeat;
    u32 m_Tempo = 500000;
    std::vector<SEvent> m_Events;
};
