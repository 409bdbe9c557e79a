// The CPU vertex stage of the OpenGL backend: vertex layouts, blending over
// indexed world matrices, generated texture coordinates and vertex fog.
#include "platform/render/RenderVertexPipeline.h"
#include "platform/render/RenderDefaults.h"
#include "platform/render/RenderTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Puts the translation in elements 12 to 14, the row-vector layout that the expected positions
// below assume.
SRenderMatrix Translation(float x, float y, float z)
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}

// Builds state as on a fresh device: the default render-state table, plus per-stage values from
// RenderInitialStageState. Lighting is on in the default table, so it is turned off here.
SRecordedState DefaultState()
{
    SRecordedState state;
    state.m_RenderStates = RenderDefaultRenderStates;
    for (uint32_t stage = 0; stage < RenderMaxStages; ++stage)
        for (uint32_t type = 0; type < RenderStageStateCount; ++type)
            state.m_StageStates[stage][type] = RenderInitialStageState(stage, type);
    state.m_RenderStates[RenderState_Lighting] = 0;
    return state;
}
} // namespace

TEST(RenderVertexPipelineTest, LayoutsOfFormats)
{
    struct SCase
    {
        uint32_t m_Fvf;
        uint32_t m_Size;
        uint32_t m_Betas;
        int32_t m_Diffuse;
        uint32_t m_LastTexDimension;
    };
    // Worked sizes: position 12 + normal 12 + diffuse 4 + two-float set 8 = 36, with diffuse at
    // 24. XyzRhw takes 16, so diffuse sits at 16 and the total with specular is 24. The blended
    // case adds two 4-byte betas after the position, putting diffuse at 20.
    const SCase cases[] = {
        {RenderFvf_Xyz | RenderFvf_Normal | RenderFvf_Diffuse | RenderFvf_Tex1, 36, 0, 24, 2},
        {RenderFvf_XyzRhw | RenderFvf_Diffuse | RenderFvf_Specular, 24, 0, 16, 0},
        // XYZB2 with byte indices, a 3-coordinate set.
        {0x8 | RenderFvf_LastBetaUByte4 | RenderFvf_Diffuse | RenderFvf_Tex1 | (1u << 16), 12 + 8 + 4 + 12, 2,
         20, 3},
    };
    for (const SCase& c : cases)
    {
        SRenderVertexLayout layout;
        ASSERT_TRUE(RenderVertexLayoutOf(c.m_Fvf, layout)) << c.m_Fvf;
        EXPECT_EQ(layout.m_Size, c.m_Size) << c.m_Fvf;
        EXPECT_EQ(layout.m_Betas, c.m_Betas) << c.m_Fvf;
        EXPECT_EQ(layout.m_Diffuse, c.m_Diffuse) << c.m_Fvf;
        // Formats with no texture sets skip the check; m_TexCount - 1 would wrap around as an
        // unsigned index.
        if (layout.m_TexCount != 0)
        {
            EXPECT_EQ(layout.m_TexDimension[layout.m_TexCount - 1], c.m_LastTexDimension) << c.m_Fvf;
        }
    }
    SRenderVertexLayout layout;
    // A layout without a position is refused.
    EXPECT_FALSE(RenderVertexLayoutOf(RenderFvf_Diffuse, layout)); // no position
}

