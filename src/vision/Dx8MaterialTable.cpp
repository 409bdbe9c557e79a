/*
 * Keeps one process-wide growable array of materials with reference counts, handed out as indexes.
 * Acquire and Replace reuse an entry with the same bytes. Replace and Unshare move a holder of a
 * shared entry onto a new appended entry, while AddReference and Release only move the count.
 * Calls that take an index expect one the table already holds, and AddReference and Release ignore
 * negative ones.
 */
#include "vision/Dx8MaterialTable.h"

#include "foundation/base/FastBuffer.h"

#include <cstring>

namespace
{
// Comparing materials byte by byte relies on this fixed size of 17 words.
static_assert(sizeof(SRenderMaterial) == 17 * 4, "a material is 17 words");

struct SEntry
{
    u32 m_ReferenceCount = 0;
    SRenderMaterial m_Material{};
};

CFastBuffer<SEntry>& Entries()
{
    // A function-local static, made on first use.
    static CFastBuffer<SEntry> s_Entries;
    return s_Entries;
}

bool SameWords(const SRenderMaterial& a, const SRenderMaterial& b)
{
    // Equality is bitwise, so floats compare by their bits: 0.0 and -0.0 differ.
    return std::memcmp(&a, &b, sizeof(SRenderMaterial)) == 0;
}

s32 Append(const SRenderMaterial& material)
{
    CFastBuffer<SEntry>& entries = Entries();
    entries.Add(SEntry{1, material});
    return static_cast<s32>(entries.GetCount() - 1);
}
} // namespace

s32 Dx8MaterialTable::Acquire(const SRenderMaterial& material)
{
    CFastBuffer<SEntry>& entries = Entries();
    for (u32 i = 0; i < entries.GetCount(); ++i)
    {
        SEntry& entry = entries[i];
        // A free entry met first is taken even if an equal entry lies further on.
        if (entry.m_ReferenceCount == 0)
        {
            entry = SEntry{1, material};
            return static_cast<s32>(i);
        }
        if (SameWords(entry.m_Material, material))
        {
            ++entry.m_ReferenceCount;
            return static_cast<s32>(i);
        }
    }
    return Append(material);
}

s32 Dx8MaterialTable::Replace(s32 index, const SRenderMaterial& material)
{
    SEntry& entry = Entries()[static_cast<u32>(index)];
    // An entry held once is overwritten in place, so its index stays the same.
    if (entry.m_ReferenceCount == 1)
    {
        entry.m_Material = material;
        return index;
    }
    if (SameWords(entry.m_Material, material))
        return index;
    // A shared entry that differs: this holder moves to a new entry while the other holders keep
    // the old index.
    --entry.m_ReferenceCount;
    return Append(material);
}

s32 Dx8MaterialTable::Unshare(s32 index, bool copyContents)
{
    SEntry& entry = Entries()[static_cast<u32>(index)];
    if (entry.m_ReferenceCount == 1)
        return index;
    // A free entry's count stays at zero instead of going lower.
    if (entry.m_ReferenceCount != 0)
        --entry.m_ReferenceCount;
    const SRenderMaterial contents = copyContents ? entry.m_Material : SRenderMaterial{};
    return Append(contents);
}

void Dx8MaterialTable::AddReference(s32 index)
{
    if (index >= 0)
        ++Entries()[static_cast<u32>(index)].m_ReferenceCount;
}

void Dx8MaterialTable::Release(s32 index)
{
    if (index < 0)
        return;
    SEntry& entry = Entries()[static_cast<u32>(index)];
    if (entry.m_ReferenceCount != 0)
        --entry.m_ReferenceCount;
}

const SRenderMaterial& Dx8MaterialTable::Get(s32 index)
{
    return Entries()[static_cast<u32>(index)].m_Material;
}

void Dx8MaterialTable::Set(s32 index, const SRenderMaterial& material)
{
    Entries()[static_cast<u32>(index)].m_Material = material;
}

u32 Dx8MaterialTable::GetReferenceCount(s32 index)
{
    return Entries()[static_cast<u32>(index)].m_ReferenceCount;
}

u32 Dx8MaterialTable::GetCount()
{
    return Entries().GetCount();
}

u32 Dx8MaterialTable::GetCapacity()
{
    return Entries().GetCapacity();
}
