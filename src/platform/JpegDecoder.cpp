/*
 * Decodes a JPEG held in memory through TurboJPEG into an SJpegImage. ReadHeader takes the size,
 * colour space and dimensions from a decompressor handle that STjDeleter destroys on every return
 * path. JpegDecode checks them against the caller's limits before it allocates anything, then
 * decodes into a local buffer. out changes only after the decode succeeds, so a failure leaves the
 * caller's image untouched.
 */
#include "platform/JpegDecoder.h"

#include <turbojpeg.h>

#include <memory>

namespace
{
struct STjDeleter
{
    void operator()(void* handle) const
    {
        if (handle)
            tjDestroy(handle);
    }
};
using TjHandle = std::unique_ptr<void, STjDeleter>;

void SetError(std::string* error, const char* text)
{
    if (error)
        *error = text;
}

// The header of the bytes through an open decompressor: false when unreadable.
bool ReadHeader(void* handle, const uint8_t* bytes, size_t size, int& width, int& height, int& colourSpace)
{
    // TurboJPEG takes the length as unsigned long, so a size that does not fit in it is refused
    // rather than truncated by the cast below.
    if (!bytes || size == 0 || size > static_cast<size_t>(static_cast<unsigned long>(-1)))
        return false;
    int subsampling = 0;
    return tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(size), &width, &height, &subsampling,
                               &colourSpace) == 0;
}
} // namespace

bool JpegDecode(const uint8_t* bytes, size_t size, uint32_t maxSide, uint64_t maxBytes, SJpegImage& out,
                std::string* error)
{
    TjHandle handle(tjInitDecompress());
    if (!handle)
    {
        SetError(error, "no JPEG decompressor");
        return false;
    }
    int w = 0, h = 0, cs = 0;
    if (!ReadHeader(handle.get(), bytes, size, w, h, cs))
    {
        SetError(error, "unreadable JPEG header");
        return false;
    }
    if (cs == TJCS_CMYK || cs == TJCS_YCCK)
    {
        SetError(error, "CMYK and YCCK JPEG files are not supported");
        return false;
    }
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > maxSide || static_cast<uint32_t>(h) > maxSide)
    {
        SetError(error, "JPEG size out of range");
        return false;
    }
    const uint32_t components = cs == TJCS_GRAY ? 1 : 3;
    // Computed in 64 bits so the product cannot overflow before the maxBytes test: a 4000 x 3000
    // colour file gives pitch 12000 and total 36,000,000 bytes.
    const uint64_t pitch = static_cast<uint64_t>(w) * components;
    const uint64_t total = pitch * static_cast<uint64_t>(h);
    if (total > maxBytes)
    {
        SetError(error, "JPEG too large");
        return false;
    }
    std::vector<uint8_t> pixels(total);
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), bytes, static_cast<unsigned long>(size), pixels.data(), w,
                      static_cast<int>(pitch), h, components == 1 ? TJPF_GRAY : TJPF_BGR, flags) != 0)
    {
        SetError(error, "damaged JPEG data");
        return false;
    }
    out.m_Width = static_cast<uint32_t>(w);
    out.m_Height = static_cast<uint32_t>(h);
    out.m_Components = components;
    // Swapped in only here, after every check and the decode have passed.
    out.m_Pixels.swap(pixels);
    return true;
}
