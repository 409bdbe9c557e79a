// Render textures on the recording backend: camera views, mirrors and cube
// maps drawn into bitmaps, the mirror's view and UV mapping, the cube faces.
#include "VisionFrameFixture.h"
#include "hms/HmsCamera.h"
#include "hms/HmsLight.h"
#include "hms/HmsZone.h"
#include "light/GxLightBall.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugFileDds.h"
#include "vision/Dx8TextureKeeper.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class VisionRenderTextures : public VisionFrameFixture
{
protected:
    void SetUp() override
    {
        VisionFrameFixture::SetUp();
        m_Zone = new CHmsZone;
        m_Camera = new CHmsCamera;
        GmFrustum frustum{};
        frustum.SetPerspective(-2.f, -1.f, 2.f, 1.f, 0.5f, 100.f);
        m_Camera->SetFrustum(frustum);
        GmIso4 at = GmIso4Identity;
        at.SetTranslation(1.f, 2.f, -5.f);
        m_Camera->SetZoneAndLocation(m_Zone.Get(), at);
        m_Address = new CPlugBitmapAddress;
        m_Address->EnableUVTransfo(true, false);
    }
    void TearDown() override
    {
        m_Bitmaps.clear();
        m_Camera = nullptr;
        m_Zone = nullptr;
        m_Address = nullptr;
        VisionFrameFixture::TearDown();
    }
    // A viewport drawing into a target of its own, as the end of a frame does.
    void MakePushed()
    {
        Make(RenderProfilePc2());
        ASSERT_EQ(m_Viewport->PushRenderTarget(), 1u);
        Device()->BeginScene();
        Device()->ClearRecords();
    }
    // A registered render bitmap (2D of 16 x 16, or a cube of 16 a face) in
    // the mode, its render-now bit set.
    CPlugBitmap* Render(u32 through, bool cube = false)
    {
        CPlugBitmap* bitmap = new CPlugBitmap;
        m_Bitmaps.emplace_back(bitmap);
        if (cube)
            bitmap->InitRenderCubeImage(16, 1);
        else
            bitmap->InitRenderImage(16, 16, 1, false, CPlugBitmap::Kind_RenderTarget);
        bitmap->SetMipMapOptions(false, false, false, false, false);
        SPlugBitmapRender* settings = bitmap->GetRenderRecord();
        settings->SetThrough(through);
        settings->m_Flags =
            (settings->m_Flags & ~SPlugBitmapRender::Flag_LightOnly) | SPlugBitmapRender::Flag_RenderNow;
        EXPECT_EQ(m_Viewport->BitmapAdd(bitmap), 1u);
        return bitmap;
    }
    // The view a mirror is seen in, as the drawing notes it.
    void Note(CPlugBitmap* bitmap)
    {
        CDx8TextureKeeper* record = CVisionViewportDx8::GetTextureRecord(bitmap);
        record->m_RenderZone = m_Zone.Get();
        record->m_RenderCamera = m_Camera.Get();
        record->m_RenderAddress = m_Address.Get();
    }
    // A ball light of the zone that draws specular sprites.
    void AddBallLight(const GmVec3& at)
    {
        GxLightBall* ball = new GxLightBall;
        ball->m_Flags |= GxLight::Flag_DoSpecular;
        ball->m_Color = {1.f, 0.5f, 0.f};
        ball->m_FlareRadius = 2.f;
        CMwNodRef<CHmsLight> light(new CHmsLight);
        light->SetGxLight(ball);
        GmIso4 location = GmIso4Identity;
        location.m_Trans = at;
        m_Zone->AddLight(light.Get(), location);
        m_Lights.push_back(light);
    }
    std::vector<u64> RenderTargetSerials() const
    {
        std::vector<u64> serials;
        for (const SRenderCall& call : Device()->GetLog().GetCalls())
            if (call.m_Name == "SetRenderTarget")
                serials.push_back(call.m_Args[0]);
        return serials;
    }
    static u64 FaceSerial(CPlugBitmap* bitmap, u32 face)
    {
        return CVisionViewportDx8::GetTextureRecord(bitmap)->GetTexture()->GetSurface(face, 0)->GetSerial();
    }

    CMwNodRef<CHmsZone> m_Zone;
    CMwNodRef<CHmsCamera> m_Camera;
    CMwNodRef<CPlugBitmapAddress> m_Address;
    std::vector<CMwNodRef<CPlugBitmap>> m_Bitmaps;
    std::vector<CMwNodRef<CHmsLight>> m_Lights;
};

