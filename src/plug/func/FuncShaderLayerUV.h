// CFuncShaderLayerUV: animates the texture coordinates of one map of a shader
// (the map at Layer, CPlugShader::GetMap): it scrolls, circles, rotates or
// scales the map's 2D texture transform, steps through the cells of a texture
// atlas, or copies (and cross-fades) atlas cells of a source bitmap
// (BitmapCopy) into the map's own bitmap.
//
// Six parameter words A to F are shared by the signal types:
//   A, B: Base (types 0, 1, 2, 4, 6) or NbSubTexture, NbSubTexturePerLine (3, 5);
//   C, D: Amplitude (0, 1, 4, 6), AngleStart, AngleEnd in degrees (2), the
//         cell scale 1 / per-line and 1 / rows (3), or two u16 each (5): the
//         cell width and height in texels, and both rounded up to powers of two;
//   E, F: Offset or Scale (1, 4, 6); under type 5 word E holds the flags
//         (bit 0 MipMapping, bit 1 Blending, bit 2 SmoothBlend, bit 3 direct
//         copy, derived) and BitmapCopy stands for word F.
// The signal type, layer and options (bit 0 PingPong, bit 1 Smooth) form one
// word: type in the low byte, layer in the next, options in the high half.
//
// BitmapCopy is held (counted) only while the type is 5: leaving type 5
// releases it, it reads as none under another type and setting it then does
// nothing; under type 5 the Offset and Scale sets change nothing and the
// float chunks of types 1, 4 and 6 are read and dropped. The two counts are
// stored as at least 1 by their members; whatever wrote the words (a chunk,
// a Base set), the cell computation and Apply use max(word, 1).
//
// Chunks: many older forms are read; a save writes 0x0500B002, 0x05015004
// (the type word as 4 raw bytes), then the one chunk of the current type.
#pragma once

#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmVec2.h"
#include "plug/func/FuncShader.h"

class CPlugBitmap;
class CPlugBitmapAddress;
class CPlugShader;

class CFuncShaderLayerUV : public CFuncShader
{
    MW_DECLARE_CLASS(CFuncShaderLayerUV, 0x05015000)
    MW_DECLARE_MEMBERS();

public:
    enum ESignalType : u32
    {
        Type_TransLinear = 0,
        Type_TransCircular = 1,
        Type_Rotate = 2,
        Type_TransSubTexture = 3,
        Type_TransLinearScale = 4,
        Type_CopySubTexture = 5,
        Type_Scale = 6,
        Type_Reset = 7,
    };
    enum : u32
    {
        Option_PingPong = 1u << 0,
        Option_Smooth = 1u << 1,
    };
    // Word E's flags under type 5.
    enum : u32
    {
        Copy_MipMapping = 1u << 0,
        Copy_Blending = 1u << 1,
        Copy_SmoothBlend = 1u << 2,
        Copy_Direct = 1u << 3,
    };
    enum : u32
    {
        MemberLayer = ClassId,
        MemberSignalType = ClassId + 1,
        MemberBase = ClassId + 2,
        MemberAmplitude = ClassId + 3,
        MemberOffset = ClassId + 4,
        MemberScale = ClassId + 5,
        MemberAngleStart = ClassId + 6,
        MemberAngleEnd = ClassId + 7,
        MemberNbSubTexture = ClassId + 8,
        MemberNbSubTexturePerLine = ClassId + 9,
        MemberEnablePingPong = ClassId + 10,
        MemberEnableSmooth = ClassId + 11,
        MemberEnableMipMapping = ClassId + 12,
        MemberEnableBlending = ClassId + 13,
        MemberEnableSmoothBlend = ClassId + 14,
        MemberBitmapCopy = ClassId + 15,
    };
    // Chunk ClassId + n for n from 0 to ChunkCount - 1.
    static constexpr u32 ChunkCount = 0x15;
    static constexpr u32 ChunkTypeWord = ClassId + 4;

    CFuncShaderLayerUV();
    // Releases BitmapCopy.
    ~CFuncShaderLayerUV() override;

    u32 GetChunkCount() const override;
    u32 GetChunkId(u32 index) const override;
    // 0x05015004 and the current type's chunk are read and written, the
    // others read only.
    u32 GetChunkFlags(u32 chunkId) const override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    void Apply(f32 phase, CMwNod* shader) override;
    // Deletes the map's texture transforms when it has a 2D one.
    void Unapply(CMwNod* shader) override;

