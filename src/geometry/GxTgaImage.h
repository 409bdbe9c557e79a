// CGxTgaImage: an image in memory with an explicit pixel format. Reads TGA
// files (true colour of 15, 16, 24 or 32 bits, 8-bit grey and 8-bit
// colour-mapped, each also run-length encoded), writes uncompressed true
// colour, and converts its pixels to the byte layouts of the image resources.
//
// Rows are stored bottom row first: buffer row 0 is the bottom of the picture.
#pragma once

#include "foundation/base/MwTypes.h"

class CClassicBuffer;

// The pixel format, read and replaced as one block (GetFormat / SetFormat).
struct SGxTgaFormat
{
    u32 m_Width;
    u32 m_Height;
    u32 m_Count1; // 1 for images made here
    u32 m_Count2; // 1 for images made here
    u32 m_BitsPerPixel;
    u32 m_IsTrueColor; // 1 for true-colour images
    u32 m_Pitch;       // bytes of one row
    u8* m_Pixels;      // owned (new[]), pitch * height bytes, bottom row first
    u8* m_Second;      // owned (new[]); null for images made here
    // Bit masks of the channels inside a 16- or 32-bit pixel value, or inside
    // a 24-bit pixel read as a little-endian number.
    u32 m_RedMask;
    u32 m_GreenMask;
    u32 m_BlueMask;
    u32 m_AlphaMask;
    u32 m_PaletteCount;
    // Entries red in bits 0..7, green 8..15, blue 16..23, alpha 24..31; not
    // owned (a colour-mapped image read here points at its own palette).
    const u32* m_Palette;
};

class CGxTgaImage
{
public:
    // Size of the header that starts every TGA file.
    static constexpr u32 HeaderSize = 18;
    static constexpr u32 PaletteSize = 256;

    CGxTgaImage();
    // Frees the pixel buffer and the second buffer.
    virtual ~CGxTgaImage();
    CGxTgaImage(const CGxTgaImage&) = delete;
    CGxTgaImage& operator=(const CGxTgaImage&) = delete;

    // Reads a TGA file from the stream's position. False, with the image
    // unchanged and nothing allocated, for a header it refuses. A stream that
    // holds fewer bytes than the header announces throws the stream's
    // CClassicBufferException; when that is known from the header, the throw
    // comes before anything is allocated.
    bool ReadTga(CClassicBuffer& stream);
    // Writes the image as an uncompressed true-colour TGA (type 2, bottom row
    // first): (bits + 7) / 8 bytes a pixel, as stored. False without a pixel
    // buffer or when a side does not fit 16 bits.
    bool WriteTga(CClassicBuffer& stream) const;
    // Reads a JPEG file from the stream's position to its end: grey files
    // as 8-bit grey, colour files as 24-bit true colour (the masks ReadTga
    // gives those depths), bottom row first. False, with the image unchanged,
    // for a file the decoder refuses (CMYK, damaged, sides above maxSide or
    // more than maxBytes decoded).
    bool ReadJpeg(CClassicBuffer& stream, u32 maxSide, u32 maxBytes);

    bool GetFormat(SGxTgaFormat& out) const;
    // Takes the format, buffers included (the image frees them from then on:
    // a caller that lends a buffer clears the two buffer fields before the
    // image goes). Buffers held before and not taken over again are freed.
    bool SetFormat(const SGxTgaFormat& format);
    // Forgets the pixel and second buffers without freeing them (a lender
    // takes its buffer back).
    void ForgetBuffers();
    // Derives each channel's shifts and byte index from the four masks.
    void ComputeShifts();

    // Four bytes a pixel (blue, green, red, alpha), 4 * width bytes a row, rows
    // in the image's order. Handles 16- and 32-bit images; false, writing
    // nothing, for others. alphaIsBinary: every alpha byte written is 0 or 255.
    bool ToBGRA(u8* dst, bool& alphaIsBinary) const;
    // Three bytes a pixel (blue, green, red), 3 * width bytes a row. Handles
    // 24- and 16-bit images and 8-bit images with a palette; false, writing
    // nothing, for others.
    bool ToBGR(u8* dst) const;
    // The first width bytes of every row (one byte a pixel of 8-bit images).
    void CopyBytes(u8* dst) const;

    const SGxTgaFormat& GetFormatRef() const { return m_Format; }

    // Shifts and byte index of one output channel; channels in the order blue,
    // green, red, alpha.
    struct SChannel
    {
        u8 m_LeftShift;
        u8 m_RightShift;
        u8 m_ByteIndex; // 255: the channel is not a whole byte of the pixel
    };
    const SChannel& GetChannel(u32 index) const { return m_Channels[index]; }

private:
    void FreeBuffers();
    // Output byte k of a 16-bit pixel value (0 for a channel without mask).
    u8 ChannelOfValue(u32 value, u32 k) const;
    // Output byte k of a pixel of bytesPerPixel bytes from its byte index (0
    // for a channel that is not one of the pixel's bytes).
    u8 ChannelOfBytes(const u8* pixel, u32 bytesPerPixel, u32 k) const;
    bool HasByteLayout(u32 channels) const;
    // The first channels output bytes of each pixel of one row of a 16-bit
    // image (from the pixel value) or a 24- or 32-bit one (from its bytes).
    void ConvertRow(const u8* src, u8* out, u32 channels) const;

    SGxTgaFormat m_Format;
    u32 m_Extra;
    SChannel m_Channels[4];
    u32 m_OwnPalette[PaletteSize];
};