void ExpectIso(const GmIso4& actual, const GmMat3& rot, const GmVec3& trans, const char* name)
{
    for (u32 i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m_Rot.m[i], rot.m[i], 1e-6f) << name << " rotation " << i;
    EXPECT_NEAR(actual.m_Trans.x, trans.x, 1e-5f) << name;
    EXPECT_NEAR(actual.m_Trans.y, trans.y, 1e-5f) << name;
    EXPECT_NEAR(actual.m_Trans.z, trans.z, 1e-5f) << name;
}

// The mirror's view: the camera reflected about y = 0, or about the zone's
// own plane when it forces it; a 90-degree frustum with the camera's
// aspect and depths.
TEST_F(VisionRenderTextures, MirrorViewReflectsTheCamera)
{
    struct SCase
    {
        const char* m_Name;
        bool m_Forced;
        GmVec3 m_Position;
    };
    const SCase cases[] = {{"y = 0", false, {1.f, -2.f, -5.f}}, {"forced y = 1", true, {1.f, 0.f, -5.f}}};
    MakePushed();
    for (const SCase& c : cases)
    {
        m_Zone->m_MirrorRenderIsForced = c.m_Forced ? 1 : 0;
        m_Zone->m_MirrorRenderPoint = {5.f, 1.f, 7.f};
        CPlugBitmap* mirror = Render(CVisionViewportDx8::Through_Frustum);
        Note(mirror);
        m_Viewport->RenderCameraTexture(mirror);
        const SPlugBitmapRender* settings = mirror->GetRenderRecord();
        ExpectIso(settings->m_Location, {{1.f, 0.f, 0.f, 0.f, -1.f, 0.f, 0.f, 0.f, 1.f}}, c.m_Position,
                  c.m_Name);
        EXPECT_FALSE(settings->m_Frustum.IsOrtho());
        EXPECT_FLOAT_EQ(settings->m_Frustum.m_MaxSlopeX, 2.f) << c.m_Name;
        EXPECT_FLOAT_EQ(settings->m_Frustum.m_MinSlopeY, -1.f) << c.m_Name;
        EXPECT_FLOAT_EQ(settings->m_Frustum.m_Near, 0.5f) << c.m_Name;
        EXPECT_FLOAT_EQ(settings->m_Frustum.m_Far, 100.f) << c.m_Name;
        EXPECT_FALSE(settings->HasFlag(SPlugBitmapRender::Flag_RenderNow)) << c.m_Name;
        EXPECT_EQ(m_Viewport->GetExcludedCorpuses().GetCount(), 0u);
    }
    // Computed once unless forced: a moved camera keeps the stored view.
    m_Zone->m_MirrorRenderIsForced = 0;
    CPlugBitmap* mirror = Render(CVisionViewportDx8::Through_Frustum);
    Note(mirror);
    m_Viewport->RenderCameraTexture(mirror);
    GmIso4 moved = GmIso4Identity;
    moved.SetTranslation(0.f, 9.f, 0.f);
    m_Camera->SetZoneAndLocation(m_Zone.Get(), moved);
    Note(mirror);
    m_Viewport->RenderCameraTexture(mirror);
    EXPECT_FLOAT_EQ(mirror->GetRenderRecord()->m_Location.m_Trans.y, -2.f);
}

// The projective mapping of the mirror texture: S . P . R4 with row 2
// replaced by row 3.
TEST_F(VisionRenderTextures, MirrorUVMappingValues)
{
    GmFrustum frustum{};
    frustum.SetPerspective(-1.f, -1.f, 1.f, 1.f, 1.f, 2.f);
    GmMat4 projection;
    projection.SetProjection(frustum, true);
    GmIso4 mirror = GmIso4Identity;
    mirror.Reflect({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f});
    const GmMat4 t = CVisionViewportDx8::MirrorUVMapping(mirror, GmIso4Identity, projection);
    const f32 expected[16] = {-0.5f, 0.f, 0.5f, 0.f, 0.f, 0.5f, 0.5f, 0.f,
                              0.f,   0.f, 1.f,  0.f, 0.f, 0.f,  1.f,  0.f};
    for (u32 i = 0; i < 16; ++i)
        EXPECT_NEAR(t.m[i], expected[i], 1e-6f) << i;
    // The address of the mirror surface receives it.
    MakePushed();
    CPlugBitmap* bitmap = Render(CVisionViewportDx8::Through_Frustum);
    Note(bitmap);
    m_Viewport->RenderCameraTexture(bitmap);
    const SPlugBitmapRender* settings = bitmap->GetRenderRecord();
    GmMat4 stored;
    stored.SetProjection(settings->m_Frustum, true);
    const GmMat4 wanted =
        CVisionViewportDx8::MirrorUVMapping(settings->m_Location, m_Camera->GetLocation(), stored);
    EXPECT_EQ(*m_Address->GetTexCoordTransfoMat4(), wanted);
}

