/*
 * Wraps texels the builder made itself in a new bitmap whose image is a generated pixel image,
 * copying them into a zero-filled buffer of exactly width x height x 4 bytes.
 */
#include "DataBitmaps.h"

#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileGen.h"

#include <algorithm>
#include <cstring>

CPlugBitmap* NewPixelsBitmap(u32 width, u32 height, const std::vector<u8>& texels, bool mipMapping)
{
    const size_t size = static_cast<size_t>(width) * height * 4;
    u8* data = new u8[size]();
    // A short texel vector leaves the rest of the buffer zero and a long one is cut, e.g. a 2 x 2
    // image takes only the first 16 bytes.
    std::memcpy(data, texels.data(), std::min(size, texels.size()));
    CMwNodRef<CPlugFileGen> image = new CPlugFileGen;
    image->GenPixels(width, height, 4, data);
    CPlugBitmap* bitmap = new CPlugBitmap;
    bitmap->SetImage(image.Get());
    bitmap->SetMipMapOptions(mipMapping, false, false, false, false);
    return bitmap;
}
