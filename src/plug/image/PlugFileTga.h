// CPlugFileTga: Targa files (".tga") through the TGA codec. Import reports
// success even when the codec refuses the file (the image is then kept as
// it was); export writes a 3-component "BGRA" image as a 24-bit
// uncompressed TGA.
#pragma once

#include "plug/image/PlugFileImg.h"

class CClassicBuffer;

class CPlugFileTga : public CPlugFileImg
{
    MW_DECLARE_CLASS(CPlugFileTga, 0x09023000)

public:
    CPlugFileTga();
    ~CPlugFileTga() override;

    // 0 only when the file cannot be opened.
    u32 ImportFromFile(const CFastString& path) override;
    // 0, opening nothing, for an image other than 3-component "BGRA"; 0 when
    // the file cannot be written.
    u32 ExportToFile(const CFastString& path) override;

    // The import from a stream: the image replaced when the codec reads the
    // file, kept as it was when it refuses it or the stream ends short.
    void ReadTga(CClassicBuffer& stream);
    // The export to a stream; false for an image that cannot be saved.
    bool WriteTga(CClassicBuffer& stream) const;
};