// A light-only mirror draws the clear and the ball lights' sprites only;
// without the noted view nothing is drawn and the request stays.
TEST_F(VisionRenderTextures, LightOnlyMirrorDrawsTheClearAndTheSprites)
{
    MakePushed();
    AddBallLight({1.f, 0.f, 10.f});
    CPlugBitmap* mirror = Render(CVisionViewportDx8::Through_Frustum);
    SPlugBitmapRender* settings = mirror->GetRenderRecord();
    settings->SetFlag(SPlugBitmapRender::Flag_LightOnly, true);
    settings->m_ClearColor = 0x11223344;
    m_Viewport->RenderCameraTexture(mirror);
    EXPECT_EQ(Count("Clear"), 0u);
    EXPECT_TRUE(settings->HasFlag(SPlugBitmapRender::Flag_RenderNow));

    Note(mirror);
    Device()->ClearRecords();
    m_Viewport->RenderCameraTexture(mirror);
    ASSERT_EQ(Count("Clear"), 1u);
    EXPECT_EQ(Device()->GetLog().Last("Clear")->m_Args[2], 0x11223344u);
    ASSERT_EQ(Device()->GetDraws().size(), 1u);
    const SRecordedDraw& sprites = Device()->GetDraws()[0];
    EXPECT_EQ(sprites.m_PrimitiveCount, 2u);
    const std::vector<u8>& bytes = sprites.m_State.m_Streams[0].m_Buffer->GetBytes();
    CVisionViewportDx8::SQuadVertex first;
    std::memcpy(&first, bytes.data() + size_t(sprites.m_StartVertex) * 36, sizeof(first));
    EXPECT_EQ(first.m_Color, 0xFFFF7F00u);
    EXPECT_FALSE(settings->HasFlag(SPlugBitmapRender::Flag_RenderNow));
}

// A camera render: nothing without a camera in a zone; with the border bit
// the drawing leaves the outer texels alone; the flip mirrors y and culls
// the other way.
TEST_F(VisionRenderTextures, CameraRender)
{
    MakePushed();
    CPlugBitmap* bitmap = Render(CVisionViewportDx8::Through_Camera);
    SPlugBitmapRender* settings = bitmap->GetRenderRecord();
    settings->m_Flags |= CVisionViewportDx8::Render_ClearFirst | CVisionViewportDx8::Render_Border |
                         CVisionViewportDx8::Render_Flip;
    CMwNodRef<CHmsCamera> lost(new CHmsCamera);
    for (CHmsCamera* camera : {static_cast<CHmsCamera*>(nullptr), lost.Get()})
    {
        settings->m_Camera = camera;
        m_Viewport->RenderCameraTexture(bitmap);
        EXPECT_EQ(Count("Clear"), 0u);
        EXPECT_TRUE(settings->HasFlag(SPlugBitmapRender::Flag_RenderNow));
    }
    settings->m_Camera = m_Camera.Get();
    Device()->ClearRecords();
    m_Viewport->RenderCameraTexture(bitmap);
    EXPECT_EQ(Count("Clear"), 1u);
    const SRenderViewport& viewport = Device()->GetState().m_Viewport;
    EXPECT_EQ(viewport.m_X, 1u);
    EXPECT_EQ(viewport.m_Y, 1u);
    EXPECT_EQ(viewport.m_Width, 14u);
    EXPECT_EQ(viewport.m_Height, 14u);
    EXPECT_EQ(Device()->GetState().m_RenderStates[RenderState_CullMode], u32(RenderCull_CCW));
    EXPECT_FALSE(m_Viewport->m_ProjectionMirrorY);
    EXPECT_FALSE(settings->HasFlag(SPlugBitmapRender::Flag_RenderNow));
}

u32 LeWord(const std::vector<u8>& bytes, size_t at, u32 size = 4)
{
    u32 v = 0;
    for (u32 i = 0; i < size; ++i)
        v |= u32(bytes[at + i]) << (8 * i);
    return v;
}

