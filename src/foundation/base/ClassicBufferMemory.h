// Byte stream over a growable memory block.
#pragma once

#include "foundation/base/ClassicBuffer.h"

class CClassicBufferMemory : public CClassicBuffer
{
public:
    CClassicBufferMemory();
    ~CClassicBufferMemory() override;
    CClassicBufferMemory(const CClassicBufferMemory&) = delete;
    CClassicBufferMemory& operator=(const CClassicBufferMemory&) = delete;

    u32 Read(void* dst, u32 n) override;
    u32 Write(const void* src, u32 n) override;
    // Rewinds; returns 1.
    u32 Close() override;
    u32 GetPosition() const override;
    u32 GetSize() const override;

    // The position may be set past the size; reads there throw, writes fill the gap.
    virtual void SetPosition(u32 pos);
    // Moves the position forward by n; returns n.
    virtual u32 Skip(u32 n);
    virtual u32 GetCapacity() const;

    // Makes room for n bytes (keeping the whole content); the step becomes the capacity.
    // Returns false, changing nothing, when the block cannot be allocated.
    bool Reserve(u32 n);
    // Room for n bytes at the position, growing the block as Write does, for
    // code that produces the bytes in place; null (nothing changed) when the
    // block cannot grow. EndWrite(k), k <= n, then takes k of them in as a
    // Write of those bytes would (a gap before the position reads as zeros).
    u8* BeginWrite(u32 n);
    void EndWrite(u32 n);
    // Sets the content size (clamped to the capacity) for code that fills the block itself.
    void SetSize(u32 size);
    void Rewind();
    // Position and size 0; the block stays allocated.
    void Clear();
    // Same size and same bytes.
    bool IsEqual(const CClassicBufferMemory& other) const;

    const u8* GetData() const { return m_Data; }
    u8* GetData() { return m_Data; }
    u32 GetStep() const { return m_Step; }

private:
    // Grows the block, by multiples of the step, to hold n bytes at the position.
    bool GrowFor(u32 n);

    u8* m_Data;
    u32 m_Size;
    u32 m_Position;
    u32 m_Capacity;
    u32 m_Step;
};
