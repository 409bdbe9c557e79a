// Cube projectors on the recording backend: the faces a light selects get
// its bitmap, the others are cleared to black once (again after the cube
// texture is made anew), nothing inside a portal, the casters drawn black
// only for an occluder entry of a zone with casters, and the receivers'
// texture transform.
#include "VisionDrawListFixture.h"
#include "VisionTestViewport.h"

#include "light/GxLightFrustrum.h"
#include "vision/Dx8ProjectorRecord.h"
#include "vision/Dx8ShadowResources.h"
#include "vision/Dx8TextureKeeper.h"

#include <cmath>

namespace
{
class VisionProjector : public VisionDrawList
{
protected:
    void SetUp() override
    {
        VisionDrawList::SetUp();
        // The device draws only inside a scene.
        Device()->BeginScene();
        m_Light = new GxLightFrustrum;
        m_Light->m_FrustumFlags = GxLightFrustrum::Face_PosZ;
        m_Projector = new Dx8ProjectorRecord;
        m_Projector->m_Light = m_Light.Get();
        m_Projector->SetBitmap(WithImage(new CPlugBitmap));
        m_Projector->SetLocation(GmIso4Identity);
    }
    void TearDown() override
    {
        V().m_ProjectorQueues.clear();
        V().m_PortalStack.clear();
        m_Projector = nullptr;
        m_Light = nullptr;
        VisionDrawList::TearDown();
    }
    void Queue(bool occluder) { V().m_ProjectorQueues.push_back({m_Projector.Get(), occluder, {}}); }
    CRenderSurface* CubeFace(u32 face)
    {
        CPlugBitmap* cube = V().m_BuiltinBitmaps[1].Get();
        if (cube == nullptr || cube->m_RendererData == nullptr)
            return nullptr;
        CRenderBaseTexture* texture = static_cast<CDx8TextureKeeper*>(cube->m_RendererData)->GetTexture();
        return texture != nullptr ? texture->GetSurface(face, 0) : nullptr;
    }
    size_t TreeDraws(const CPlugTree* tree) const
    {
        size_t count = 0;
        for (const SDx8DrawTraceEntry& entry : m_Viewport->m_DrawTrace)
            count += entry.m_Target == tree ? 1 : 0;
        return count;
    }

    CMwNodRef<GxLightFrustrum> m_Light;
    CMwNodRef<Dx8ProjectorRecord> m_Projector;
};
} // namespace

// Only face flag 4 (positive z): that face gets one full-face quad of the
// projector's bitmap, the other five are cleared to black once; the next
// call clears nothing. A resize makes the cube texture anew, and the five
// faces are cleared again.
TEST_F(VisionProjector, OnlyFaceFourLitTheOthersClearedOnce)
{
    CHmsZone* zone = Zone();
    Queue(false);
    V().RenderCubeProjectors(zone);
    ASSERT_NE(V().m_BuiltinBitmaps[1].Get(), nullptr);
    ASSERT_NE(V().m_BuiltinBitmaps[1]->m_RendererData, nullptr);
    EXPECT_EQ(Count("Clear"), 5u);
    CRenderSurface* face4 = CubeFace(4);
    ASSERT_NE(face4, nullptr);
    const std::vector<SRecordedDraw>& draws = Device()->GetDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].m_State.m_RenderTarget.Get(), face4);
    EXPECT_EQ(V().m_BlackCubeFaces, 0x2Fu);
    EXPECT_EQ(Device()->GetState().m_LightEnabled.at(0), false);

    Device()->ClearRecords();
    V().RenderCubeProjectors(zone);
    EXPECT_EQ(Count("Clear"), 0u);
    EXPECT_EQ(draws.size(), 1u);

    ASSERT_NE(V().ResizeDevice(), 0u);
    Device()->BeginScene();
    Device()->ClearRecords();
    V().RenderCubeProjectors(zone);
    EXPECT_EQ(Count("Clear"), 5u);
}

// Inside a portal no projector is drawn.
TEST_F(VisionProjector, NothingInsideAPortal)
{
    Queue(false);
    V().m_PortalStack.push_back({});
    V().RenderCubeProjectors(Zone());
    EXPECT_EQ(Count("Clear"), 0u);
    EXPECT_TRUE(Device()->GetDraws().empty());
    EXPECT_EQ(Count("LightEnable"), 0u);
}

