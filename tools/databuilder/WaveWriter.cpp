/*
 * Builds a 16-bit PCM WAVE file in memory: the 44-byte RIFF header, then the samples, every
 * integer little-endian.
 */
#include "WaveWriter.h"

namespace
{
void Put16(std::vector<u8>& out, u32 value)
{
    out.push_back(u8(value & 0xFF));
    out.push_back(u8((value >> 8) & 0xFF));
}

void Put32(std::vector<u8>& out, u32 value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<u8>& out, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(tag[i]));
}
} // namespace

// Samples are interleaved, two bytes each; for 44100 Hz stereo, blockAlign is 4 and the byte rate
// 176400. The RIFF size, 36 + dataBytes, is the file's length minus 8.
std::vector<u8> WriteWave16(const std::vector<s16>& samples, u32 channels, u32 rate)
{
    const u32 blockAlign = channels * 2;
    const u32 dataBytes = u32(samples.size() * 2);
    std::vector<u8> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (s16 sample : samples)
        Put16(out, u16(sample));
    return out;
}
