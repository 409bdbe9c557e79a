// CPlugBuildingKit: a set of building patterns of one unit size, with the
// defaults a building gives the walls it generates around them (shader,
// material code, texture corners, smoothing, vertical jitter) and the shaders
// offered to placed instances.
//
// Each pattern gets a serial when added (never reused within the kit); a
// fixed table of 127 entries, probed from serial % 127, maps serials to
// indices in m_Patterns, so a kit holds at most 127 patterns. A pattern's id
// in a building is (serial | kit index << 16) + 1.
//
// Chunk 0x09054004: u32 10, u32 n, n pattern references, the default shader,
// the eight texture corners, bool IsPark, u32 next serial, n pairs {serial,
// index}, u32 default material, real default smooth, u32 m, m shaders.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/base/Plug.h"

class CPlugBuildingPattern;
class CPlugShader;

class CPlugBuildingKit : public CPlug
{
    MW_DECLARE_CLASS(CPlugBuildingKit, 0x09054000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read}, {ClassId + 2, MwChunk_Read},
                  {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_Patterns = ClassId,
        Member_AvailableShaders,
        Member_DefaultShader,
        Member_DefaultMaterial,
        Member_DefaultSmooth,
        Member_DefaultShaderTex0u,
        Member_DefaultShaderTex3v = Member_DefaultShaderTex0u + 7,
        Member_UnitWidth,
        Member_UnitHeight,
        Member_IsPark,
        Member_DisplacementAmplitude,
        Member_VertexCount,
    };
    enum : u32
    {
        Chunk_Kit = ClassId + 4,
    };
    static constexpr u32 ChunkVersion = 10;
    static constexpr u32 SerialTableSize = 127;
    static constexpr u32 MaxPatternCount = SerialTableSize;
    static constexpr u32 MaterialCount = 16;
    // What AddPattern answers when it refuses a pattern (no serial takes it).
    static constexpr s32 Refused = -1;

    struct SSerialEntry
    {
        u32 m_Used = 0;
        u32 m_Serial = 0;
        u32 m_Index = 0;
    };

    CPlugBuildingKit();
    ~CPlugBuildingKit() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;

    // The pattern's serial: a new one for a pattern new to the kit, the one
    // it has for a pattern already there (with its log line); Refused, with a
    // log line, for a pattern of another unit size or a full kit.
    s32 AddPattern(CPlugBuildingPattern* pattern);
    // The pattern of the serial leaves the kit (later indices move down).
    void RemovePatternBySerial(u32 serial);
    // The kit's index in its building: every pattern's id follows.
    void SetKitIndex(s32 index);
    s32 GetKitIndex() const { return m_KitIndex; }

    // The pattern's serial; -1 when the kit does not hold it.
    s32 FindSerial(const CPlugBuildingPattern* pattern) const;
    bool HasSerial(u32 serial) const { return FindEntry(serial) >= 0; }
    // The index of the serial's pattern; -1 when absent.
    s32 IndexOfSerial(u32 serial) const;
    // The serial of the pattern at the index; -1 when none.
    s32 SerialOfIndex(u32 index) const;
    CPlugBuildingPattern* GetPatternBySerial(u32 serial) const;
    bool IsEmpty() const { return m_Patterns.GetCount() == 0; }
    // That of the first pattern's grid; 0, 0 without patterns.
    void GetUnitSize(s32& w, s32& h) const;
    // The sum of the vertices of the visuals of every pattern model's tree.
    u32 GetVertexCount() const;

    u32 GetPatternCount() const { return m_Patterns.GetCount(); }
    CPlugBuildingPattern* GetPattern(u32 index) const
    {
        return index < m_Patterns.GetCount() ? m_Patterns[index].Get() : nullptr;
    }
    u32 GetNextSerial() const { return m_NextSerial; }
    const SSerialEntry& GetSerialEntry(u32 slot) const { return m_SerialTable[slot]; }

    CPlugShader* GetDefaultShader() const { return m_DefaultShader.Get(); }
    void SetDefaultShader(CPlugShader* shader);
    u32 GetDefaultMaterial() const { return m_DefaultMaterial; }
    // Values of MaterialCount and above are ignored.
    void SetDefaultMaterial(u32 material);
    f32 GetDefaultSmooth() const { return m_DefaultSmooth; }
    void SetDefaultSmooth(f32 smooth) { m_DefaultSmooth = smooth; }
    const f32* GetTexCorners() const { return m_TexCorners; }
    void SetTexCorner(u32 index, f32 value)
    {
        if (index < 8)
            m_TexCorners[index] = value;
    }
    bool IsPark() const { return m_IsPark != 0; }
    void SetIsPark(bool park) { m_IsPark = park ? 1u : 0u; }
    f32 GetDisplacementAmplitude() const { return m_DisplacementAmplitude; }
    void SetDisplacementAmplitude(f32 a) { m_DisplacementAmplitude = a; }
    u32 GetAvailableShaderCount() const { return m_AvailableShaders.GetCount(); }
    CPlugShader* GetAvailableShader(u32 index) const
    {
        return index < m_AvailableShaders.GetCount() ? m_AvailableShaders[index].Get() : nullptr;
    }
    void AddAvailableShader(CPlugShader* shader);

private:
    // The table slot of the serial, -1 when absent.
    s32 FindEntry(u32 serial) const;
    // False when the table is full.
    bool InsertEntry(u32 serial, u32 index);
    // Frees the slot and moves the entries after it in its probe run back to
    // where a lookup finds them.
    void FreeEntry(u32 slot);
    void ClearTable();
    void ArchiveKit(CClassicArchive& ar);
    void ReadKit(CClassicArchive& ar);
    void LogRefusedPattern(s32 w, s32 h) const;

    CMwNodRef<CPlugShader> m_DefaultShader;
    u32 m_DefaultMaterial = 0;
    f32 m_DefaultSmooth = 0.f;
    f32 m_TexCorners[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    u32 m_IsPark = 0;
    f32 m_DisplacementAmplitude = 0.f;
    CFastBuffer<CMwNodRef<CPlugShader>> m_AvailableShaders;
    CFastBuffer<CMwNodRef<CPlugBuildingPattern>> m_Patterns;
    SSerialEntry m_SerialTable[SerialTableSize];
    u32 m_NextSerial = 0;
    s32 m_KitIndex = -1;
};
