/*
 * Derives a static-tree node's bounding spheres from its box, and reads level-of-detail records
 * out of the flat word table while checking their bounds.
 */
#include "hms/HmsStaticTree.h"

#include <algorithm>
#include <cmath>

void CHmsStaticTreeNode::SetBox(const GmBox& box)
{
    m_Box = box;
    const GmVec3& h = box.m_HalfSize;
    // The half-diagonal of the box: half size (3, 4, 12) gives a radius of 13 and an inner radius
    // of 3.
    m_Radius = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    m_InnerRadius = std::min(h.x, std::min(h.y, h.z));
}

bool CHmsStaticTree::GetLevel(u32 levelIndex, SHmsStaticTreeLevel& out) const
{
    const u32 count = m_Levels.GetCount();
    // Example: in a table of 10 words, levelIndex 7 points at word 6, and 4 words remain. The head
    // fits, and the entry count is cut to 0.
    if (levelIndex == 0 || levelIndex - 1 > count || count - (levelIndex - 1) < LevelWord_Entries)
        return false;
    const u32* record = m_Levels.GetData() + (levelIndex - 1);
    out.m_Start = WordFloat(record[LevelWord_Start]);
    out.m_Scale = WordFloat(record[LevelWord_Scale]);
    out.m_LevelCount = record[LevelWord_LevelCount];
    const u32 room = count - (levelIndex - 1) - LevelWord_Entries;
    out.m_EntryCount = std::min(record[LevelWord_EntryCount], room);
    out.m_Entries = record + LevelWord_Entries;
    return true;
}
