// Video sources: the frames of a video stream by sample, as 24-bit B, G, R
// rows from the bottom up, each row padded to a multiple of 4 bytes, at the
// size the video was opened with. The engine reads videos only through this
// interface; a scripted source serves the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include <memory>
#include <string>
#include <vector>

class IVideoSource
{
public:
    // Which step of an open failed.
    enum EOpenResult
    {
        Open_Ok = 0,
        Open_NoFile,       // the file could not be opened
        Open_NoFileInfo,   // no size (sides of 0 or above 16384)
        Open_NoStream,     // no video stream
        Open_NoStreamInfo, // the stream cannot be described
    };
    static constexpr uint32_t MaxSide = 16384;

    virtual ~IVideoSource() = default;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual int32_t GetFirstSample() const = 0;
    virtual int32_t GetSampleCount() const = 0;
    virtual uint32_t SampleToTime(int32_t sample) const = 0;
    virtual int32_t TimeToSample(uint32_t timeMs) const = 0;
    // Whether frames can be decoded at all.
    virtual bool HasDecoder() const = 0;
    // The frame of the sample (rows bottom-up, padded to 4 bytes), valid
    // until the next call; null when none can be had.
    virtual const uint8_t* GetFrame(int32_t sample) = 0;

    // Bytes of one padded row of the width.
    static uint32_t RowBytes(uint32_t width) { return (width * 3 + 3) & ~3u; }
};

// Opens a video file (path of the real file) or bytes held in memory;
// null with the failed step in result.
using VideoSourceOpener = std::unique_ptr<IVideoSource> (*)(const std::string& path,
                                                            IVideoSource::EOpenResult& result);

// The FFmpeg backend, reading AVI files only (no other container is probed).
std::unique_ptr<IVideoSource> PlatformOpenVideoFile(const std::string& path,
                                                    IVideoSource::EOpenResult& result);
// The same over bytes in memory, which must outlive the returned source.
std::unique_ptr<IVideoSource> PlatformOpenVideoMemory(const uint8_t* data, size_t size,
                                                      IVideoSource::EOpenResult& result);

// A source whose frames are given: each sample lasts a fixed number of
// milliseconds; GetFrame of a sample without a frame gives null.
class CVideoSourceScripted : public IVideoSource
{
public:
    CVideoSourceScripted(uint32_t width, uint32_t height, uint32_t msPerSample, int32_t firstSample = 0)
        : m_Width(width), m_Height(height), m_MsPerSample(msPerSample), m_FirstSample(firstSample)
    {
    }
    // Adds a sample whose frame is one colour (B, G, R); without a frame when
    // missing is set.
    void AddSolidFrame(uint8_t b, uint8_t g, uint8_t r, bool missing = false)
    {
        std::vector<uint8_t> frame(static_cast<size_t>(RowBytes(m_Width)) * m_Height, 0);
        for (uint32_t y = 0; y < m_Height; ++y)
            for (uint32_t x = 0; x < m_Width; ++x)
            {
                uint8_t* p = &frame[static_cast<size_t>(y) * RowBytes(m_Width) + x * 3];
                p[0] = b, p[1] = g, p[2] = r;
            }
        m_Frames.push_back(missing ? std::vector<uint8_t>() : frame);
    }
    void AddFrame(std::vector<uint8_t> frame) { m_Frames.push_back(std::move(frame)); }
    void SetDecoder(bool has) { m_HasDecoder = has; }

    uint32_t GetWidth() const override { return m_Width; }
    uint32_t GetHeight() const override { return m_Height; }
    int32_t GetFirstSample() const override { return m_FirstSample; }
    int32_t GetSampleCount() const override { return static_cast<int32_t>(m_Frames.size()); }
    uint32_t SampleToTime(int32_t sample) const override
    {
        return static_cast<uint32_t>(sample > 0 ? sample : 0) * m_MsPerSample;
    }
    int32_t TimeToSample(uint32_t timeMs) const override
    {
        return m_MsPerSample ? static_cast<int32_t>(timeMs / m_MsPerSample) : 0;
    }
    bool HasDecoder() const override { return m_HasDecoder; }
    const uint8_t* GetFrame(int32_t sample) override
    {
        ++m_FetchCount;
        const int32_t index = sample - m_FirstSample;
        if (index < 0 || index >= static_cast<int32_t>(m_Frames.size()) || m_Frames[index].empty())
            return nullptr;
        return m_Frames[index].data();
    }
    uint32_t GetFetchCount() const { return m_FetchCount; }

private:
    uint32_t m_Width;
    uint32_t m_Height;
    uint32_t m_MsPerSample;
    int32_t m_FirstSample;
    bool m_HasDecoder = true;
    uint32_t m_FetchCount = 0;
    std::vector<std::vector<uint8_t>> m_Frames;
};
