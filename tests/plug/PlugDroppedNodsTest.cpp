// Nodes that a successful load reads only to drop them go with the load.
#include "DroppedNodTestUtil.h"
#include "plug/tree/PlugTree.h"
#include "plug/tree/PlugTreeFrustrum.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::string Real(f32 value)
{
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return DroppedU32(bits);
}

// Each file names nodes inline where its reader reads past them (a tree's
// old parent and solid links are read uncounted): the load succeeds and the
// nodes are freed by its end.
TEST(PlugDroppedNods, NodesReadOnlyToBeDroppedAreFreedByTheLoad)
{
    struct SCase
    {
        const char* m_What;
        u32 m_ClassId;
        u32 m_NodeCount;
        std::string m_Chunks;
        u32 m_Dropped;
    };
    const SCase cases[] = {
        {"frustum tree's old reference", CPlugTreeFrustrum::ClassId, 2,
         DroppedU32(CPlugTreeFrustrum::ClassId) + Real(100.0f) + DroppedNodInline(1), 1},
        {"tree's old parent and solid links", CPlugTree::ClassId, 3,
         DroppedU32(CPlugTree::Chunk_OldLocationLinks) + DroppedU32(0) + DroppedNodInline(1) +
             DroppedNodInline(2),
         2},
    };
    for (const SCase& c : cases)
    {
        CTestDroppedNod::s_Destroyed = 0;
        CMwNodRef<CMwNod> nod = LoadHandMadeKnv(c.m_ClassId, c.m_NodeCount, c.m_Chunks);
        ASSERT_TRUE(nod) << c.m_What;
        EXPECT_EQ(CTestDroppedNod::s_Destroyed, c.m_Dropped) << c.m_What;
    }
}
} // namespace
