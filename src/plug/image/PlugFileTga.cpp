/*
 * Reads and writes Targa files through the TGA codec. Import replaces the image only when the
 * codec accepts the file, yet reports 1 once the file opens. Export lends level 0 of a 3-component
 * "BGRA" image to the codec, writes it to a file stream and takes the pixels back.
 */
#include "plug/image/PlugFileTga.h"

#include "foundation/base/ClassicBuffer.h"
#include "geometry/GxTgaImage.h"
#include "system/SystemFileStream.h"

MW_REGISTER_CLASS(CPlugFileTga, CPlugFileImg)

CPlugFileTga::CPlugFileTga() = default;

CPlugFileTga::~CPlugFileTga() = default;

void CPlugFileTga::ReadTga(CClassicBuffer& stream)
{
    CGxTgaImage tga;
    try
    {
        // A refused file or a buffer exception leaves the old image untouched, and ImportFromFile
        // still returns 1.
        if (tga.ReadTga(stream))
            SetFromTga(tga);
    }
    catch (const CClassicBufferException&)
    {
    }
}

u32 CPlugFileTga::ImportFromFile(const CFastString& path)
{
    if (!FileExists(path.GetText()))
        return 0;
    CSystemFileStream file;
    if (!file.Open(path.GetText(), false, false, false))
        return 0;
    ReadTga(file);
    file.Close();
    return 1;
}

bool CPlugFileTga::WriteTga(CClassicBuffer& stream) const
{
    if (GetStoreMode() != BGRA || GetNbComp() != 3 || !m_Data)
        return false;
    CGxTgaImage tga;
    FillTga(tga);
    const bool written = tga.WriteTga(stream);
    tga.ForgetBuffers(); // the pixels stay this image's
    return written;
}

u32 CPlugFileTga::ExportToFile(const CFastString& path)
{
    if (GetStoreMode() != BGRA || GetNbComp() != 3 || !m_Data)
        return 0;
    CSystemFileStream file;
    if (!file.Open(path.GetText(), true, true, true))
        return 0;
    // A failed write discards the stream instead of closing it and reports 0.
    if (!WriteTga(file))
    {
        file.Discard();
        return 0;
    }
    return file.Close() != 0 ? 1 : 0;
}
