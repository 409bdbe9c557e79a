// Test helper: WAV files written by the tests. A fixture is a RIFF/WAVE file
// with a "fmt " chunk and a "data" chunk, optionally an odd-sized unknown
// chunk (with its pad byte) before "fmt " and an unknown chunk between
// "fmt " and "data". Every header field can be forced to a wrong value to
// build malformed files. The files go to the test temp folder.
#pragma once

#include "../TestTempPath.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct SWavFixture
{
    uint16_t m_FormatTag = 1;
    uint16_t m_Channels = 1;
    uint32_t m_SamplesPerSec = 22050;
    uint16_t m_BitsPerSample = 8;
    // 0: computed from the fields above.
    uint32_t m_AvgBytesPerSec = 0;
    uint16_t m_BlockAlign = 0;
    bool m_ForceZeroAvgBytes = false;
    bool m_ForceZeroBlockAlign = false;
    // The data bytes (see Pattern); the size the data chunk claims is
    // their count unless m_ClaimedDataSize is set.
    std::vector<uint8_t> m_Data;
    int64_t m_ClaimedDataSize = -1;
    // An unknown chunk of 3 bytes (odd: a pad byte follows) before "fmt ".
    bool m_OddChunkFirst = false;
    // An unknown chunk of 6 bytes between "fmt " and "data".
    bool m_UnknownBeforeData = false;
    // "data" first, then "fmt ".
    bool m_DataBeforeFormat = false;
    // Keep only the first n bytes of the file (-1: all).
    int64_t m_TruncateTo = -1;

    // n bytes 0, 1, 2... (mod 251, so wraps are visible).
    static std::vector<uint8_t> Pattern(size_t n, uint8_t first = 0)
    {
        std::vector<uint8_t> out(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>((first + i) % 251);
        return out;
    }

    uint16_t BlockAlign() const
    {
        if (m_ForceZeroBlockAlign)
            return 0;
        return m_BlockAlign ? m_BlockAlign : static_cast<uint16_t>(m_Channels * (m_BitsPerSample / 8));
    }
    uint32_t AvgBytes() const
    {
        if (m_ForceZeroAvgBytes)
            return 0;
        return m_AvgBytesPerSec ? m_AvgBytesPerSec : m_SamplesPerSec * BlockAlign();
    }

    std::vector<uint8_t> Bytes() const
    {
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
        auto tag = [&out](const char* t)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(t[i]));
        };
        auto format = [&]()
        {
            tag("fmt ");
            u32(16);
            u16(m_FormatTag);
            u16(m_Channels);
            u32(m_SamplesPerSec);
            u32(AvgBytes());
            u16(BlockAlign());
            u16(m_BitsPerSample);
        };
        auto data = [&]()
        {
            tag("data");
            u32(m_ClaimedDataSize >= 0 ? static_cast<uint32_t>(m_ClaimedDataSize)
                                       : static_cast<uint32_t>(m_Data.size()));
            out.insert(out.end(), m_Data.begin(), m_Data.end());
            if (m_Data.size() & 1)
                out.push_back(0);
        };
        tag("RIFF");
        u32(0); // patched below
        tag("WAVE");
        if (m_OddChunkFirst)
        {
            tag("junk");
            u32(3);
            out.insert(out.end(), {0xAA, 0xBB, 0xCC, 0x00});
        }
        if (m_DataBeforeFormat)
        {
            data();
            format();
        }
        else
        {
            format();
            if (m_UnknownBeforeData)
            {
                tag("LIST");
                u32(6);
                out.insert(out.end(), {'I', 'N', 'F', 'O', 1, 2});
            }
            data();
        }
        const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
        for (int i = 0; i < 4; ++i)
            out[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        if (m_TruncateTo >= 0 && static_cast<size_t>(m_TruncateTo) < out.size())
            out.resize(static_cast<size_t>(m_TruncateTo));
        return out;
    }

    // Writes the file as TestTempPath(name) and returns its path.
    std::string Write(const std::string& name) const { return WriteBytes(name, Bytes()); }

    static std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = TestTempPath(name);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
};
