// JPEG decoding over libjpeg-turbo's TurboJPEG interface. Pure decoding from
// bytes in memory (no file is opened), the same in headless runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SJpegImage
{
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_Components = 0; // 1 (grey) or 3 (B, G, R)
    // m_Width * m_Components bytes a row, no padding; row 0 is the bottom row.
    std::vector<uint8_t> m_Pixels;
};

// Reads the header first and refuses a side of 0 or above maxSide, or more
// than maxBytes of decoded texels, before decoding. Grey files decode to one
// byte a texel, colour files to B, G, R; CMYK and YCCK files are refused, so
// are damaged or truncated files (a warning stops the decoding) and
// progressive files with an absurd number of scans. False with a reason in
// error (when given); out is then left as it was.
bool JpegDecode(const uint8_t* bytes, size_t size, uint32_t maxSide, uint64_t maxBytes, SJpegImage& out,
                std::string* error = nullptr);
