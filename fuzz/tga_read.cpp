// Fuzz target: a TGA file read from outside bytes, then the image resource
// filled from it and every conversion into a buffer sized from the format
// read. Every failure must be a refusal or a CClassicBufferException.
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "geometry/GxTgaImage.h"
#include "plug/image/PlugFileTga.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    CClassicBufferMemory stream;
    if (size > 0)
        stream.Write(data, static_cast<u32>(size));
    stream.Rewind();
    CGxTgaImage image;
    try
    {
        if (!image.ReadTga(stream))
            return 0;
    }
    catch (const CClassicBufferException&)
    {
        return 0;
    }
    // The TGA import path: the image resource filled from it.
    CPlugFileTga file;
    file.SetFromTga(image);
    const SGxTgaFormat& f = image.GetFormatRef();
    const size_t pixels = static_cast<size_t>(f.m_Width) * f.m_Height;
    std::vector<u8> out(4 * pixels);
    bool binary = false;
    image.ToBGRA(out.data(), binary);
    image.ToBGR(out.data());
    image.CopyBytes(out.data());
    // What was read writes back and reads again.
    CClassicBufferMemory written;
    if (image.WriteTga(written) && f.m_BitsPerPixel != 8)
    {
        written.Rewind();
        CGxTgaImage again;
        if (!again.ReadTga(written))
            __builtin_trap();
    }
    return 0;
}
