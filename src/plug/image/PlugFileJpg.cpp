/*
 * Fills the image from a JPEG file: a file stream feeds the TGA codec's JPEG reader, capped at
 * MaxSide a side, and only a full decode reaches SetFromTga, which replaces the data.
 */
#include "plug/image/PlugFileJpg.h"

#include "foundation/base/ClassicBuffer.h"
#include "geometry/GxTgaImage.h"
#include "system/SystemFileStream.h"

MW_REGISTER_CLASS(CPlugFileJpg, CPlugFileImg)

CPlugFileJpg::CPlugFileJpg() = default;

CPlugFileJpg::~CPlugFileJpg() = default;

bool CPlugFileJpg::ReadJpeg(CClassicBuffer& stream)
{
    CGxTgaImage tga;
    try
    {
        if (!tga.ReadJpeg(stream, MaxSide, CLASSIC_BLOCK_MAX_RAW_SIZE))
            return false;
    }
    catch (const CClassicBufferException&)
    {
        // A stream ending short throws instead of returning false; both cases leave the image as
        // it was.
        return false;
    }
    SetFromTga(tga);
    return true;
}

u32 CPlugFileJpg::ImportFromFile(const CFastString& path)
{
    if (!FileExists(path.GetText()))
        return 0;
    CSystemFileStream file;
    if (!file.Open(path.GetText(), false, false, false))
        return 0;
    const bool read = ReadJpeg(file);
    file.Close();
    return read ? 1 : 0;
}
