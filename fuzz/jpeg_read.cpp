// Fuzz target: a JPEG file through the TGA codec's JPEG entry, then the image
// filled from it as the JPEG file class does.
#include "FuzzStream.h"
#include "geometry/GxTgaImage.h"
#include "plug/image/PlugFileJpg.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::unique_ptr<CClassicBufferMemory> stream(FuzzStreamOf(data, size));
    CGxTgaImage tga;
    if (!tga.ReadJpeg(*stream, CPlugFileImg::MaxSide, CLASSIC_BLOCK_MAX_RAW_SIZE))
        return 0;
    CPlugFileJpg jpg;
    jpg.SetFromTga(tga);
    return 0;
}