    // ---- Type, layer, options ----
    u32 GetSignalType() const { return m_TypeWord & 0xFF; }
    // Leaving type 5 releases BitmapCopy, then the new type's settings
    // (nothing when the type is unchanged).
    void SetSignalType(u32 type);
    u32 GetLayer() const { return (m_TypeWord >> 8) & 0xFF; }
    void SetLayer(u32 layer) { m_TypeWord = (m_TypeWord & ~0xFF00u) | ((layer & 0xFF) << 8); }
    u32 GetOptions() const { return m_TypeWord >> 16; }
    void SetOption(u32 option, bool on);
    bool HasOption(u32 option) const { return (GetOptions() & option) != 0; }

    // ---- Parameters (the word views) ----
    GmVec2 GetBase() const { return {Real(0), Real(1)}; }
    void SetBase(f32 x, f32 y);
    GmVec2 GetAmplitude() const { return {Real(2), Real(3)}; }
    void SetAmplitude(f32 x, f32 y);
    GmVec2 GetOffset() const { return {Real(4), Real(5)}; }
    // Offset and Scale (words E, F): nothing under type 5.
    void SetOffset(f32 x, f32 y);
    void SetScale(f32 x, f32 y) { SetOffset(x, y); }
    f32 GetAngleStart() const { return Real(2); }
    f32 GetAngleEnd() const { return Real(3); }
    // Also raises AngleEnd to the value when it is below.
    void SetAngleStart(f32 degrees);
    // Also lowers AngleStart to the value when it is above.
    void SetAngleEnd(f32 degrees);
    u32 GetNbSubTexture() const { return Nat(0); }
    u32 GetNbSubTexturePerLine() const { return Nat(1); }
    // Store max(value, 1), then the cell computation.
    void SetNbSubTexture(u32 count);
    void SetNbSubTexturePerLine(u32 count);
    // Word E's copy flags (bits 0 to 2), then the cell computation.
    void SetCopyFlag(u32 flag, bool on);
    bool HasCopyFlag(u32 flag) const { return (Nat(4) & flag) != 0; }
    // Word C and D under type 3: the cell scales.
    f32 GetCellScaleU() const { return Real(2); }
    f32 GetCellScaleV() const { return Real(3); }
    // Words C and D under type 5: the cell size and its power-of-two sizes.
    u32 GetCellWidth() const { return Nat(2) & 0xFFFF; }
    u32 GetCellHeight() const { return Nat(2) >> 16; }
    u32 GetCellWidthPow2() const { return Nat(3) & 0xFFFF; }
    u32 GetCellHeightPow2() const { return Nat(3) >> 16; }

    // The source of the copies; none under another type than 5.
    CPlugBitmap* GetBitmapCopy() const { return m_BitmapCopy; }
    // Holds the bitmap (type 5 only; nothing otherwise), then the cell computation.
    void SetBitmapCopy(CPlugBitmap* bitmap);

    // The cell computation: type 3 the cell scales, type 5 with a BitmapCopy
    // the cell sizes and the direct-copy bit; nothing for the other types.
    void UpdateCells();
    // A cell size rounded up to a power of two (one bit set stays, 0 gives 2).
    static u32 RoundCellSize(u32 size);

private:
    f32 Real(u32 word) const { return m_Words[word]; }
    u32 Nat(u32 word) const;
    void SetReal(u32 word, f32 value) { m_Words[word] = value; }
    void SetNat(u32 word, u32 value);
    // max(word, 1) of the two counts, whatever wrote them.
    u32 CountOf(u32 word) const { return Nat(word) ? Nat(word) : 1; }
    // The cell of k (clamped to the atlas) for the phase's value I.
    u32 CellAt(f32 i, f32* j) const;
    // The texel rectangle (x0, y0, x1, y1) of cell k.
    void CellRect(u32 k, u32 rect[4]) const;
    void ApplyTransform(CPlugBitmapAddress& map, f32 i);
    void ApplyCopy(CPlugBitmapAddress& map, f32 i);
    void ArchiveReals(CClassicArchive& ar, u32 count);
    void ArchiveCounts(CClassicArchive& ar);
    void ArchiveOption(CClassicArchive& ar, u32 option);
    void ArchiveCopyFlag(CClassicArchive& ar, u32 flag);
    void ArchiveBitmapCopy(CClassicArchive& ar);
    // The chunk a save writes for the type (0 for none).
    static u32 ChunkOfType(u32 type);

    u32 m_TypeWord = 0;
    f32 m_Words[6] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    CPlugBitmap* m_BitmapCopy = nullptr; // counted; only under type 5
};
