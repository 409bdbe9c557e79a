// A tiny standard MIDI file for the music tests: one track at 120 beats a
// minute, 96 ticks a beat, a piano playing notes of half a second each (four
// by default: two seconds, 384 ticks), then the track's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> MidiTestFile(std::uint8_t program = 0, unsigned notes = 4)
{
    std::vector<std::uint8_t> track = {
        0x00, 0xFF, 0x51,    0x03, 0x07, 0xA1, 0x20, // tempo 500000 us a beat
        0x00, 0xC0, program,                         // program
    };
    const std::uint8_t arpeggio[] = {60, 64, 67, 72};
    for (unsigned i = 0; i < notes; ++i)
    {
        const std::uint8_t note = arpeggio[i % 4];
        const std::uint8_t on[] = {0x00, 0x90, note, 100, 0x60, 0x80, note, 0x40};
        track.insert(track.end(), std::begin(on), std::end(on));
    }
    const std::uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), std::begin(end), std::end(end));

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(track.size());
    file.push_back(static_cast<std::uint8_t>(size >> 24));
    file.push_back(static_cast<std::uint8_t>(size >> 16));
    file.push_back(static_cast<std::uint8_t>(size >> 8));
    file.push_back(static_cast<std::uint8_t>(size));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// Ticks of each note of the test file.
constexpr std::uint32_t MidiTestFileNoteTicks = 96;
