/*
 * Each record sits in its viewport's record list at the slot stored as its index, and the use
 * count and index are mirrored into the packed word's bit fields.
 */
#include "vision/VisionShaderRecord.h"

#include "vision/VisionViewport.h"

CVisionShaderRecord::CVisionShaderRecord(CVisionViewport* viewport) : m_Viewport(viewport)
{
    SetIndex(static_cast<u32>(m_Viewport->m_ShaderRecords.size()));
    m_Viewport->m_ShaderRecords.push_back(this);
}

CVisionShaderRecord::~CVisionShaderRecord()
{
    std::vector<CVisionShaderRecord*>& records = m_Viewport->m_ShaderRecords;
    // A record not found at its stored slot leaves the list alone; otherwise the followers are
    // renumbered, e.g. deleting index 1 of four turns 2 and 3 into 1 and 2.
    if (m_Index >= records.size() || records[m_Index] != this)
        return;
    records.erase(records.begin() + m_Index);
    for (size_t i = m_Index; i < records.size(); ++i)
        records[i]->SetIndex(static_cast<u32>(i));
}

void CVisionShaderRecord::Init(CMwNod* shader, void* /*parameter*/)
{
    m_Owner = shader;
}

void CVisionShaderRecord::OnBitmapChanged(CMwNod* /*shader*/, CPlugBitmap* /*bitmap*/) {}

void CVisionShaderRecord::SetUseCount(u32 count)
{
    m_UseCount = count;
    m_Word = (m_Word & ~UseCountMask) | (count & UseCountMask);
}

void CVisionShaderRecord::SetIndex(u32 index)
{
    m_Index = index;
    // Index 3 becomes 3 << 15 = 0x18000 in the word, touching only bits 15-28.
    m_Word = (m_Word & ~IndexMask) | ((index << IndexShift) & IndexMask);
}
