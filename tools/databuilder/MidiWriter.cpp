/*
 * Turns the events CMidiWriter collects into a standard MIDI file of format 0. Add stores each
 * event with its tick, an order rank and its insertion index, and Note adds a note-on plus a
 * note-off at least one tick later. Write sorts a copy, so events may be added in any order and
 * the writer is left unchanged.
 */
#include "MidiWriter.h"

#include <algorithm>

namespace
{
// Big-endian: 0x12345678 is written 12 34 56 78.
void PutBe32(std::vector<u8>& out, u32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(u8(v >> shift));
}

// A variable-length quantity: seven bits a byte, most significant first.
void PutVarLen(std::vector<u8>& out, u32 v)
{
    // Five bytes hold 32 bits at seven a byte; e.g. 200 gives groups 0x48 and 0x01, written 0x81
    // 0x48, and 0 gives 0x00.
    u8 bytes[5];
    int n = 0;
    do
    {
        bytes[n++] = u8(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1)
        out.push_back(u8(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
}
} // namespace

void CMidiWriter::Add(u32 tick, u32 order, u8 status, u8 a, u8 b, u8 size)
{
    // Masking keeps data bytes below 0x80 so they never read as status bytes.
    m_Events.push_back({tick, order, u32(m_Events.size()), {status, u8(a & 0x7F), u8(b & 0x7F)}, size});
}

void CMidiWriter::ProgramChange(u32 tick, u8 channel, u8 program)
{
    Add(tick, 1, u8(0xC0 | (channel & 0x0F)), program, 0, 2);
}

void CMidiWriter::Controller(u32 tick, u8 channel, u8 controller, u8 value)
{
    Add(tick, 1, u8(0xB0 | (channel & 0x0F)), controller, value, 3);
}

void CMidiWriter::Note(u32 tick, u32 length, u8 channel, u8 key, u8 velocity)
{
    // A note-on of velocity 0 would act as a note-off, so it is raised to 1.
    Add(tick, 2, u8(0x90 | (channel & 0x0F)), key, std::max<u8>(velocity, 1), 3);
    Add(tick + std::max<u32>(length, 1), 0, u8(0x80 | (channel & 0x0F)), key, 64, 3);
}

std::vector<u8> CMidiWriter::Write(u32 endTick) const
{
    std::vector<SEvent> events = m_Events;
    std::sort(events.begin(), events.end(),
              [](const SEvent& a, const SEvent& b)
              {
                  if (a.m_Tick != b.m_Tick)
                      return a.m_Tick < b.m_Tick;
                  if (a.m_Order != b.m_Order)
                      return a.m_Order < b.m_Order;
                  return a.m_Index < b.m_Index;
              });
    std::vector<u8> track;
    // The tempo at tick 0.
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, u8(m_Tempo >> 16), u8(m_Tempo >> 8), u8(m_Tempo)});
    u32 now = 0;
    for (const SEvent& e : events)
    {
        // Events are sorted by tick, so this delta never wraps.
        PutVarLen(track, e.m_Tick - now);
        now = e.m_Tick;
        track.insert(track.end(), e.m_Bytes, e.m_Bytes + e.m_Size);
    }
    // An endTick before the last event puts the end at delta 0.
    PutVarLen(track, std::max(endTick, now) - now);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    // Header and track chunk tag in one list: gcc 12 warns falsely
    // (-Warray-bounds) on an insert into the vector made from the header.
    std::vector<u8> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, u8(m_TicksPerBeat >> 8),
                            u8(m_TicksPerBeat), 'M', 'T', 'r', 'k'};
    PutBe32(file, u32(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}
