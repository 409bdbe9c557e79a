// Fuzz target: a generated image (CPlugFileGen: a kind and its parameters,
// and the texels of "Pixels") read from outside bytes. The first byte
// chooses the read (bit 0): 0 a .Knv file in memory whose main node must be
// a generated image (NodFileFuzz.h), 1 the image's own body read straight
// from the bytes. The texels of what reads, when it has some, must hold the
// whole image (its last byte is read); an image up to 1 MiB is then
// regenerated, and its body written and read again into a second image,
// which must come out of the same kind and size.
#include "FuzzStream.h"
#include "NodFileFuzz.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/image/PlugFileGen.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
constexpr u64 RoundTripBytes = 1u << 20;

// Reads the first and the last texel byte, so that a buffer shorter than
// the image is seen.
u32 TouchTexels(const CPlugFileGen& image)
{
    const u8* texels = image.GetData();
    const u64 bytes = image.GetImageByteSize();
    if (!texels || bytes == 0)
        return 0;
    return texels[0] + texels[bytes - 1];
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void Work(CPlugFileGen& image)
{
    (void)TouchTexels(image);
    // Large images (a few bytes may ask for 64 MiB, seconds under the
    // sanitizers) are generated once, by the read: they take the paths of
    // small ones.
    if (image.GetImageByteSize() > RoundTripBytes)
        return;
    image.Reload();
    (void)TouchTexels(image);

    CClassicBufferMemory body;
    {
        CClassicArchive ar;
        ar.OpenWrite(&body, false);
        image.ArchiveWrite(ar);
        ar.CloseWrite();
    }
    const CMwNodRef<CPlugFileGen> again(new CPlugFileGen);
    CClassicArchive ar;
    ar.OpenRead(std::unique_ptr<CClassicBufferMemory>(
                    FuzzStreamOf(static_cast<const uint8_t*>(body.GetData()), body.GetSize())),
                true);
    try
    {
        again->ArchiveRead(ar);
    }
    catch (const CClassicBufferException&)
    {
        __builtin_trap(); // what was read is written so that it reads again
    }
    Check(again->GetGenKind() == image.GetGenKind());
    Check(again->GetWidth() == image.GetWidth() && again->GetHeight() == image.GetHeight());
    (void)TouchTexels(*again);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    if ((data[0] & 1) == 0)
    {
        const CMwNodRef<CMwNod> nod = NodFileFuzzLoad(data + 1, size - 1, CPlugFileGen::ClassId);
        if (nod)
            Work(static_cast<CPlugFileGen&>(*nod.Get()));
        return 0;
    }
    const CMwNodRef<CPlugFileGen> image(new CPlugFileGen);
    CClassicArchive ar;
    ar.OpenRead(std::unique_ptr<CClassicBufferMemory>(FuzzStreamOf(data + 1, size - 1)), true);
    try
    {
        image->ArchiveRead(ar);
    }
    catch (const CClassicBufferException&)
    {
        return 0;
    }
    Work(*image.Get());
    return 0;
}