// The zone's casters are drawn black from the light for an occluder entry
// only, and only when the zone has casters.
TEST_F(VisionProjector, OccludersOnlyForAFlaggedEntryWithCasters)
{
    CHmsZone* empty = Zone();
    Queue(true);
    V().RenderCubeProjectors(empty);
    EXPECT_EQ(Device()->GetDraws().size(), 1u);

    CHmsZone* zone = Zone();
    CPlugTree* caster = Tree(Shader(0));
    AddCorpus(zone, caster, EHmsCorpusCategory_ShadowCaster);
    V().m_DrawTrace.clear();
    V().RenderCubeProjectors(zone);
    EXPECT_GE(TreeDraws(caster), 1u);
    EXPECT_EQ(V().m_ForcedShader, nullptr);

    V().m_ProjectorQueues.clear();
    Queue(false);
    V().m_DrawTrace.clear();
    V().RenderCubeProjectors(zone);
    EXPECT_EQ(TreeDraws(caster), 0u);
}

// The receivers' transform: camera space into the light's clip space with
// (x, y, w) out; an orthographic frustum gives 1 in place of w.
TEST_F(VisionProjector, TextureMatrixRows)
{
    GmIso4 camera = GmIso4Identity;
    camera.m_Trans = {0.f, 0.f, 2.f};
    const GmMat4 t = CVisionViewportDx8::ProjectorTextureMatrix(*m_Projector, camera);
    GmMat4 full;
    GmMat4 cameraMatrix;
    cameraMatrix.SetIso4(camera);
    full.SetProduct(cameraMatrix, m_Projector->m_TextureMatrix);
    for (u32 c = 0; c < 4; ++c)
    {
        EXPECT_EQ(t.m[c], full.m[c]);
        EXPECT_EQ(t.m[4 + c], full.m[4 + c]);
        EXPECT_EQ(t.m[8 + c], full.m[12 + c]);
        EXPECT_EQ(t.m[12 + c], c == 3 ? 1.f : 0.f);
    }
    // A point 1 in front of the camera (3 in front of the light) lies
    // on the axis: x = y = 0, w = its depth.
    EXPECT_NEAR(t.m[10] * 1.f + t.m[11], 3.f, 1e-4f);

    m_Light->m_Volume.SetOrtho(GmBox{{0.f, 0.f, 5.f}, {1.f, 1.f, 5.f}});
    m_Projector->UpdateMatrix();
    const GmMat4 ortho = CVisionViewportDx8::ProjectorTextureMatrix(*m_Projector, camera);
    for (u32 c = 0; c < 4; ++c)
        EXPECT_EQ(ortho.m[8 + c], c == 3 ? 1.f : 0.f);
}

