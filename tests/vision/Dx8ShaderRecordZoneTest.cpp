// Zone rendering reaches the shader records' drawing: each corpus visual is
// drawn through its record with the corpus's placement, and the pass buffer
// starts empty in each zone.
#include "VisionDrawListFixture.h"

#include "vision/Dx8ShaderConstants.h"

TEST_F(VisionDrawList, ZoneRenderingDrawsEachCorpusVisualThroughItsRecord)
{
    CHmsZone* zone = Zone();
    GmIso4 placed = GmIso4Identity;
    placed.SetTranslation(4.f, 5.f, 6.f);
    AddCorpus(zone, Tree(Shader(0)), 3, placed);
    Dx8ShaderConstants::Append(Dx8ShaderConstants::GetPassBuffer(), 3);

    Device()->BeginScene();
    V().RenderZoneContents(zone);
    Device()->EndScene();
    EXPECT_EQ(Dx8ShaderConstants::GetPassBuffer().GetCount(), 0u);
    const auto& draws = Device()->GetDraws();
    ASSERT_EQ(draws.size(), 1u);
    const SRenderMatrix& world = draws[0].m_State.m_Transforms.at(RenderTransform_World);
    EXPECT_FLOAT_EQ(world.m[12], 4.f);
    EXPECT_FLOAT_EQ(world.m[13], 5.f);
    EXPECT_FLOAT_EQ(world.m[14], 6.f);
}
