// Nodes that a successful load reads only to drop them go with the load.
#include "DroppedNodTestUtil.h"
#include "hms/HmsCorpusLight.h"
#include "hms/HmsItem.h"

#include <gtest/gtest.h>

namespace
{
// Each file names a node inline where its reader reads past it: the load
// succeeds and the node is freed by its end (the leak check sees the rest).
TEST(HmsDroppedNods, NodesReadOnlyToBeDroppedAreFreedByTheLoad)
{
    struct SCase
    {
        const char* m_What;
        u32 m_ClassId;
        std::string m_Chunks;
    };
    const SCase cases[] = {
        {"corpus light's obsolete reference", CHmsCorpusLight::ClassId,
         DroppedU32(CHmsCorpusLight::ClassId) + DroppedNodInline(1)},
        {"item's old portal list", CHmsItem::ClassId,
         DroppedU32(CHmsItem::ClassId + 0x2) + DroppedU32(1) + DroppedNodInline(1)},
    };
    for (const SCase& c : cases)
    {
        CTestDroppedNod::s_Destroyed = 0;
        CMwNodRef<CMwNod> nod = LoadHandMadeKnv(c.m_ClassId, 2, c.m_Chunks);
        ASSERT_TRUE(nod) << c.m_What;
        EXPECT_EQ(CTestDroppedNod::s_Destroyed, 1u) << c.m_What;
    }
}
} // namespace
