// Nodes that a successful load reads only to drop them go with the load.
#include "DroppedNodTestUtil.h"
#include "audio/PlugSound.h"
#include "scene/ScenePath.h"
#include "scene/boat/BoatSounds.h"
#include "scene/boat/SceneToyBoat.h"

#include <gtest/gtest.h>

// A sound that counts its destructions (read past the sound set's slots).
class CTestDroppedSound : public CPlugSound
{
    MW_DECLARE_CLASS(CTestDroppedSound, 0x0B0F8000)
public:
    ~CTestDroppedSound() override { ++CTestDroppedNod::s_Destroyed; }
};
MW_REGISTER_CLASS(CTestDroppedSound, CPlugSound)

namespace
{
// Each file names a node inline where its reader reads past it: the load
// succeeds and the node is freed by its end.
TEST(SceneDroppedNods, NodesReadOnlyToBeDroppedAreFreedByTheLoad)
{
    std::string sounds = DroppedU32(CBoatSounds::ClassId) + DroppedU32(CBoatSounds::SlotCount + 1);
    for (u32 i = 0; i < CBoatSounds::SlotCount; ++i)
        sounds += DroppedU32(0xFFFFFFFF);
    sounds += DroppedU32(1) + DroppedU32(CTestDroppedSound::ClassId) + DroppedU32(MwChunk_End);
    struct SCase
    {
        const char* m_What;
        u32 m_ClassId;
        std::string m_Chunks;
    };
    const SCase cases[] = {
        {"boat's old reference chunk", CSceneToyBoat::ClassId,
         DroppedU32(CSceneToyBoat::ChunkOldRef) + DroppedNodInline(1)},
        {"path's dropped references", CScenePath::ClassId,
         DroppedU32(CScenePath::ChunkPath) + DroppedU32(2) + DroppedU32(MwId::Unassigned) + DroppedU32(0) +
             DroppedU32(0xFFFFFFFF) + DroppedU32(0) + DroppedU32(1) + DroppedNodInline(1)},
        {"sound past the sound set's slots", CBoatSounds::ClassId, sounds},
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
