// Fuzz target: outside bytes as a WAV file, opened as a sound sample, loaded
// whole and streamed in blocks (looping and not). Every failure must be a
// refusal; reads stay within the block and the data present.
#include "audio/SoundSample.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// One file a process, rewritten for each input.
const std::string& FuzzWavPath()
{
    static const std::string path = []
    {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/salvorin_wav_read_" + std::to_string(getpid()) +
               ".wav";
    }();
    return path;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Stream(const char* path, u32 block, bool loop)
{
    CSoundSample sample;
    if (!sample.Open(path))
        return;
    const u32 size = sample.GetDataSize();
    Check(size != 0);
    sample.SetBlockSize(block);
    Check(sample.GetBlockSize() <= block);
    u32 from = 0;
    for (int i = 0; i < 8; ++i)
    {
        u32 bytesRead = 0, next = 0, tail = 0;
        const u32 length = block - (i % 3);
        const bool end = sample.StreamRead(from, length, loop, bytesRead, next, tail);
        Check(bytesRead <= sample.GetBlockSize());
        Check(next <= size && tail <= size);
        if (end && !loop)
            break;
        from = next;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    const std::string& path = FuzzWavPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    if (size != 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    {
        CSoundSample sample;
        if (sample.Open(path.c_str()))
        {
            const SSoundWaveFormat* format = sample.GetFormat();
            Check(format && format->m_Channels != 0 && format->m_SamplesPerSec != 0 &&
                  format->m_BlockAlign != 0 && format->m_AvgBytesPerSec != 0);
            Check(sample.GetDataSize() != 0 && sample.GetDataSize() <= size);
            sample.LoadAll();
            Check(sample.GetBlockSize() == sample.GetDataSize() && sample.GetBytes());
            sample.LoadAll();
            Stream(path.c_str(), 7, true);
            Stream(path.c_str(), 64, false);
            Stream(path.c_str(), 3 * sample.GetDataSize() + 5, true);
        }
    }
    std::remove(path.c_str());
    return 0;
}
