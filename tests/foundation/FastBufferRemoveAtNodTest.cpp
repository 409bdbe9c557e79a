// Ordered removal from a buffer of counted node handles.
#include "foundation/base/FastBuffer.h"
#include "foundation/nod/MwNod.h"

#include <gtest/gtest.h>

namespace
{
// A node that records its destruction.
class CDyingNod : public CMwNod
{
public:
    explicit CDyingNod(u32& deaths) : m_Deaths(deaths) {}
    ~CDyingNod() override { ++m_Deaths; }

private:
    u32& m_Deaths;
};
} // namespace

// A counted handle removed from the buffer lets its node go at once, and the
// handles moved down keep their nodes alive exactly once each.
TEST(FastBufferRemoveAt, ReleasesTheRemovedHandleOnly)
{
    u32 deaths = 0;
    {
        CFastBuffer<CMwNodRef<CMwNod>> nodes;
        CMwNod* kept[3];
        for (CMwNod*& nod : kept)
        {
            nod = new CDyingNod(deaths);
            nodes.Add(CMwNodRef<CMwNod>(nod));
        }
        nodes.RemoveAt(1);
        EXPECT_EQ(deaths, 1u) << "the removed node is released";
        ASSERT_EQ(nodes.GetCount(), 2u);
        EXPECT_EQ(nodes[0].Get(), kept[0]);
        EXPECT_EQ(nodes[1].Get(), kept[2]);
        EXPECT_EQ(kept[0]->GetRefCount(), 1u);
        EXPECT_EQ(kept[2]->GetRefCount(), 1u) << "moved down, not copied";
        EXPECT_FALSE(nodes.GetData()[2]) << "the vacated slot holds nothing";
        nodes.RemoveAt(1);
        EXPECT_EQ(deaths, 2u) << "removing the last element releases it too";
    }
    EXPECT_EQ(deaths, 3u);
}
