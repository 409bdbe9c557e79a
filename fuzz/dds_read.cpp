// Fuzz target: a DDS file read from outside bytes on a memory stream, then
// every held level of face 0 decoded and the renderer's flipped copy taken.
#include "FuzzStream.h"
#include "plug/image/PlugFileDds.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::unique_ptr<CClassicBufferMemory> stream(FuzzStreamOf(data, size));
    CPlugFileDds dds;
    CFastString error;
    try
    {
        if (!dds.ReadDds(*stream, error))
            return 0;
    }
    catch (const CClassicBufferException&)
    {
        return 0;
    }
    if (!dds.IsBlockCompressed())
        return 0;
    std::vector<u8> out(4ull * dds.GetWidth() * dds.GetHeight());
    u32 count = 0, blocks = 0, bytes = 0;
    std::vector<CPlugFileDds::SLevel> table;
    dds.GetLevelTable(count, table, blocks, bytes);
    const u32 held = dds.AreMipMapInSystem() ? count : 1;
    for (u32 l = 0; l < held; ++l)
        dds.DecodeDxt(out.data(), 4, l);
    u32 faceBytes = 0;
    for (u32 l = 0; l < held; ++l)
        faceBytes += table[l].m_LevelBytes;
    dds.FlipVertically(held, table.data(), faceBytes, dds.IsCubeMap() ? 5 : 0);
    return 0;
}
