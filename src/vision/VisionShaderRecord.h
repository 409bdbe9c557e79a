// CVisionShaderRecord: the device record of a shader. A viewport keeps all
// of its records in m_ShaderRecords; a record appends itself when made and
// leaves the list when deleted, the records after it moving down one place.
//
// The record word keeps the use count in bits 0-13 and the record's index in
// bits 15-28, as the renderer's readers expect; the count and the index are
// also kept in full-width fields, which are the ones the viewport trusts, so
// that more than 16,383 records (or users of one) cannot wrap them.
#pragma once

#include "foundation/base/MwTypes.h"

class CMwNod;
class CPlugBitmap;
class CVisionViewport;

class CVisionShaderRecord
{
public:
    static constexpr u32 UseCountMask = 0x3FFF;
    static constexpr u32 IndexShift = 15;
    static constexpr u32 IndexMask = 0x3FFF << IndexShift;
    static constexpr u32 PassCountShift = 29;
    static constexpr u32 PassCountMask = 0x7u << PassCountShift;

    // Appends the record to the viewport's record list.
    explicit CVisionShaderRecord(CVisionViewport* viewport);
    CVisionShaderRecord(const CVisionShaderRecord&) = delete;
    CVisionShaderRecord& operator=(const CVisionShaderRecord&) = delete;
    // Leaves the record list; the following records take their new index.
    virtual ~CVisionShaderRecord();
    virtual u32 GetPassKind() const { return 0; }
    // Keeps the shader whose settings the record is built from.
    virtual void Init(CMwNod* shader, void* parameter);
    virtual void OnBitmapChanged(CMwNod* shader, CPlugBitmap* bitmap);
    virtual void* GetInitParameter() const { return nullptr; }
    // Releases the device state only (device reset); the record stays.
    virtual void ReleaseDevice() {}
    // Whether the other record draws the same way (equal shaders then share one).
    virtual bool IsEqual(const CVisionShaderRecord& /*other*/) const { return false; }

    CMwNod* GetOwner() const { return m_Owner; }
    // Another shader sharing the record takes it over.
    void SetOwner(CMwNod* shader) { m_Owner = shader; }
    CVisionViewport* GetViewport() const { return m_Viewport; }
    // The pass count (1 to 8) as count minus one in bits 29-31.
    void SetPassCount(u32 count)
    {
        m_Word = (m_Word & ~PassCountMask) | (((count - 1) << PassCountShift) & PassCountMask);
    }
    u32 GetPassCountInWord() const { return ((m_Word & PassCountMask) >> PassCountShift) + 1; }
    u32 GetUseCount() const { return m_UseCount; }
    void SetUseCount(u32 count);
    u32 GetIndex() const { return m_Index; }
    void SetIndex(u32 index);
    u32 GetWord() const { return m_Word; }

private:
    CVisionViewport* m_Viewport;
    CMwNod* m_Owner = nullptr;
    u32 m_Word = 0;
    u32 m_UseCount = 0;
    u32 m_Index = 0;
};