TEST(RenderVertexPipelineTest, BlendsOverIndexedWorldMatrices)
{
    SRecordedState state = DefaultState();
    state.m_Transforms[RenderTransformWorld(0)] = Translation(100, 0, 0);
    state.m_Transforms[RenderTransformWorld(5)] = Translation(10, 0, 0);
    state.m_Transforms[RenderTransformWorld(9)] = Translation(0, 20, 0);
    state.m_Transforms[RenderTransform_View] = Translation(0, 0, 1);
    // With one stored weight, the second matrix gets 1 - weight.
    state.m_RenderStates[RenderState_VertexBlend] = 1; // one weight, two matrices
    // XYZB2: one weight, then the indices byte-packed.
    const uint32_t fvf = 0x8 | RenderFvf_LastBetaUByte4;
    SRenderVertexLayout layout;
    ASSERT_TRUE(RenderVertexLayoutOf(fvf, layout));
    uint8_t vertex[20];
    const float position[3] = {1, 2, 3};
    const float weight = 0.25f;
    // In indexed mode, bytes 5 and 9 pick world matrices 5 and 9; with two matrices the trailing
    // zeros are not used.
    const uint8_t indices[4] = {5, 9, 0, 0};
    std::memcpy(vertex, position, 12);
    std::memcpy(vertex + 12, &weight, 4);
    std::memcpy(vertex + 16, indices, 4);

    // Worked example for position (1, 2, 3) and weight 0.25. Indexed: 0.25 × (+10 on x) and 0.75 ×
    // (+20 on y) give (3.5, 17, 4). Not indexed: 0.25 × 100 on x gives (26, 2, 4). Each z gets +1
    // from the view translation.
    for (const bool indexed : {true, false})
    {
        state.m_RenderStates[RenderState_IndexedVertexBlendEnable] = indexed;
        // Without indices: matrices 0 and 1 (1 unset: the identity).
        const float first[3] = {indexed ? 10.0f : 100.0f, 0, 0};
        const float second[3] = {0, indexed ? 20.0f : 0.0f, 0};
        // Constructed inside the loop, after the state change, so each pass runs with its own
        // blend setting.
        const CRenderVertexPipeline pipeline(state, layout);
        SRenderLitVertex out{};
        pipeline.Process(vertex, out);
        for (int k = 0; k < 3; ++k)
        {
            // This sum of offsets equals the blended result only because every matrix is a pure
            // translation and the two weights add up to one.
            const float want =
                position[k] + weight * first[k] + (1 - weight) * second[k] + (k == 2 ? 1.0f : 0.0f);
            EXPECT_NEAR(out.m_Position[k], want, 1e-4f) << (indexed ? "indexed " : "") << k;
        }
    }

    // No weights (XYZB1 holding only the indices): the first index's matrix
    // alone, or world 0 when blending is off or not indexed.
    SRenderVertexLayout indicesOnly;
    // Twelve position bytes plus one 4-byte index word: a 16-byte vertex.
    ASSERT_TRUE(RenderVertexLayoutOf(0x6 | RenderFvf_LastBetaUByte4, indicesOnly));
    uint8_t single[16];
    std::memcpy(single, position, 12);
    std::memcpy(single + 12, indices, 4);
    const struct
    {
        uint32_t m_Blend;
        uint32_t m_Indexed;
        float m_X;
    } cases[] = {{RenderVbf_0Weights, 1, 10}, {RenderVbf_0Weights, 0, 100}, {RenderVbf_Disable, 1, 100}};
    for (const auto& c : cases)
    {
        state.m_RenderStates[RenderState_VertexBlend] = c.m_Blend;
        state.m_RenderStates[RenderState_IndexedVertexBlendEnable] = c.m_Indexed;
        const CRenderVertexPipeline pipeline(state, indicesOnly);
        SRenderLitVertex out{};
        pipeline.Process(single, out);
        EXPECT_NEAR(out.m_Position[0], position[0] + c.m_X, 1e-4f) << c.m_Blend << " " << c.m_Indexed;
        EXPECT_NEAR(out.m_Position[1], position[1], 1e-4f);
    }
}

TEST(RenderVertexPipelineTest, GeneratedCoordinatesAndRangeFog)
{
    SRecordedState state = DefaultState();
    // The view translation moves the vertex to camera-space (1, 0, 2) while the normal stays (0,
    // 0, -1), giving the numbers in the comment below.
    state.m_Transforms[RenderTransform_View] = Translation(0, 0, 2);
    state.m_StageStates[0][RenderStage_TexCoordIndex] = RenderTci_CameraSpaceNormal;
    state.m_StageStates[1][RenderStage_TexCoordIndex] = RenderTci_CameraSpaceReflectionVector;
    state.m_StageStates[2][RenderStage_TexCoordIndex] = RenderTci_CameraSpacePosition;
    state.m_RenderStates[RenderState_FogEnable] = 1;
    state.m_RenderStates[RenderState_FogVertexMode] = RenderFog_Linear;
    state.m_RenderStates[RenderState_RangeFogEnable] = 1;
    const float start = 1.0f, end = 5.0f;
    std::memcpy(&state.m_RenderStates[RenderState_FogStart], &start, 4);
    std::memcpy(&state.m_RenderStates[RenderState_FogEnd], &end, 4);
    SRenderVertexLayout layout;
    ASSERT_TRUE(RenderVertexLayoutOf(RenderFvf_Xyz | RenderFvf_Normal, layout));
    // At camera-space (1, 0, 2), normal (0, 0, -1): the view ray (1, 0, 2) / sqrt(5)
    // leaves as (1, 0, -2) / sqrt(5).
    const float vertex[6] = {1, 0, 0, 0, 0, -1};
    const CRenderVertexPipeline pipeline(state, layout);
    SRenderLitVertex out{};
    pipeline.Process(reinterpret_cast<const uint8_t*>(vertex), out);
    const float root5 = std::sqrt(5.0f);
    // Per stage, with w always 1: the camera-space normal, the view ray reflected about the
    // normal, and the camera-space position.
    const float want[3][4] = {{0, 0, -1, 1}, {1 / root5, 0, -2 / root5, 1}, {1, 0, 2, 1}};
    for (int stage = 0; stage < 3; ++stage)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out.m_Tex[stage][k], want[stage][k], 1e-5f) << stage << "," << k;
    // Range fog uses the distance √5 ≈ 2.236, giving (5 - 2.236) / 4 ≈ 0.691. Depth fog would use
    // 2 and give 0.75.
    EXPECT_NEAR(out.m_Fog, (end - root5) / (end - start), 1e-5f); // range, not depth (2)
}
