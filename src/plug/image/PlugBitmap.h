// CPlugBitmap: a texture resource. Least form: the flag word, its one-bit-
// alpha bit and dynamic kind, and the image held by a counted reference.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "plug/base/PlugFile.h"

class CPlugBitmap : public CPlug
{
    MW_DECLARE_CLASS(CPlugBitmap, 0x09011000)
public:
    // Texture filtering: 0 "Point", 1 "Bilinear", 2 "Trilinear", 3 "Anisotropic".
    enum EFiltering : u32
    {
        Filtering_Point = 0,
        Filtering_Bilinear = 1,
        Filtering_Trilinear = 2,
        Filtering_Anisotropic = 3,
        Filtering_Count = 4,
    };
    static constexpr u32 DefaultFlags = 0x01D00000;
    static constexpr u32 Flag_OneBitAlpha = 1u << 21;
    static constexpr u32 DynamicKindShift = 8;
    static constexpr u32 DynamicKindMask = 0xFFu << DynamicKindShift;

    CPlugBitmap();
    ~CPlugBitmap() override;

    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 flags) { m_Flags = flags; }
    bool IsOneBitAlpha() const { return (m_Flags & Flag_OneBitAlpha) != 0; }
    u32 GetDynamicKind() const { return (m_Flags & DynamicKindMask) >> DynamicKindShift; }
    // Stores the kind in bits 8-15 (no side record here).
    void SetDynamicKind(u32 kind);

    CPlugFile* GetImage() const { return m_Image.Get(); }
    void SetImage(CPlugFile* image) { m_Image = image; }

private:
    u32 m_Flags;
    CMwNodRef<CPlugFile> m_Image;
};
