// The musics' refills: half a second of the menu music rendered by the MIDI
// player (FluidSynth, the General MIDI sound font) and half a second of an
// mp3 tone decoded by the media layer, each reported as a ratio to the
// baseline measured in the same run: the same half second (44100 Hz, 16-bit
// stereo) copied from a WAV sample by a sound's stream read. A refill runs
// once every half second, within one frame: frame_share is the part of a
// 16 ms frame it takes.
#include "SameRunRatio.h"

#include "../tests/platform/Mp3TestFile.h"
#include "SalvorinPaths.h"
#include "audio/SoundSample.h"
#include "foundation/nod/MwClassInfo.h"
#include "platform/Media.h"
#include "platform/sound/MidiSynthFluid.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t Rate = 44100;
constexpr uint32_t HalfSecondFrames = Rate / 2;
constexpr uint32_t HalfSecondBytes = HalfSecondFrames * 4;
constexpr double FrameSeconds = 0.016;
double s_CopySecondsPerRefill = 0.0;

// A stereo 16-bit WAV file of one second at 44100 Hz.
std::string WriteWav()
{
    const std::string path = "/tmp/salvorin_audio_music_bench.wav";
    const uint32_t bytes = Rate * 4;
    std::vector<uint8_t> out;
    auto put16 = [&out](uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&put16](uint32_t v)
    {
        put16(static_cast<uint16_t>(v));
        put16(static_cast<uint16_t>(v >> 16));
    };
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(Rate);
    put32(Rate * 4);
    put16(4);
    put16(16);
    tag("data");
    put32(bytes);
    for (uint32_t i = 0; i < bytes / 2; ++i)
        put16(static_cast<uint16_t>((i * 97) & 0x3FFF));
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
    return path;
}

void Report(benchmark::State& state, double secondsPerRefill)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["ratio_to_copy"] = RatioCounter(secondsPerRefill, s_CopySecondsPerRefill);
    state.counters["frame_share"] = benchmark::Counter(secondsPerRefill / FrameSeconds);
}

void BM_HalfSecondCopiedFromAWavSample(benchmark::State& state)
{
    CMwClassInfo::InitAll();
    CSoundSample sample;
    if (!sample.Open(WriteWav().c_str()))
    {
        state.SkipWithError("the WAV sample does not open");
        return;
    }
    // A stream reads half a buffer at a time into a block of that size.
    sample.SetBlockSize(HalfSecondBytes);
    u32 from = 0;
    u32 bytes = 0;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        u32 bytesRead = 0, next = 0, tail = 0;
        sample.StreamRead(from, HalfSecondBytes, true, bytesRead, next, tail);
        from = next;
        bytes += bytesRead;
        benchmark::DoNotOptimize(sample.GetBytes());
    }
    if (bytes != HalfSecondBytes * state.iterations())
        state.SkipWithError("the stream read gives short halves");
    s_CopySecondsPerRefill = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    state.counters["frame_share"] = benchmark::Counter(s_CopySecondsPerRefill / FrameSeconds);
}
BENCHMARK(BM_HalfSecondCopiedFromAWavSample);

void BM_HalfSecondOfTheMenuMusicRendered(benchmark::State& state)
{
    const std::string font = MidiFindSoundFont();
    CSoundRef<IMidiSynth> synth = font.empty() ? nullptr : MidiCreateSynthFluid(font.c_str());
    const std::filesystem::path music = std::filesystem::path(SALVORIN_BUILT_DATA) / "GameData" /
                                        "OrqCommon" / "Media" / "Music" / "Menu.mid";
    if (!synth || !synth->LoadFile(music.string().c_str()))
    {
        state.SkipWithError("no sound font, or no menu music in the built data");
        return;
    }
    synth->SetRepeats(IMidiSynth::RepeatForever);
    synth->Play();
    std::vector<int16_t> out(HalfSecondFrames * IMidiSynth::Channels);
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        synth->Render(out.data(), HalfSecondFrames);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, clock.SecondsPer(static_cast<double>(state.iterations())));
}
BENCHMARK(BM_HalfSecondOfTheMenuMusicRendered);

void BM_HalfSecondOfAnMp3Decoded(benchmark::State& state)
{
    const std::vector<uint8_t> mp3 = EncodeMp3Tone(2.0);
    std::unique_ptr<IPlatformMedia> media = PlatformOpenMediaMemory(mp3.data(), mp3.size());
    if (!media || media->GetInfo().m_SampleRate != Rate || media->GetInfo().m_Channels != 2)
    {
        state.SkipWithError("the mp3 tone does not open");
        return;
    }
    std::vector<int16_t> block;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        size_t samples = 0;
        while (samples < HalfSecondFrames * 2)
        {
            if (media->ReadAudio(block) != EPlatformMediaRead::Frame)
            {
                media->Rewind();
                continue;
            }
            samples += block.size();
        }
        benchmark::DoNotOptimize(block.data());
    }
    Report(state, clock.SecondsPer(static_cast<double>(state.iterations())));
}
BENCHMARK(BM_HalfSecondOfAnMp3Decoded);
} // namespace
