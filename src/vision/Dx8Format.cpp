/*
 * Turns a surface format code into a name and a pixel size through one lookup table. A code found
 * with a name gives that name. A code with a null name or no row is shown as four characters when
 * all four of its bytes are printable, and in hex otherwise. Pixel sizes come from the same rows,
 * 0 for compressed and video formats and for codes not in the table.
 */
#include "vision/Dx8Format.h"

#include "platform/render/RenderTypes.h"

namespace
{
// One row of the table. A null name sends the name lookup on to the code forms.
struct SFormatInfo
{
    u32 m_Format;
    const char* m_Name;
    u32 m_Bytes;
};

// Format 70 (lockable 16-bit depth) has a size but no name of its own.
constexpr SFormatInfo s_Formats[] = {
    {RenderFormat_R8G8B8, "R8G8B8", 3},
    {RenderFormat_A8R8G8B8, "A8R8G8B8", 4},
    {RenderFormat_X8R8G8B8, "X8R8G8B8", 4},
    {RenderFormat_R5G6B5, "R5G6B5", 2},
    {RenderFormat_X1R5G5B5, "X1R5G5B5", 2},
    {RenderFormat_A1R5G5B5, "A1R5G5B5", 2},
    {RenderFormat_A4R4G4B4, "A4R4G4B4", 2},
    {RenderFormat_R3G3B2, "R3G3B2", 1},
    {RenderFormat_A8, "A8", 1},
    {RenderFormat_A8R3G3B2, "A8R3G3B2", 2},
    {RenderFormat_X4R4G4B4, "X4R4G4B4", 2},
    {RenderFormat_A8P8, "A8P8", 2},
    {RenderFormat_P8, "P8", 1},
    {RenderFormat_L8, "L8", 1},
    {RenderFormat_A8L8, "A8L8", 2},
    {RenderFormat_A4L4, "A4L4", 1},
    {RenderFormat_V8U8, "V8U8", 2},
    {RenderFormat_L6V5U5, "L6V5U5", 2},
    {RenderFormat_X8L8V8U8, "X8L8V8U8", 4},
    {RenderFormat_Q8W8V8U8, "Q8W8V8U8", 4},
    {RenderFormat_V16U16, "V16U16", 4},
    {RenderFormat_W11V11U10, "W11V11U10", 4},
    {RenderFormat_D16Lockable, nullptr, 2},
    {RenderFormat_D32, "D32", 4},
    {RenderFormat_D15S1, "D15S1", 2},
    {RenderFormat_D24S8, "D24S8", 4},
    {RenderFormat_D24X8, "D24X8", 4},
    {RenderFormat_D24X4S4, "D24X4S4", 4},
    {RenderFormat_D16, "D16", 2},
    {RenderFormat_DXT1, "DXT1", 0},
    {RenderFormat_DXT2, "DXT2", 0},
    {RenderFormat_DXT3, "DXT3", 0},
    {RenderFormat_DXT4, "DXT4", 0},
    {RenderFormat_DXT5, "DXT5", 0},
    {RenderFormat_YUY2, "YUY2", 0},
    {RenderFormat_UYVY, "UYVY", 0},
    {RenderFormat_NVHS, "NVHS (HILO signed)", 0},
    {RenderFormat_NVHU, "NVHU (HILO unsigned)", 0},
};

// A linear scan: the first row with the code wins, and null means none.
const SFormatInfo* FindFormat(u32 format)
{
    for (const SFormatInfo& info : s_Formats)
        if (info.m_Format == format)
            return &info;
    return nullptr;
}

// The printable range from '!' to 'z'.
bool IsCodeCharacter(u32 byte)
{
    return byte >= 33 && byte <= 122;
}
} // namespace

void Dx8FormatName(CFastString& out, u32 format)
{
    const SFormatInfo* info = FindFormat(format);
    if (info != nullptr && info->m_Name != nullptr)
    {
        out.Set(info->m_Name);
        return;
    }
    // The bytes are printed lowest first, in storage order.
    const u32 b0 = format & 0xFF;
    const u32 b1 = (format >> 8) & 0xFF;
    const u32 b2 = (format >> 16) & 0xFF;
    const u32 b3 = format >> 24;
    // The range test bounds the top byte to 0x21 through 0x7A, so all four bytes are printable.
    if (IsCodeCharacter(b0) && IsCodeCharacter(b1) && IsCodeCharacter(b2) && format > 0x20FFFFFF &&
        format < 0x7B000000)
    {
        out.Format("4CC[%c%c%c%c]", static_cast<int>(b0), static_cast<int>(b1), static_cast<int>(b2),
                   static_cast<int>(b3));
        return;
    }
    out.Format("Uknowned D3DFormat (0x%08X)", format);
}

u32 Dx8FormatBytesPerPixel(u32 format)
{
    const SFormatInfo* info = FindFormat(format);
    return info != nullptr ? info->m_Bytes : 0;
}
