// Fuzz target: a Windows bitmap through the bitmap file class's reader, then
// height grids built from a 4-component result.
#include "FuzzStream.h"
#include "geometry/GxBicubicGrid.h"
#include "plug/image/PlugFileBmp.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::unique_ptr<CClassicBufferMemory> stream(FuzzStreamOf(data, size));
    CPlugFileBmp bmp;
    if (!bmp.ReadBmp(*stream) || bmp.GetNbComp() != 4)
        return 0;
    for (u32 orientation = 0; orientation < 4; ++orientation)
        std::unique_ptr<CGxBicubicGrid>(bmp.CreateBicubicGrid(orientation, orientation));
    return 0;
}
