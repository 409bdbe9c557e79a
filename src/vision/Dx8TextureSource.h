// Dx8TextureSource: the pixels one texture fill reads: the bitmap's image as
// it is, or pixels converted from it (derivative, normal and displacement
// maps made from a height image, one face of a cube image).
#pragma once

#include "foundation/base/MwTypes.h"

#include <vector>

class CPlugBitmap;
class CPlugFileImg;

class Dx8TextureSource
{
public:
    struct SLevel
    {
        const u8* m_Bits = nullptr; // null: the source does not hold the level
        u32 m_Size = 0;             // bytes of the level
        u32 m_Width = 0;
        u32 m_Height = 0;
    };

    void Bind(CPlugBitmap* bitmap);
    bool HasLevels() const;
    u32 GetBytesPerPixel() const { return m_BytesPerPixel; }
    // The image's store mode (CPlugFileImg::ECompressMode), or that of the converted pixels.
    u32 GetStoreMode() const { return m_StoreMode; }
    // Levels held (of each face).
    u32 GetLevelCount() const;
    // A face of the image (0 for converted pixels).
    SLevel GetLevel(u32 face, u32 level) const;
    // The palette of an index image (256 entries B, G, R, A), or null.
    const u8* GetPalette() const;
    bool IsConverted() const { return m_IsConverted; }

    // Two signed bytes a pixel, the height's derivatives along u and v.
    void HeightToDuDv(u32 mode);
    // Normals of the height image: kind 0 3 bytes, kind 2 4 bytes (HILO),
    // kind 3 palette indices with their palette.
    void HeightToNormals(u32 kind);
    // Bytes 255, h, h a pixel.
    void HeightToDispHH1();
    // The chain of one face of a DDS cube image.
    void SelectCubeFace(u32 face);

private:
    // Appends one converted level made from a level of heights (s bytes a pixel).
    using HeightLevelFunc = void (*)(const SLevel& source, u32 s, std::vector<u8>& out);

    u32 ChainLevels() const;
    // Converts the height levels the output holds into pixels of bytesPerPixel bytes.
    void ConvertHeights(u32 bytesPerPixel, HeightLevelFunc convert);

    CPlugBitmap* m_Bitmap = nullptr;
    const CPlugFileImg* m_Image = nullptr;
    u32 m_Width = 0;
    u32 m_Height = 0;
    u32 m_BytesPerPixel = 0;
    u32 m_LevelCount = 0;
    u32 m_StoreMode = 0;
    bool m_IsConverted = false;
    std::vector<u8> m_Converted;
    std::vector<u8> m_Palette;
};
