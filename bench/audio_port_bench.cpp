// One frame of the audio port's update with 64 playing sounds (half of them
// software 3D, half hardware 3D, two streamed) on the headless device, the
// listener moving every frame: the distance volumes and pans, the audible
// flags, the listener and the deferred commit. Reported as a ratio to the
// baseline measured in the same run: the headless device mixing the same 64
// buffers for one 16 ms frame. The port's bookkeeping should stay a small
// fraction of the mixing it drives.
#include "SameRunRatio.h"

#include "audio/AudioPortDx8.h"
#include "audio/AudioZoneAccess.h"
#include "audio/PlugFileWav.h"
#include "audio/PlugSound.h"
#include "foundation/nod/MwClassInfo.h"
#include "platform/sound/SoundDeviceHeadless.h"
#include "platform/sound/SoundStartup.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr u32 SoundCount = 64;
// Set by the mixing benchmark and read by the port benchmark registered after it; 0 when the
// mixing one did not run, which makes ratio_to_mix 0.
double s_MixSecondsPerFrame = 0.0;

// One zone holding every sound; the listener is in it.
class CBenchZoneAccess : public CAudioZoneAccess
{
public:
    CBenchZoneAccess() { m_Location.SetIdentity(); }
    bool IsZone(CMwNod* nod) override { return nod == &m_Zone; }
    // A sound already listed is not added again.
    void AddSound(CMwNod*, CPlugSound* sound) override
    {
        for (CPlugSound* s : m_Sounds)
            if (s == sound)
                return;
        m_Sounds.push_back(sound);
    }
    // Removes the first match; a sound not listed is ignored.
    void RemoveSound(CMwNod*, CPlugSound* sound) override
    {
        for (size_t i = 0; i < m_Sounds.size(); ++i)
            if (m_Sounds[i] == sound)
            {
                m_Sounds.erase(m_Sounds.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    u32 GetSoundCount(CMwNod*) override { return static_cast<u32>(m_Sounds.size()); }
    CPlugSound* GetSound(CMwNod*, u32 index) override { return m_Sounds[index]; }
    void SetReverbActive(CMwNod*, bool) override {}
    // No portals anywhere: the port sees one closed zone.
    u32 GetPortalCount(CMwNod*) override { return 0; }
    CMwNod* GetPortal(CMwNod*, u32) override { return nullptr; }
    bool SoundCanPassThrough(CMwNod*) override { return false; }
    CMwNod* GetPortalZone(CMwNod*) override { return nullptr; }
    CMwNod* GetLinkedPortalZone(CMwNod*) override { return nullptr; }
    void SwitchListener(CMwNod*, bool) override {}
    // The listener is always in the one zone, at m_Location, which the port benchmark moves each
    // frame.
    CMwNod* GetListenerZone(CMwNod*) override { return &m_Zone; }
    const GmIso4* GetListenerLocation(CMwNod*) override { return &m_Location; }
    CMwNod* GetCrossedPortal(CMwNod*, u32, const void*) override { return nullptr; }

    CMwNod m_Zone;
    GmIso4 m_Location;
    std::vector<CPlugSound*> m_Sounds;
};

// A mono 16-bit WAV file of one second at 22050 Hz.
std::string WriteWav()
{
    const std::string path = "/tmp/salvorin_audio_port_bench.wav";
    // Mono 16-bit: 2 bytes a sample, so one second is 44100 bytes.
    const uint32_t rate = 22050, bytes = rate * 2;
    std::vector<uint8_t> out;
    auto u16 = [&out](uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&u16](uint32_t v)
    {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    };
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows it: the 36 bytes of the WAVE tag and chunk headers plus
    // the data.
    u32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Byte rate 44100 and block align 2 follow from one channel of 2-byte samples at 22050 Hz.
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(bytes);
    for (uint32_t i = 0; i < bytes / 2; ++i)
        u16(static_cast<uint16_t>((i * 97) & 0x3FFF));
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
    return path;
}

// The port on its own headless device with the 64 sounds playing.
struct SBenchAudio
{
    SBenchAudio()
    {
        // The zone access and the headless device are installed before the port is made, and the
        // destructor clears them after it lets go of the port.
        CMwClassInfo::InitAll();
        SetAudioZoneAccess(&m_Access);
        SetSoundStartupDevice(CSoundRef<ISoundDevice>(m_Device.Get()));
        m_Port = new CAudioPortDx8;
        m_Port->Init(nullptr);
        m_Port->SwitchOn();
        m_Port->SetListener(&m_Listener);
        m_File = new CPlugFileWav;
        m_File->ImportFromFile(CFastString(WriteWav().c_str()));
        for (u32 i = 0; i < SoundCount; ++i)
        {
            CMwNodRef<CPlugSound> sound(new CPlugSound);
            sound->SetSampleFile(m_File.Get());
            // Odd indexes play hardware 3D and even ones software 3D; only sounds 0 and 1 are
            // streamed.
            sound->SetType3d(i % 2 ? CPlugSound::EType3d_Hard3d : CPlugSound::EType3d_Soft3d);
            sound->SetIsLooping(true);
            sound->SetFlag(CPlugSound::Flag_IsStreamed, i < 2);
            sound->SetMinDistance(2.f, false);
            sound->SetMaxDistance(80.f, false);
            // An 8 x 8 grid, 6 apart, from -20 to 22 in x and z: sound 9 sits at (-14, 0, -14).
            sound->SetPosition(
                {static_cast<f32>(i % 8) * 6.f - 20.f, 0.f, static_cast<f32>(i / 8) * 6.f - 20.f}, false);
            m_Port->PlaySound(sound.Get(), &m_Access.m_Zone);
            m_Sounds.push_back(sound);
        }
        // Mixing is switched on only once all 64 sounds are playing.
        m_Device->SetMixes(true);
    }
    ~SBenchAudio()
    {
        // Sounds and port released first, then the globals cleared, so nothing left installed
        // points into this object.
        m_Sounds.clear();
        m_Port = nullptr;
        SetSoundStartupDevice(nullptr);
        SetAudioZoneAccess(nullptr);
    }

    CSoundRef<CSoundDeviceHeadless> m_Device =
        CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    CBenchZoneAccess m_Access;
    CMwNod m_Listener;
    CMwNodRef<CAudioPortDx8> m_Port;
    CMwNodRef<CPlugFileWav> m_File;
    std::vector<CMwNodRef<CPlugSound>> m_Sounds;
};

void BM_HeadlessMixOf64Buffers(benchmark::State& state)
{
    SBenchAudio audio;
    if (audio.m_Port->GetPlayingSoundCount() != SoundCount)
        state.SkipWithError("the sounds do not all play");
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // One 16 ms frame mixed, then the mix cleared for the next pass.
        audio.m_Device->Advance(0.016);
        audio.m_Device->ClearMix();
    }
    s_MixSecondsPerFrame = clock.SecondsPer(static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadlessMixOf64Buffers);

void BM_PortUpdateOf64Sounds(benchmark::State& state)
{
    SBenchAudio audio;
    if (audio.m_Port->GetPlayingSoundCount() != SoundCount)
        state.SkipWithError("the sounds do not all play");
    f32 t = 0.f;
    const CBenchLoopClock clock;
    for (auto _ : state)
    {
        // t grows 16 ms a frame; the listener runs along (t, 0, -t), e.g. (16, 0, -16) after 1000
        // frames, so distances, volumes and pans change every frame.
        t += 0.016f;
        audio.m_Access.m_Location.SetTranslation(t, 0.f, -t);
        // The zone access and the port both get the new position.
        audio.m_Port->SetListenerPosition(audio.m_Access.m_Location.m_Trans, false);
        audio.m_Port->Update();
    }
    const double perFrame = clock.SecondsPer(static_cast<double>(state.iterations()));
    // Checked after timing, so the count stays out of the measured time.
    if (audio.m_Port->GetPlayingSoundCount() != SoundCount)
        state.SkipWithError("sounds left the playing list");
    state.SetItemsProcessed(state.iterations());
    // Port update time over mixing time: 0.1 means the update takes a tenth of a mixed frame.
    state.counters["ratio_to_mix"] = RatioCounter(perFrame, s_MixSecondsPerFrame);
}
BENCHMARK(BM_PortUpdateOf64Sounds);
} // namespace