// A save request exports the cube after its update as a DXT1 cube map of the
// cube's edge, each face in order, and is dropped; a request whose file cannot
// be written is dropped all the same, and an image whose compression cannot
// start writes nothing.
TEST_F(VisionRenderTextures, CubeSaveRequestExportsADdsFile)
{
    MakePushed();
    CPlugBitmap* cube = Render(CVisionViewportDx8::Through_CubeFaces, true);
    CDx8TextureKeeper* record = CVisionViewportDx8::GetTextureRecord(cube);
    ASSERT_EQ(record->m_Width, 16u);
    auto* texture = static_cast<CRenderCubeTexture*>(record->GetTexture());
    SRenderLockedRect locked{};
    ASSERT_TRUE(RenderSucceeded(texture->LockRect(2, 0, locked, nullptr, 0)));
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
        {
            u8* t = static_cast<u8*>(locked.m_Bits) + ptrdiff_t(y) * locked.m_Pitch + x * 4;
            t[0] = 0x00; // blue
            t[1] = 0x00;
            t[2] = 0xFF; // red
            t[3] = 0xFF;
        }
    texture->UnlockRect(2, 0);

    std::string pattern = (std::filesystem::temp_directory_path() / "salvorin_cube_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir(pattern);
    const std::string path = (dir / "cube.dds").string();
    ASSERT_TRUE(cube->RequestRenderSave(CFastString(path.c_str())));
    m_Viewport->UpdateDynamicBitmap(cube);
    EXPECT_FALSE(cube->GetRenderRecord()->m_SaveRequest);
    std::ifstream in(path, std::ios::binary);
    const std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t faceBytes = 16 * 8; // 4 x 4 blocks of 8 bytes
    ASSERT_EQ(file.size(), CPlugFileDds::FileHeaderSize + 6 * faceBytes);
    EXPECT_EQ(LeWord(file, 0), CPlugFileDds::Magic);
    EXPECT_EQ(LeWord(file, 12), 16u);          // height
    EXPECT_EQ(LeWord(file, 16), 16u);          // width
    EXPECT_EQ(LeWord(file, 4 + 108), 0xFE00u); // all six cube faces
    // Face 0 is black, face 2 red in its first block (both end colours).
    EXPECT_EQ(LeWord(file, CPlugFileDds::FileHeaderSize, 2), 0u);
    EXPECT_EQ(LeWord(file, CPlugFileDds::FileHeaderSize + 2 * faceBytes, 2), 0xF800u);
    EXPECT_EQ(LeWord(file, CPlugFileDds::FileHeaderSize + 2 * faceBytes + 2, 2), 0xF800u);

    const std::string unwritable = (dir / "missing" / "cube.dds").string();
    ASSERT_TRUE(cube->RequestRenderSave(CFastString(unwritable.c_str())));
    m_Viewport->UpdateDynamicBitmap(cube);
    EXPECT_FALSE(cube->GetRenderRecord()->m_SaveRequest);
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    CPlugFileDds plain;
    plain.SetData(16, 16, 3, CPlugFileImg::BGRA, nullptr, 0, false, false, true, nullptr, false);
    const std::string refused = (dir / "refused.dds").string();
    EXPECT_FALSE(m_Viewport->ExportCubeTexture(*record, plain, CFastString(refused.c_str())));
    EXPECT_FALSE(std::filesystem::exists(refused));

    // Only a render bitmap takes a request.
    CMwNodRef<CPlugBitmap> still(new CPlugBitmap);
    EXPECT_FALSE(still->RequestRenderSave(CFastString(path.c_str())));
    std::filesystem::remove_all(dir);
}

// Cube's faces mode draws RenderCubeFaceCount faces per update from the
// next face on, all six on request.
TEST_F(VisionRenderTextures, CubeFacesCycle)
{
    MakePushed();
    CPlugBitmap* cube = Render(CVisionViewportDx8::Through_CubeFaces, true);
    SPlugBitmapRender* settings = cube->GetRenderRecord();
    settings->SetFlag(SPlugBitmapRender::Flag_RenderNow, false);
    settings->m_FaceCount = 2;
    // Without a noted zone nothing is drawn.
    m_Viewport->RenderCubeTexture(cube);
    EXPECT_TRUE(RenderTargetSerials().empty());
    const std::vector<std::vector<u32>> updates = {{0, 1}, {2, 3}};
    for (const std::vector<u32>& faces : updates)
    {
        Note(cube);
        Device()->ClearRecords();
        m_Viewport->RenderCubeTexture(cube);
        std::vector<u64> expected;
        for (u32 face : faces)
            expected.push_back(FaceSerial(cube, face));
        EXPECT_EQ(RenderTargetSerials(), expected);
        EXPECT_EQ(Count("Clear"), faces.size());
    }
    settings->SetFlag(SPlugBitmapRender::Flag_RenderNow, true);
    Note(cube);
    Device()->ClearRecords();
    m_Viewport->RenderCubeTexture(cube);
    EXPECT_EQ(RenderTargetSerials().size(), 6u);
    EXPECT_EQ(CVisionViewportDx8::GetTextureRecord(cube)->m_NextCubeFace, 4u);
    EXPECT_FALSE(settings->HasFlag(SPlugBitmapRender::Flag_RenderNow));
    EXPECT_TRUE(m_Viewport->m_ProjectionMirrorX);
}

// "Frustrum" on a cube: face +Z only; a zone without emitters gets the clear
// and the sprites.
TEST_F(VisionRenderTextures, FrustumCubeOfAZoneWithoutEmittersDrawsClearAndSprites)
{
    MakePushed();
    AddBallLight({1.f, 0.f, 10.f});
    CPlugBitmap* cube = Render(CVisionViewportDx8::Through_Frustum, true);
    Note(cube);
    Device()->ClearRecords();
    m_Viewport->RenderCubeTexture(cube);
    EXPECT_EQ(RenderTargetSerials(), std::vector<u64>{FaceSerial(cube, 4)});
    EXPECT_EQ(Count("Clear"), 1u);
    ASSERT_EQ(Device()->GetDraws().size(), 1u);
    EXPECT_EQ(Device()->GetDraws()[0].m_State.m_RenderTarget->GetSerial(), FaceSerial(cube, 4));
}

// Drawing a surface notes the view its render bitmap is seen in: the zone,
// camera and address, and the cube centre through the drawn model; not in
// Camera mode, and nothing kept when drawn outside a camera's zone.
TEST_F(VisionRenderTextures, DrawingNotesTheViewOfARenderBitmap)
{
    MakePushed();
    CPlugBitmap* cube = Render(CVisionViewportDx8::Through_CubeFaces, true);
    cube->GetRenderRecord()->m_Center = {1.f, 2.f, 3.f};
    CPlugBitmap* camera = Render(CVisionViewportDx8::Through_Camera);
    CHmsModelState model;
    model.m_WorldLocation.SetTranslation(10.f, 0.f, 0.f);
    SHmsClearRecord none{};
    m_Viewport->BeginCamera(m_Camera.Get(), none);
    m_Viewport->m_CurrentZone = m_Zone.Get();
    m_Viewport->NoteRenderBitmap(*cube, m_Address.Get(), &model);
    m_Viewport->NoteRenderBitmap(*camera, m_Address.Get(), &model);
    const CDx8TextureKeeper* record = CVisionViewportDx8::GetTextureRecord(cube);
    EXPECT_EQ(record->m_RenderZone, m_Zone.Get());
    EXPECT_EQ(record->m_RenderCamera, m_Camera.Get());
    EXPECT_EQ(record->m_RenderAddress, m_Address.Get());
    EXPECT_EQ(record->m_RenderCenter.x, 11.f);
    EXPECT_EQ(record->m_RenderCenter.y, 2.f);
    EXPECT_EQ(record->m_RenderCenter.z, 3.f);
    EXPECT_EQ(CVisionViewportDx8::GetTextureRecord(camera)->m_RenderZone, nullptr);

    m_Viewport->m_CurrentZone = nullptr;
    m_Viewport->NoteRenderBitmap(*cube, m_Address.Get(), &model);
    EXPECT_EQ(record->m_RenderZone, nullptr);
    EXPECT_EQ(record->m_RenderCamera, nullptr);
    m_Viewport->EndCamera(m_Camera.Get());
}

// The face rotations look along their own cube axis with the table's up.
TEST_F(VisionRenderTextures, CubeFaceRotations)
{
    const GmVec3 along[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const GmVec3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (u32 face = 0; face < 6; ++face)
    {
        const GmMat3& r = CVisionViewportDx8::CubeFaceRotation(face);
        const GmVec3 z = r.GetColumn(2);
        const GmVec3 y = r.GetColumn(1);
        EXPECT_EQ(z.x, along[face].x) << face;
        EXPECT_EQ(z.y, along[face].y) << face;
        EXPECT_EQ(z.z, along[face].z) << face;
        EXPECT_EQ(y.x, up[face].x) << face;
        EXPECT_EQ(y.y, up[face].y) << face;
        EXPECT_EQ(y.z, up[face].z) << face;
    }
}
} // namespace
