// The media layer's sound output over SDL audio: a queue the device plays
// from.
#include "platform/Media.h"
#include "platform/SdlInit.h"

#include <SDL.h>

namespace
{
class CSdlSoundQueue : public IPlatformSoundQueue
{
public:
    // bytesPerSecond is the rate at which the device drains the queue; QueuedSeconds divides by
    // it.
    CSdlSoundQueue(SDL_AudioDeviceID device, double bytesPerSecond)
        : m_Device(device), m_BytesPerSecond(bytesPerSecond)
    {
    }
    ~CSdlSoundQueue() override
    {
        SDL_CloseAudioDevice(m_Device);
        // Releases the audio subsystem reference that PlatformOpenSoundQueue took for this queue,
        // after its device is closed.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool Queue(const std::int16_t* samples, std::size_t count) override
    {
        // count is in int16 values. A byte size beyond Uint32 cannot be passed to SDL, so nothing
        // is queued and false is returned.
        if (count > SDL_MAX_UINT32 / sizeof(std::int16_t))
            return false;
        return SDL_QueueAudio(m_Device, samples, static_cast<Uint32>(count * sizeof(std::int16_t))) == 0;
    }
    double QueuedSeconds() const override
    {
        // For example, 44100 Hz stereo drains 176400 bytes per second, so 88200 queued bytes give
        // 0.5.
        return static_cast<double>(SDL_GetQueuedAudioSize(m_Device)) / m_BytesPerSecond;
    }

private:
    SDL_AudioDeviceID m_Device;
    double m_BytesPerSecond;
};
} // namespace

std::unique_ptr<IPlatformSoundQueue> PlatformOpenSoundQueue(std::uint32_t sampleRate, std::uint32_t channels)
{
    // The channel limit keeps the Uint8 cast below exact.
    if (sampleRate == 0 || sampleRate > 384000 || channels == 0 || channels > 8)
        return nullptr;
    if (!PlatformSdlInitSubSystem(SDL_INIT_AUDIO))
        return nullptr;
    SDL_AudioSpec want = {};
    want.freq = static_cast<int>(sampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 2048;
    // With no callback the device plays from SDL's queue. Allowing no format changes keeps the
    // device on want's format, which the bytes-per-second figure assumes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0)
    {
        // Undoes the subsystem start above, so a failed open holds no reference.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; unpausing starts playback of whatever gets queued.
    SDL_PauseAudioDevice(device, 0);
    // Two bytes per S16 sample, times channels, times frames per second.
    return std::make_unique<CSdlSoundQueue>(device, static_cast<double>(sampleRate) * channels * 2.0);
}
