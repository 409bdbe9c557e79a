#include "foundation/base/ClassicBufferMemory.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr u64 kMaxStreamBytes = 0xFFFFFFFFull;
}

CClassicBufferMemory::CClassicBufferMemory()
    : m_Data(nullptr), m_Size(0), m_Position(0), m_Capacity(0), m_Step(1)
{
}

CClassicBufferMemory::~CClassicBufferMemory()
{
    std::free(m_Data);
}

u32 CClassicBufferMemory::Read(void* dst, u32 n)
{
    // Written so that neither a position past the size nor a huge n can wrap.
    if (m_Position > m_Size || n > m_Size - m_Position)
        throw CClassicBufferException(0, CFastString());
    if (n != 0)
    {
        std::memcpy(dst, m_Data + m_Position, n);
        m_Position += n;
    }
    return n;
}

bool CClassicBufferMemory::GrowFor(u32 n)
{
    const u64 end = static_cast<u64>(m_Position) + n;
    if (end > kMaxStreamBytes)
        return false; // a 32-bit stream cannot hold it
    if (end > m_Capacity)
    {
        // The smallest multiple of the step strictly above the end. The step
        // becomes the new capacity, so the block at least doubles each time.
        const u64 step = m_Step != 0 ? m_Step : 1;
        u64 wanted = step * (end / step + 1);
        if (wanted > kMaxStreamBytes)
            wanted = kMaxStreamBytes;
        if (!Reserve(static_cast<u32>(wanted)))
            return false;
    }
    return true;
}

u32 CClassicBufferMemory::Write(const void* src, u32 n)
{
    u8* dst = BeginWrite(n);
    if (dst == nullptr || n == 0)
        return 0;
    std::memcpy(dst, src, n);
    EndWrite(n);
    return n;
}

u8* CClassicBufferMemory::BeginWrite(u32 n)
{
    if (!GrowFor(n))
        return nullptr;
    if (n == 0)
        return m_Data + m_Position;
    // A position set past the content leaves a gap: fill it with zeros rather
    // than leaving whatever the block held there.
    if (m_Position > m_Size)
        std::memset(m_Data + m_Size, 0, m_Position - m_Size);
    return m_Data + m_Position;
}

void CClassicBufferMemory::EndWrite(u32 n)
{
    if (n == 0)
        return;
    m_Position += n;
    if (m_Position > m_Size)
        m_Size = m_Position;
}

u32 CClassicBufferMemory::Close()
{
    m_Position = 0;
    return 1;
}

u32 CClassicBufferMemory::GetPosition() const
{
    return m_Position;
}

u32 CClassicBufferMemory::GetSize() const
{
    return m_Size;
}

void CClassicBufferMemory::SetPosition(u32 pos)
{
    m_Position = pos;
}

u32 CClassicBufferMemory::Skip(u32 n)
{
    const u64 pos = static_cast<u64>(m_Position) + n;
    m_Position = pos > kMaxStreamBytes ? static_cast<u32>(kMaxStreamBytes) : static_cast<u32>(pos);
    return n;
}

u32 CClassicBufferMemory::GetCapacity() const
{
    return m_Capacity;
}

bool CClassicBufferMemory::Reserve(u32 n)
{
    if (n > m_Capacity)
    {
        // realloc carries the whole block over, so the content survives
        // wherever the position stands.
        void* block = std::realloc(m_Data, n);
        if (block == nullptr)
            return false;
        m_Data = static_cast<u8*>(block);
        m_Capacity = n;
    }
    // The step is the growth unit; a step of 0 would stop growth altogether.
    m_Step = m_Capacity != 0 ? m_Capacity : 1;
    return true;
}

void CClassicBufferMemory::SetSize(u32 size)
{
    m_Size = size <= m_Capacity ? size : m_Capacity;
}

void CClassicBufferMemory::Rewind()
{
    m_Position = 0;
}

void CClassicBufferMemory::Clear()
{
    m_Position = 0;
    m_Size = 0;
}

bool CClassicBufferMemory::IsEqual(const CClassicBufferMemory& other) const
{
    if (m_Size != other.m_Size)
        return false;
    return m_Size == 0 || std::memcmp(m_Data, other.m_Data, m_Size) == 0;
}
