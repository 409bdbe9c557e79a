// CPlugFileBmp: Windows bitmap files, made by class id only. Uncompressed
// 8-bit palettised, 24-bit and 32-bit files are read by BmpReader; a file it
// refuses leaves the image's texels as they were, in "BGRA" mode, and the
// import still succeeds.
#pragma once

#include "plug/image/PlugFileImg.h"

class CClassicBuffer;

class CPlugFileBmp : public CPlugFileImg
{
    MW_DECLARE_CLASS(CPlugFileBmp, 0x09021000)

public:
    CPlugFileBmp();
    ~CPlugFileBmp() override;

    // Always 1 (a file that cannot be opened or read changes no texel).
    u32 ImportFromFile(const CFastString& path) override;
    // "BGRA"; the image replaced when the reader accepts the stream.
    bool ReadBmp(CClassicBuffer& stream);
};