// A fixed-function receiver is drawn with camera-space positions through T
// (sent in row form) and three coordinates; the light's colour is the
// texture factor, or with the attenuation flag light 0 a point light.
TEST_F(VisionProjector, FixedReceiverDrawnThroughTheTextureTransform)
{
    CPlugTree* receiver = Tree(Shader(CPlugShader::Flag_ProjectorReceiver));
    ASSERT_NE(V().VisualAdd(receiver->GetVisual(), 0, 0), 0u);
    CVisionViewportDx8::SDx8ProjectorDraw draw;
    draw.m_Record = ~0u;
    draw.m_VisualRecord = V().FindVisualRecord(receiver->GetVisual());
    draw.m_Model.m_Trans = {0.f, 0.f, 4.f};
    m_Light->m_Color = {1.f, 0.5f, 0.f};
    m_Light->m_Intensity = 1.f;
    m_Light->m_FrustumFlags = GxLightFrustrum::Face_PosZ;
    for (const bool attenuated : {false, true})
    {
        if (attenuated)
            m_Light->m_FrustumFlags |= GxLightFrustrum::Face_DoAttenuation;
        V().m_ProjectorQueues.clear();
        Queue(false);
        V().m_ProjectorQueues[0].m_Draws.push_back(draw);
        Device()->ClearRecords();
        V().RenderCubeProjectors(Zone());
        const std::vector<SRecordedDraw>& draws = Device()->GetDraws();
        ASSERT_EQ(draws.size(), 2u) << attenuated;
        const SRecordedState& state = draws[1].m_State;
        EXPECT_EQ(state.m_StageStates[0][RenderStage_TexCoordIndex], u32(RenderTci_CameraSpacePosition));
        EXPECT_EQ(state.m_StageStates[0][RenderStage_TextureTransformFlags], u32(RenderTtff_Count3));
        EXPECT_EQ(state.m_RenderStates[RenderState_SrcBlend], u32(RenderBlend_One));
        EXPECT_EQ(state.m_RenderStates[RenderState_DestBlend], u32(RenderBlend_One));
        EXPECT_EQ(state.m_RenderStates[RenderState_ZWriteEnable], 0u);
        GmMat4 rowForm;
        rowForm.SetTranspose(CVisionViewportDx8::ProjectorTextureMatrix(*m_Projector, GmIso4Identity));
        const SRenderMatrix& sent = state.m_Transforms.at(RenderTransform_Texture0);
        for (u32 i = 0; i < 16; ++i)
            EXPECT_EQ(sent.m[i], rowForm.m[i]) << i;
        EXPECT_EQ(state.m_Transforms.at(RenderTransform_World).m[14], 4.f);
        if (attenuated)
        {
            EXPECT_EQ(state.m_RenderStates[RenderState_Lighting], 1u);
            EXPECT_EQ(state.m_StageStates[0][RenderStage_ColorArg2], u32(RenderTa_Current));
            const SRenderLight& light = state.m_Lights.at(0);
            EXPECT_EQ(light.m_Type, u32(RenderLight_Point));
            EXPECT_EQ(light.m_Range, m_Light->m_Radius);
            EXPECT_EQ(light.m_Attenuation0, 1.f);
            EXPECT_EQ(light.m_Attenuation1, m_Light->m_Attenuation1);
            EXPECT_EQ(light.m_Diffuse.g, 0.5f);
        }
        else
        {
            EXPECT_EQ(state.m_RenderStates[RenderState_Lighting], 0u);
            EXPECT_EQ(state.m_RenderStates[RenderState_TextureFactor], 0xFFFF7F00u);
            EXPECT_EQ(state.m_StageStates[0][RenderStage_ColorArg2], u32(RenderTa_TFactor));
        }
        EXPECT_FALSE(Device()->GetState().m_LightEnabled.at(0));
    }
}

// A receiver drawn through the projector program: c0-c3 its object-to-clip
// matrix, c4-c5 the first two rows and c6 the fourth row of the
// world-to-light-clip matrix times its placement; stage 0 takes the
// program's coordinates.
TEST_F(VisionProjector, VertexProgramReceiverConstants)
{
    Dx8ShadowResources& resources = V().m_ShadowResources;
    resources.m_ProjectorProgram = new CPlugFileVsh;
    resources.m_ProjectorProgram->SetText("vs.1.1\n// Decl(Position, v0)\nm4x4 oPos, vPosition, c0\n"
                                          "dp4 oT0.x, vPosition, c4\n");
    ASSERT_EQ(resources.m_ProjectorProgram->Parse(), 1u);
    CPlugTree* receiver = Tree(Shader(CPlugShader::Flag_ProjectorReceiver));
    ASSERT_NE(V().VisualAdd(receiver->GetVisual(), 0, 0), 0u);
    CVisionViewportDx8::SDx8ProjectorDraw draw;
    draw.m_Record = ~0u;
    draw.m_VisualRecord = V().FindVisualRecord(receiver->GetVisual());
    draw.m_VertexProgram = true;
    draw.m_Model.m_Trans = {1.f, 2.f, 4.f};
    draw.m_Matrix = V().VisualToClip(draw.m_Model);
    Queue(false);
    V().m_ProjectorQueues[0].m_Draws.push_back(draw);
    V().RenderCubeProjectors(Zone());
    resources.m_ProjectorProgram = nullptr;

    const std::vector<SRecordedDraw>& draws = Device()->GetDraws();
    ASSERT_EQ(draws.size(), 2u);
    const SRecordedState& state = draws[1].m_State;
    ASSERT_GE(state.m_VertexConstants.size(), 7u);
    GmMat4 placement;
    placement.SetIso4(draw.m_Model);
    GmMat4 toLight;
    toLight.SetProduct(placement, m_Projector->m_TextureMatrix);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(state.m_VertexConstants[i / 4][i % 4], draw.m_Matrix.m[i]) << i;
    const u32 rows[3] = {0, 1, 3};
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c)
            EXPECT_EQ(state.m_VertexConstants[4 + r][c], toLight.m[4 * rows[r] + c]) << r << c;
    EXPECT_EQ(state.m_StageStates[0][RenderStage_TexCoordIndex], 0u);
    EXPECT_EQ(state.m_StageStates[0][RenderStage_TextureTransformFlags], 0u);
}
