// CPlugFileJpg: JPEG files (".jpg"), read through the TGA codec's JPEG entry:
// grey files become 1-component images, colour files 3-component ones.
#pragma once

#include "plug/image/PlugFileImg.h"

class CClassicBuffer;

class CPlugFileJpg : public CPlugFileImg
{
    MW_DECLARE_CLASS(CPlugFileJpg, 0x09022000)

public:
    CPlugFileJpg();
    ~CPlugFileJpg() override;

    // 0, the image unchanged, when the file cannot be opened or decoded.
    u32 ImportFromFile(const CFastString& path) override;
    // The import from a stream holding the file's bytes.
    bool ReadJpeg(CClassicBuffer& stream);
};
