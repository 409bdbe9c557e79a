/*
 * Reads Windows bitmap files through BmpReader into the image in BGRA mode; any open or read
 * failure leaves the texels untouched.
 */
#include "plug/image/PlugFileBmp.h"

#include "foundation/base/ClassicBuffer.h"
#include "plug/image/BmpReader.h"
#include "system/SystemFileStream.h"

MW_REGISTER_CLASS(CPlugFileBmp, CPlugFileImg)

CPlugFileBmp::CPlugFileBmp() = default;

CPlugFileBmp::~CPlugFileBmp() = default;

bool CPlugFileBmp::ReadBmp(CClassicBuffer& stream)
{
    SetStoreMode(BGRA);
    SBmpImage bmp;
    try
    {
        if (!ReadBmpImage(stream, bmp))
            return false;
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
    // Ownership of the texels passes to SetData; the alpha is marked binary only for 4-component
    // images whose reader found binary alpha.
    SetData(bmp.m_Width, bmp.m_Height, bmp.m_NbComp, BGRA, bmp.m_Texels.release(), 0, false,
            bmp.m_NbComp == 4 && bmp.m_AlphaIsBinary, false, nullptr, false);
    return true;
}

u32 CPlugFileBmp::ImportFromFile(const CFastString& path)
{
    SetStoreMode(BGRA);
    // Even a missing or unopenable file returns 1.
    if (!FileExists(path.GetText()))
        return 1;
    CSystemFileStream file;
    if (!file.Open(path.GetText(), false, false, false))
        return 1;
    ReadBmp(file);
    file.Close();
    return 1;
}
