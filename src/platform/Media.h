// The media decoding layer: a file (or bytes in memory) opened as a stream of
// video frames and sound samples. The picture comes as BGR rows (3 bytes a
// pixel, top row first) or RGBA (4 bytes a pixel); the sound as interleaved
// signed 16-bit samples at the stream's own rate and channel count.
//
// Reading ends with End at the end of the stream and Error when the stream
// is broken or cannot be decoded; both are final until Rewind, which starts
// the stream again from its beginning. Everything opened for a
// stream is released when its object is destroyed or when opening fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class EPlatformMediaRead
{
    Frame,
    End,
    Error,
};

enum class EPlatformPixelFormat
{
    Bgr24,
    Rgba32,
};

struct SPlatformMediaInfo
{
    bool m_HasVideo = false;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    double m_FrameRate = 0.0; // frames a second; 0 when the stream does not say
    bool m_HasAudio = false;
    std::uint32_t m_SampleRate = 0;
    std::uint32_t m_Channels = 0;
};

class IPlatformMedia
{
public:
    virtual ~IPlatformMedia() = default;
    virtual const SPlatformMediaInfo& GetInfo() const = 0;
    // The next picture, m_Width x m_Height pixels in the format asked for;
    // time: its presentation time in seconds from the start.
    virtual EPlatformMediaRead ReadVideoFrame(EPlatformPixelFormat format, std::vector<std::uint8_t>& pixels,
                                              double& time) = 0;
    // The next decoded block of sound samples (interleaved, m_Channels a
    // sample frame).
    virtual EPlatformMediaRead ReadAudio(std::vector<std::int16_t>& samples) = 0;
    // Back to the start: a seek to 0 and the decoders flushed, so that the
    // next reads give the stream from its beginning again (also after End).
    // False when the stream cannot seek (or the backend has no seeking);
    // reading then goes on as before.
    virtual bool Rewind() { return false; }
};

// Opens the file at path; null (and error filled when given) when it cannot
// be opened or holds neither picture nor sound.
std::unique_ptr<IPlatformMedia> PlatformOpenMediaFile(const char* path, std::string* error = nullptr);
// The same over bytes in memory, which must outlive the returned object.
std::unique_ptr<IPlatformMedia> PlatformOpenMediaMemory(const std::uint8_t* data, std::size_t size,
                                                        std::string* error = nullptr);

// Sound played as it is queued (interleaved signed 16-bit samples), through
// the default sound device.
class IPlatformSoundQueue
{
public:
    virtual ~IPlatformSoundQueue() = default;
    // count: samples (not sample frames); false when the device refuses them.
    virtual bool Queue(const std::int16_t* samples, std::size_t count) = 0;
    // Seconds of sound queued and not yet played.
    virtual double QueuedSeconds() const = 0;
};

// Null when there is no sound device or it takes no such sound.
std::unique_ptr<IPlatformSoundQueue> PlatformOpenSoundQueue(std::uint32_t sampleRate, std::uint32_t channels);
