/*
 * Exercises CPlugBitmap through its reflected members, its chunk archiving, and its image,
 * renderer and engine hooks, using GoogleTest. Small helpers read, write and trigger members by id
 * through CMwMemberPath. SBytes builds little-endian chunk bytes by hand, and WriteChunk and
 * ReadChunk move one chunk through an in-memory CClassicArchive, so stored forms can be checked
 * byte for byte and also fed to the reader. The tests cover defaults and clamps, map store choice
 * from an image's component count, freeing and restoring texels, render-target, shader and
 * specular records, older chunk forms and whole engine-file round trips. The change hook is static
 * on CPlugBitmap, so SHookCounter installs it for one scope only.
 */
#include "plug/image/PlugBitmap.h"
#include "PlugFuzzSeed.h"
#include "SalvorinPaths.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/base/PlugEngine.h"
#include "plug/func/FuncShader.h"
#include "plug/image/PlugFileGen.h"
#include "plug/image/PlugFileTga.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "system/KnvTestUtil.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Reads one member by id. A failed get is reported with the id in hex, and a missing value yields
// a value-initialised T (0 for u32), so later assertions fail on the value rather than
// dereferencing null.
template <class T>
T Get(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << memberId;
    return out.m_Value ? *static_cast<const T*>(out.m_Value) : T{};
}

// Writes a member by passing the address of the local copy, so T must match the member's stored
// type, which is u32 or f32 in these tests.
template <class T>
void Set(CMwNod& nod, u32 memberId, T value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    EXPECT_EQ(nod.ParamSet(&path, &value), MwParam_Ok) << std::hex << memberId;
}

// Triggers an action member: the null value pointer carries no data, and the result is left
// unchecked because tests judge the action by the members it changes.
void Act(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    nod.ParamSet(&path, nullptr);
}

// Reads a three-float member such as the clear colour. An empty vector comes back when no value is
// returned, so a comparison with a three-element vector fails instead of reading through null.
std::vector<f32> GetTriple(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok);
    const f32* f = static_cast<const f32*>(out.m_Value);
    return f ? std::vector<f32>{f[0], f[1], f[2]} : std::vector<f32>{};
}

// An image of nbComp components with zeroed texels (or none).
CMwNodRef<CPlugFileImg> MakeImage(u32 nbComp, bool withData = true, u32 side = 4)
{
    CMwNodRef<CPlugFileTga> tga = new CPlugFileTga;
    // With data, SetData sizes a side-by-side image in BGRA order from a null source. Without
    // data, only the component count is set.
    if (withData)
        tga->SetData(side, side, nbComp, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
    else
        tga->SetNbComp(nbComp);
    // The TGA node is handed back through its CPlugFileImg base so callers can pass it straight to
    // SetImage.
    return CMwNodRef<CPlugFileImg>(tga.Get());
}

CMwNodRef<CPlugFileImg> MakeRenderImage()
{
    CMwNodRef<CPlugFileGen> gen = new CPlugFileGen;
    // An 8 by 8 generated render image, the image MapStoreTable uses to show the Render store
    // being accepted.
    gen->GenRender(8, 8, 1);
    return CMwNodRef<CPlugFileImg>(gen.Get());
}

// Bytes of one chunk as written, and a chunk read from bytes (a plain
// archive: node references carry nothing and keep the slot's node).
std::vector<u8> WriteChunk(CPlugBitmap& b, u32 chunkId)
{
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    // ArchiveChunk returns 0 on a successful write, and the bytes are copied out only after
    // CloseWrite has finished the archive.
    EXPECT_EQ(b.ArchiveChunk(ar, chunkId), 0u);
    ar.CloseWrite();
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

void ReadChunk(CPlugBitmap& b, u32 chunkId, const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CClassicArchive ar;
    ar.OpenRead(&stream);
    // The archive is closed on both paths, and the exception is rethrown so that EXPECT_THROW in
    // the callers still sees the CClassicBufferException from a bad chunk.
    try
    {
        b.ArchiveChunk(ar, chunkId);
    }
    catch (...)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
}

// Little-endian builder of chunk bytes.
struct SBytes
{
    std::vector<u8> m_Bytes;
    SBytes& U32(u32 v)
    {
        // Pushes the lowest byte first: U32(0x01020304) appends 04 03 02 01, the same order that
        // StoredFlagForms spells out with four U8 calls.
        for (u32 i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<u8>(v >> (8 * i)));
        return *this;
    }
    SBytes& F32(f32 v)
    {
        u32 w;
        // memcpy copies the float's bit pattern without breaking aliasing rules; 1.0f becomes
        // 0x3F800000 and is emitted as 00 00 80 3F.
        std::memcpy(&w, &v, 4);
        return U32(w);
    }
    SBytes& U8(u8 v)
    {
        m_Bytes.push_back(v);
        return *this;
    }
};

struct SHookCounter
{
    SHookCounter()
    {
        // The lambda captures nothing, so it converts to a plain function pointer; the counter's
        // address travels as the context and is cast back on each call.
        CPlugBitmap::SetChangeHook([](void* c, CPlugBitmap*) { ++static_cast<SHookCounter*>(c)->m_Calls; },
                                   this);
    }
    // Clearing the static hook on destruction keeps later tests from calling into a counter that
    // no longer exists.
    ~SHookCounter() { CPlugBitmap::SetChangeHook(nullptr, nullptr); }
    u32 m_Calls = 0;
};
} // namespace

TEST(PlugBitmap, DefaultsAndTheCurrentChunk)
{
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_MapStore), CPlugBitmap::Color);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_WantMipMapping), 1u);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_CanBeDeletedFromSystemMemory), 1u);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_CompressInterpolatedAlpha), 1u);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_IsOneBitAlpha), 0u);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_BumpScaleFactor), 1.0f);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_MipMapLowerAlpha), 0.0f);
    // Sub-chunk 4 is written as the flags word, a zero word, then MipMapLowerAlpha 0.0 and
    // BumpScaleFactor 1.0, matching the defaults read just above: 16 bytes in all.
    const std::vector<u8> bytes = WriteChunk(*b, CPlugBitmap::ClassId + 4);
    EXPECT_EQ(bytes, SBytes().U32(0x01D00000).U32(0).F32(0.0f).F32(1.0f).m_Bytes);
}

TEST(PlugBitmap, MemberClampsAndLabels)
{
    struct SCase
    {
        u32 m_Member;
        u32 m_Set;
        u32 m_Stored;
    };
    // Each case sets one u32 member on a fresh bitmap and expects the clamped value back: 3
    // becomes 2, 9 becomes 7 and 10 becomes 6, while 5 and 2 are in range and stay.
    const SCase cases[] = {
        {CPlugBitmap::Member_BumpCompressMode, 3, 2},
        {CPlugBitmap::Member_QualityLow1NbMipDiscard, 9, 7},
        {CPlugBitmap::Member_QualityLow2NbMipDiscard, 5, 5},
        {CPlugBitmap::Member_CubeMapAuto2dFace, 10, 6},
        {CPlugBitmap::Member_WantedColorDepth, 2, 2},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
        Set<u32>(*b, c.m_Member, c.m_Set);
        EXPECT_EQ(Get<u32>(*b, c.m_Member), c.m_Stored) << std::hex << c.m_Member;
        // The bitmap is marked dirty by any member set, even one that was clamped.
        EXPECT_TRUE(b->IsDirty());
    }
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    Set<u32>(*b, CPlugBitmap::Member_QualityLow2NbMipDiscard, 3);
    // The second low-quality mip discard count lives at bit 5 of the quality word: 3 << 5 is 96.
    EXPECT_EQ(b->GetQualityFlags(), 3u << 5);
    const CMwClassInfo* info = b->GetClassInfo();
    ASSERT_EQ(info->GetMemberCount(), 40u); // with IdName, 41
    EXPECT_STREQ(info->GetMemberTable()[12]->m_Label, "DeleteSytemMem");
    EXPECT_EQ(info->GetMemberTable()[12]->m_MemberId, CPlugBitmap::Member_CanBeDeletedFromSystemMemory);
}

TEST(PlugBitmap, ChangeHookOnceUntilCleared)
{
    SHookCounter hook;
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    // The renderer data points at a local, so it is reset at the end. Locals are destroyed in
    // reverse order, so record goes before b, and b would otherwise hold a dangling pointer when
    // it is released.
    int record = 0;
    b->m_RendererData = &record;
    // The hook fires only on the move to dirty: the second SetDirty(1) finds the bitmap already
    // dirty and adds no call.
    b->SetDirty(1);
    b->SetDirty(1);
    EXPECT_EQ(hook.m_Calls, 1u);
    b->SetDirty(0);
    EXPECT_FALSE(b->IsDirty());
    // SetDirty(0) has cleared the state, so this member change dirties the bitmap again and fires
    // the hook a second time.
    Set<u32>(*b, CPlugBitmap::Member_WantMipMapping, 0);
    EXPECT_EQ(hook.m_Calls, 2u);
    b->m_RendererData = nullptr;
}

TEST(PlugBitmap, MapStoreTable)
{
    // Accepted image component counts (bit n: n components), 8 a generated image.
    const u32 accepted[14] = {0x18, 0x0A, 0x02, 0x100, 0x04, 0x02, 0x02, 0x02, 0x02, 0x02, 0x08, 0x10, 0, 0};
    // For each component count n from 1 to 4, store m must be accepted exactly when bit n of
    // accepted[m] is set, tested as accepted[m] >> n & 1.
    for (u32 n = 1; n <= 4; ++n)
    {
        CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
        b->SetImage(MakeImage(n).Get());
        for (u32 m = 0; m < 14; ++m)
            EXPECT_EQ(b->IsMapStoreCompatible(m), (accepted[m] >> n & 1) != 0) << n << " " << m;
    }
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    b->SetImage(MakeRenderImage().Get());
    EXPECT_TRUE(b->IsMapStoreCompatible(CPlugBitmap::Render));
    // Choosing Render for a generated render image also switches mip mapping off.
    EXPECT_TRUE(b->SetMapStore(CPlugBitmap::Render));
    EXPECT_FALSE(b->WantMipMapping());

    // A new image is given the map store it accepts; refused stores change nothing.
    CMwNodRef<CPlugBitmap> h = new CPlugBitmap;
    // A one-component image picks Light on SetImage. Setting Color through the member is then
    // refused, and the store stays Light.
    h->SetImage(MakeImage(1).Get());
    EXPECT_EQ(h->GetMapStore(), CPlugBitmap::Light);
    Set<u32>(*h, CPlugBitmap::Member_MapStore, CPlugBitmap::Color);
    EXPECT_EQ(h->GetMapStore(), CPlugBitmap::Light);
    // Height-to-normal stores also set the two-bit bump compress field at Q_BumpShift: Pal8b for
    // Height2NormPal8b and None for Height2NxNyNz.
    EXPECT_TRUE(h->SetMapStore(CPlugBitmap::Height2NormPal8b));
    EXPECT_EQ(h->GetQuality(CPlugBitmap::Q_BumpShift, 2), CPlugBitmap::Compress_Pal8b);
    EXPECT_TRUE(h->SetMapStore(CPlugBitmap::Height2NxNyNz));
    EXPECT_EQ(h->GetQuality(CPlugBitmap::Q_BumpShift, 2), CPlugBitmap::Compress_None);
    // NormPal8b is refused for this image, and 200 lies outside the table; both calls return false
    // and change nothing.
    EXPECT_FALSE(h->SetMapStore(CPlugBitmap::NormPal8b));
    EXPECT_FALSE(h->SetMapStore(200));
}

TEST(PlugBitmap, ImagesWithoutDataOrNoImage)
{
    // No data, refusing "Render" and "Depth": the map store stays.
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    // Two components without data: the stores that would suit them are refused, so Color stays.
    b->SetImage(MakeImage(2, false).Get());
    EXPECT_EQ(b->GetMapStore(), CPlugBitmap::Color);
    // No data, one component: "Depth", without mips.
    CMwNodRef<CPlugBitmap> d = new CPlugBitmap;
    // One component without data picks Depth and turns mip mapping off.
    d->SetImage(MakeImage(1, false).Get());
    EXPECT_EQ(d->GetMapStore(), CPlugBitmap::Depth);
    EXPECT_FALSE(d->WantMipMapping());

    // No image at all: nothing is refused by dereferencing a missing image.
    CMwNodRef<CPlugBitmap> n = new CPlugBitmap;
    // With no image, every compatibility query answers false, and the calls that follow must run
    // with the image pointer null.
    EXPECT_FALSE(n->IsMapStoreCompatible(CPlugBitmap::Color));
    n->SetImage(nullptr);
    n->UpdateFromImage();
    Set<u32>(*n, CPlugBitmap::Member_IsMipMapLowerAlphaEnable, 0);
    EXPECT_FALSE(n->IsOneBitAlpha());
    EXPECT_FALSE(n->IsReadyForUpload());
    // Switching to the specular kind builds a record whose first entry has a rectangle starting at
    // 0 and an exponent of 25.
    n->SetDynamicKind(CPlugBitmap::Kind_Specular);
    ASSERT_NE(n->GetSpecularRecord(), nullptr);
    const SPlugSpecularEntry& e = n->GetSpecularRecord()->m_Entries[0];
    EXPECT_EQ(e.m_Rect.m_X1, 0u);
    EXPECT_EQ(e.m_Exponent, 25.0f);
}

namespace
{
std::vector<u8> ImageTexels(const CPlugFileImg& image)
{
    // HasData guards the read, so a freed image yields an empty vector.
    return image.HasData() ? std::vector<u8>(image.GetData(), image.GetData() + image.GetImageByteSize())
                           : std::vector<u8>();
}
} // namespace

// Once the renderer has a texture, it lets the image's texels go where they
// can be had again (the image's own file, a generator), and keeps them where
// they cannot (texels inside an engine archive, an image made in memory):
// the texture is made again from them after a reset or a quality change.
TEST(PlugBitmap, FreedTexelsComeBackAndTexelsThatCannotAreKept)
{
    // A temporary game data folder receives a copy of a TGA, so it can be loaded by engine path
    // and keeps a file to be read from again.
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    const std::string tga = engine.Path("Textures\\Picture.tga");
    std::filesystem::copy_file(std::string(SALVORIN_TEST_DATA) + "/images/picture24.tga",
                               root.Native() + "/GameData/Textures/Picture.tga");
    // The file class hook is installed only around the load and cleared right after it.
    CPlugFile::InstallFileClassHook();
    CMwNod* loaded = nullptr;
    const bool isLoaded = LoadNodFromFile("Textures\\Picture.tga", loaded, engine.GameData(),
                                          CSystemNodArchive::LoadFlags_Load, 0);
    SetSystemFileClassHook(nullptr);
    ASSERT_TRUE(isLoaded);
    CMwNodRef<CMwNod> fromFile = loaded;
    ASSERT_TRUE(fromFile->IsKindOf(CPlugFileTga::ClassId));
    CMwNodRef<CPlugFileTga> inMemory = new CPlugFileTga;
    // The same file imported directly gives an image without an engine file id; ImportFromFile
    // returns 1 on success.
    ASSERT_EQ(inMemory->ImportFromFile(CFastString(tga.c_str())), 1u);

    CMwNodRef<CPlugFileGen> pixels = new CPlugFileGen;
    pixels->GenPixels(2, 2, 4, new u8[16]{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    CMwNodRef<CPlugFileGen> plain = new CPlugFileGen;
    plain->GenPlain({0.25f, 0.5f, 0.75f, 1.0f}, 4, 4, 4);
    CMwNodRef<CPlugFileGen> lightMap = new CPlugFileGen;
    lightMap->GenLightMap(4, 4);

    // m_Freed says whether FreeSystemMemory drops the texels. It is true only for the loaded file
    // and the Plain generator.
    const struct
    {
        const char* m_Name;
        CPlugFileImg* m_Image;
        bool m_Freed;
    } cases[] = {{"own file", static_cast<CPlugFileImg*>(fromFile.Get()), true},
                 {"file read without its id", inMemory.Get(), false},
                 {"Pixels", pixels.Get(), false},
                 {"Plain", plain.Get(), true},
                 {"LightMap", lightMap.Get(), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        bitmap->SetImage(c.m_Image);
        bitmap->SetMipMapOptions(false, false, false, false, false);
        const std::vector<u8> texels = ImageTexels(*c.m_Image);
        ASSERT_FALSE(texels.empty());
        ASSERT_TRUE(bitmap->HasFlag(CPlugBitmap::Flag_DeleteSystemMem));
        // FreeSystemMemory acts here because Flag_DeleteSystemMem is set by default, as checked
        // just above.
        bitmap->FreeSystemMemory();
        EXPECT_EQ(c.m_Image->HasData(), !c.m_Freed);
        // IsReadyForUpload is what brings freed texels back. HasData was false for freed cases
        // just before, yet the next line finds the same bytes, so this call must come before
        // ImageTexels.
        EXPECT_TRUE(bitmap->IsReadyForUpload());
        EXPECT_EQ(ImageTexels(*c.m_Image), texels);
    }

    // Without the flag nothing is freed.
    CMwNodRef<CPlugBitmap> kept = new CPlugBitmap;
    // The loop freed plain's texels and restored them, so HasData here shows only that clearing
    // the member stopped a second free.
    kept->SetImage(plain.Get());
    Set<u32>(*kept, CPlugBitmap::Member_CanBeDeletedFromSystemMemory, 0);
    kept->FreeSystemMemory();
    EXPECT_TRUE(plain->HasData());
}

TEST(PlugBitmap, ImageMakersAndLinkedBitmap)
{
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // A 4 by 2 image with 3 components fits Color, while Height2DuDv refuses the same image and
    // InitPlainImage returns false.
    EXPECT_TRUE(b->InitPlainImage(grey, 4, 2, 3, CPlugBitmap::Color));
    EXPECT_EQ(b->GetImage()->GetWidth(), 4u);
    EXPECT_FALSE(b->InitPlainImage(grey, 4, 2, 3, CPlugBitmap::Height2DuDv));
    // InitRenderTarget sets the Render store, the render-target kind and a render record.
    b->InitRenderTarget(16, 16);
    EXPECT_EQ(b->GetDynamicKind(), CPlugBitmap::Kind_RenderTarget);
    EXPECT_EQ(b->GetMapStore(), CPlugBitmap::Render);
    ASSERT_NE(b->GetRenderRecord(), nullptr);
    b->InitDepthImage(8, 8, 1);
    EXPECT_EQ(b->GetMapStore(), CPlugBitmap::Depth);
    EXPECT_EQ(b->GetDynamicKind(), CPlugBitmap::Kind_Static); // leaving "Render" ends the target
    EXPECT_EQ(b->GetWantedColorDepth(), 1u);
    // The empty TGA image leaves Flag_DeleteSystemMem cleared, so FreeSystemMemory would keep its
    // texels.
    b->InitEmptyTgaImage(4, 4, 1, CPlugBitmap::Light);
    EXPECT_EQ(b->GetMapStore(), CPlugBitmap::Light);
    EXPECT_FALSE(b->HasFlag(CPlugBitmap::Flag_DeleteSystemMem));

    CMwNodRef<CPlugBitmap> shared = new CPlugBitmap;
    // ShareImage makes shared use b's image, which IsSameImage confirms.
    shared->ShareImage(*b);
    EXPECT_TRUE(shared->IsSameImage(*b));

    // The linked bitmap is a dependency: its death clears the pointer.
    CPlugBitmap* depth = new CPlugBitmap;
    depth->AddRef();
    b->SetLinkedBitmap(depth);
    EXPECT_EQ(depth->GetDependantCount(), 1u);
    depth->Release();
    EXPECT_EQ(b->GetLinkedBitmap(), nullptr);
}

TEST(PlugBitmap, RenderTargetMembersAndSwitching)
{
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    // The clear colour reads {1, 0, 0} even before any render record exists.
    EXPECT_EQ(GetTriple(*b, CPlugBitmap::Member_RenderClearRGB), (std::vector<f32>{1.0f, 0.0f, 0.0f}));
    Set<f32>(*b, CPlugBitmap::Member_RenderNearZ, 3.0f); // ignored on kind 0
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderNearZ), 0.0f);

    b->InitRenderTarget(16, 16);
    // InitRenderTarget fills in the defaults: near 0.5, far 1000, a frustum view drawn each frame,
    // light only, clear alpha 0, and a maximum Y slope of tan 30 degrees, about 0.577.
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderNearZ), 0.5f);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderFarZ), 1000.0f);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderThrough), CPlugBitmap::Through_Frustrum);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderMode), CPlugBitmap::RenderMode_EachFrame);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderLightOnly), 1u);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderClearAlpha), 0.0f);
    EXPECT_NEAR(b->GetRenderRecord()->m_Frustum.m_MaxSlopeY, std::tan(30.0 * M_PI / 180.0), 1e-6);

    // Values that would cross the other plane are refused. A near of 2000 lies beyond the far of
    // 1000, a far of 0.25 lies before the near of 0.5, and both keep their old values.
    Set<f32>(*b, CPlugBitmap::Member_RenderNearZ, 2000.0f);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderNearZ), 0.5f);
    Set<f32>(*b, CPlugBitmap::Member_RenderFarZ, 0.25f);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderFarZ), 1000.0f);

    // The switch action toggles the view: from frustum it moves to cube faces with six faces and
    // keeps both planes.
    Act(*b, CPlugBitmap::Member_RenderCubeSwitch2D);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderThrough), CPlugBitmap::Through_CubeFaces);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderCubeFaceCount), 6u);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderNearZ), 0.5f);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderFarZ), 1000.0f);
    // The face count is clamped upward: 0 is stored as 1.
    Set<u32>(*b, CPlugBitmap::Member_RenderCubeFaceCount, 0);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderCubeFaceCount), 1u);
    // Switching back restores the frustum with a Y slope of tan 22.5 degrees, about 0.414, not the
    // 30 degrees InitRenderTarget set.
    Act(*b, CPlugBitmap::Member_RenderCubeSwitch2D);
    EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderThrough), CPlugBitmap::Through_Frustrum);
    EXPECT_NEAR(b->GetRenderRecord()->m_Frustum.m_MaxSlopeY, std::tan(22.5 * M_PI / 180.0), 1e-6);
    EXPECT_EQ(Get<f32>(*b, CPlugBitmap::Member_RenderFarZ), 1000.0f);

    const f32 colour[3] = {1.0f, 0.5f, 0.0f};
    // The clear colour member takes three floats, so the path is built here and the array is
    // passed directly instead of through Set.
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugBitmap::Member_RenderClearRGB});
    b->ParamSet(&path, colour);
    Set<f32>(*b, CPlugBitmap::Member_RenderClearAlpha, 1.0f);
    // RGB 1, 0.5, 0 with alpha 1 packs as alpha, red, green, blue from the top byte down, 0.5
    // becoming 0x7F.
    EXPECT_EQ(b->GetRenderRecord()->m_ClearColor, 0xFFFF7F00u);

    // DynaSpecular does not take over another kind; "Never" frees the record.
    Set<u32>(*b, CPlugBitmap::Member_DynaSpecular, 1);
    EXPECT_EQ(b->GetDynamicKind(), CPlugBitmap::Kind_RenderTarget);
    Set<u32>(*b, CPlugBitmap::Member_RenderMode, CPlugBitmap::RenderMode_Never);
    EXPECT_EQ(b->GetDynamicKind(), CPlugBitmap::Kind_Static);
    EXPECT_EQ(b->GetRenderRecord(), nullptr);
}

TEST(PlugBitmap, StoredFlagForms)
{
    // F with the U fixed border, dynamic kind 6 and G bits that older chunks reset.
    constexpr u32 F = 0x00100000u | CPlugBitmap::Flag_FixBorderUPos | (6u << 8);
    struct SCase
    {
        u32 m_Sub;
        bool m_ByteWord;
        bool m_OldBit;
        bool m_BothSigns;
    };
    // Sub-chunks 0 to 3 hold the flags as one word and 8 to 10 as four bytes. Flag_OldChunk is set
    // only for 0 and 8 to 10, and only 8 to 10 turn the U fixed border into both signs.
    const SCase cases[] = {{0, false, true, false},  {1, false, false, false}, {2, false, false, false},
                           {3, false, false, false}, {8, true, true, true},    {9, true, true, true},
                           {10, true, true, true}};
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
        b->SetImage(MakeImage(4).Get());
        // Force16b is set before the read. Afterwards, in every form, the field at shift 0 reads 0
        // and the two mip discard fields read 1 and 2.
        Set<u32>(*b, CPlugBitmap::Member_QualityLow1Force16b, 1);
        SBytes bytes;
        if (c.m_ByteWord)
            bytes.U8(F & 0xFF).U8((F >> 8) & 0xFF).U8((F >> 16) & 0xFF).U8(F >> 24);
        else
            bytes.U32(F);
        // These forms have no zero word: the two floats follow the flags directly, lower alpha
        // 0.25 and then bump scale 2.0.
        bytes.F32(0.25f).F32(2.0f);
        ReadChunk(*b, CPlugBitmap::ClassId + c.m_Sub, bytes.m_Bytes);
        SCOPED_TRACE(c.m_Sub);
        EXPECT_EQ(b->GetQuality(CPlugBitmap::Q_Low1MipShift, 3), 1u);
        EXPECT_EQ(b->GetQuality(CPlugBitmap::Q_Low2MipShift, 3), 2u);
        EXPECT_EQ(b->GetQuality(0, 1), 0u);
        EXPECT_EQ(b->HasFlag(CPlugBitmap::Flag_OldChunk), c.m_OldBit);
        EXPECT_EQ(b->HasFlag(CPlugBitmap::Flag_FixBorderUNeg), c.m_BothSigns);
        EXPECT_TRUE(b->HasFlag(CPlugBitmap::Flag_FixBorderUPos));
        // Kind 6, taken from bits 8 and up of F, is read as Kind_SphereEnv.
        EXPECT_EQ(b->GetDynamicKind(), CPlugBitmap::Kind_SphereEnv);
        EXPECT_EQ(b->GetBumpScaleFactor(), 2.0f);
        EXPECT_EQ(b->GetMipMapLowerAlpha(), 0.25f);
    }
}

TEST(PlugBitmap, StoredKindsAreChecked)
{
    // Kinds above 7, and video without a video image, read as static.
    for (u32 kind : {3u, 9u, 200u})
    {
        CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
        ReadChunk(*b, CPlugBitmap::ClassId + 4, SBytes().U32(kind << 8).U32(0).F32(0).F32(1).m_Bytes);
        EXPECT_EQ(b->GetDynamicKind(), 0u) << kind;
    }
    // A render target through an unknown view fails the read.
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    const SBytes bad =
        SBytes().U32(4u << 8 | CPlugBitmap::Render).U32(0).F32(0).F32(1).U32(0).U32(1).U32(1).U32(0).U8(3);
    EXPECT_THROW(ReadChunk(*b, CPlugBitmap::ClassId + 4, bad.m_Bytes), CClassicBufferException);
    // A specular count beyond the bytes left fails before sizing anything.
    CMwNodRef<CPlugBitmap> s = new CPlugBitmap;
    s->SetImage(MakeImage(4).Get());
    // The count 0x10000000 asks for 268435456 entries, while no bytes follow it.
    EXPECT_THROW(ReadChunk(*s, CPlugBitmap::ClassId + 4,
                           SBytes().U32(7u << 8).U32(0).F32(0).F32(1).U32(0x10000000).m_Bytes),
                 CClassicBufferException);
}

TEST(PlugBitmap, SideDataRoundTrips)
{
    // Kind 4 through cube faces and kind 7 with two entries, written and read back.
    CMwNodRef<CPlugBitmap> t = new CPlugBitmap;
    t->InitRenderTarget(8, 8);
    // The new target is switched to cube faces, then given three faces, a z buffer and clear alpha
    // 1, so each field has a non-default value to carry through the chunk.
    Act(*t, CPlugBitmap::Member_RenderCubeSwitch2D);
    Set<u32>(*t, CPlugBitmap::Member_RenderCubeFaceCount, 3);
    Set<u32>(*t, CPlugBitmap::Member_RenderUseZBuffer, 1);
    Set<f32>(*t, CPlugBitmap::Member_RenderClearAlpha, 1.0f);
    CMwNodRef<CPlugBitmap> t2 = new CPlugBitmap;
    // t2 takes t's image, so the read meets the same image the chunk was written with.
    t2->SetImage(t->GetImage());
    ReadChunk(*t2, CPlugBitmap::ClassId + 4, WriteChunk(*t, CPlugBitmap::ClassId + 4));
    ASSERT_EQ(t2->GetDynamicKind(), CPlugBitmap::Kind_RenderTarget);
    EXPECT_EQ(Get<u32>(*t2, CPlugBitmap::Member_RenderCubeFaceCount), 3u);
    EXPECT_EQ(Get<u32>(*t2, CPlugBitmap::Member_RenderUseZBuffer), 1u);
    EXPECT_EQ(t2->GetRenderRecord()->m_ClearColor, 0xFF000000u);

    CMwNodRef<CPlugBitmap> s = new CPlugBitmap;
    s->SetImage(MakeImage(4).Get());
    Set<u32>(*s, CPlugBitmap::Member_DynaSpecular, 1);
    Set<f32>(*s, CPlugBitmap::Member_SpecularExp, 10.0f);
    // The chunk holds s's flags without Flag_Changed, the zero word, lower alpha 0, bump scale 1,
    // a count of 2, and two entries of four floats: 1, 0.5, 0, 10 and 0, 0, 1, 40, the last float
    // of each being the exponent.
    const std::vector<u8> bytes = SBytes()
                                      .U32(s->GetFlags() & ~CPlugBitmap::Flag_Changed)
                                      .U32(0)
                                      .F32(0)
                                      .F32(1)
                                      .U32(2)
                                      .F32(1)
                                      .F32(0.5f)
                                      .F32(0)
                                      .F32(10)
                                      .F32(0)
                                      .F32(0)
                                      .F32(1)
                                      .F32(40)
                                      .m_Bytes;
    CMwNodRef<CPlugBitmap> s2 = new CPlugBitmap;
    s2->SetImage(MakeImage(4).Get());
    ReadChunk(*s2, CPlugBitmap::ClassId + 4, bytes);
    // Both entries come back; the second has exponent 40, a mapping starting at 0, and no
    // rectangle.
    ASSERT_EQ(s2->GetSpecularRecord()->m_Entries.GetCount(), 2u);
    const SPlugSpecularEntry& added = s2->GetSpecularRecord()->m_Entries[1];
    EXPECT_EQ(added.m_Exponent, 40.0f);
    EXPECT_EQ(added.m_Rect.m_X1, 0u); // no rectangle is stored
    EXPECT_EQ(added.m_Mapping[0], 0.0f);
    EXPECT_EQ(Get<f32>(*s2, CPlugBitmap::Member_SpecularExp), 0.0f); // two entries: no single colour
    // Only bytes from offset 16 onward are compared, leaving the flags word, zero word and two
    // floats out of the comparison.
    std::vector<u8> back = WriteChunk(*s2, CPlugBitmap::ClassId + 4);
    EXPECT_EQ(std::vector<u8>(back.begin() + 16, back.end()),
              std::vector<u8>(bytes.begin() + 16, bytes.end()));
}

TEST(PlugBitmap, OldestChunkFields)
{
    CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
    b->SetImage(MakeImage(4).Get());
    // "Color", not cube, map kind 2 (specular), depth 1, mips, then the seven
    // bools with both fixed borders of U and the lower alpha.
    const SBytes bytes = SBytes()
                             .U32(0)
                             .U32(0)
                             .U32(2)
                             .U32(1)
                             .U32(1)
                             .U32(0)
                             .U32(1)
                             .U32(1)
                             .U32(0)
                             .U32(1)
                             .U32(0)
                             .U32(1)
                             .F32(0.5f)
                             .F32(3.0f);
    // Sub-chunk 7 reads twelve words and then two floats, the second of which, 3.0, becomes the
    // bump scale; this form also sets Flag_OldChunk.
    ReadChunk(*b, CPlugBitmap::ClassId + 7, bytes.m_Bytes);
    EXPECT_EQ(b->GetDynamicKind(), CPlugBitmap::Kind_Specular);
    EXPECT_EQ(b->GetWantedColorDepth(), 1u);
    EXPECT_TRUE(b->WantMipMapping());
    EXPECT_TRUE(b->HasFlag(CPlugBitmap::Flag_FixBorderUPos) && b->HasFlag(CPlugBitmap::Flag_FixBorderUNeg));
    EXPECT_FALSE(b->HasFlag(CPlugBitmap::Flag_FixBorderVPos));
    EXPECT_TRUE(b->HasFlag(CPlugBitmap::Flag_LowerAlphaEnable));
    EXPECT_TRUE(b->HasFlag(CPlugBitmap::Flag_OldChunk));
    EXPECT_EQ(b->GetBumpScaleFactor(), 3.0f);
}

namespace
{
// A shader function that notes the times it is applied at.
class CNotingFunc : public CFuncShader
{
public:
    // Records each time the function is applied and the shader it is applied to, so the test can
    // check both.
    void UpdateAtTime(u32 timeMs, CMwNod* shader) override
    {
        m_Times.push_back(timeMs);
        m_Shader = shader;
    }
    std::vector<u32> m_Times;
    CMwNod* m_Shader = nullptr;
};

// Supplies the Frame and GameTime calls used by the shader test.
class PlugBitmapShaderFrames : public CSchedulerFixture
{
};
} // namespace

TEST_F(PlugBitmapShaderFrames, ShaderKindRunsItsFunctionEachFrame)
{
    // The table holds a CPlugEngine because the shader kind registers a frame callback with that
    // engine, counted through GetFrameCallbacks.
    CMwEngineTable table;
    CPlugEngine* engine = new CPlugEngine;
    table.AddEngine(CPlugEngine::EngineId, engine);
    {
        CMwNodRef<CPlugBitmap> b = new CPlugBitmap;
        // The shader render mode switches the kind, registers one callback and places a
        // CPlugShaderMaterial in the shader record.
        Set<u32>(*b, CPlugBitmap::Member_RenderMode, CPlugBitmap::RenderMode_Shader);
        ASSERT_EQ(b->GetDynamicKind(), CPlugBitmap::Kind_Shader);
        EXPECT_EQ(engine->GetFrameCallbacks().GetCount(), 1u);
        EXPECT_EQ(Get<u32>(*b, CPlugBitmap::Member_RenderMode), CPlugBitmap::RenderMode_Shader);
        CPlugShader* shader = b->GetShaderRecord()->m_Shader.Get();
        ASSERT_TRUE(shader && shader->IsKindOf(CPlugShaderMaterial::ClassId));
        CMwNodRef<CNotingFunc> func = new CNotingFunc;
        shader->SetFuncShader(func.Get());
        // One frame applies the function once, at the current game time, to the record's shader.
        Frame(10);
        ASSERT_EQ(func->m_Times.size(), 1u);
        EXPECT_EQ(func->m_Times[0], GameTime());
        EXPECT_EQ(func->m_Shader, shader);
        EXPECT_FALSE(b->SetRenderShader(nullptr)); // only keeps the kind
        EXPECT_EQ(b->GetShaderRecord()->m_Shader.Get(), shader);
        // Leaving the shader mode drops the callback, so the next frame applies nothing.
        Set<u32>(*b, CPlugBitmap::Member_RenderMode, CPlugBitmap::RenderMode_Never);
        EXPECT_EQ(engine->GetFrameCallbacks().GetCount(), 0u);
        Frame(10);
        EXPECT_EQ(func->m_Times.size(), 1u);
        // The callback also goes with the bitmap.
        Set<u32>(*b, CPlugBitmap::Member_RenderMode, CPlugBitmap::RenderMode_Shader);
        EXPECT_EQ(engine->GetFrameCallbacks().GetCount(), 1u);
    }
    // Destroying the bitmap at the end of the block removed its callback, leaving none before the
    // table shuts down.
    EXPECT_EQ(engine->GetFrameCallbacks().GetCount(), 0u);
    table.Shutdown();
}

// Bitmaps of the static, render-target, shader and specular kinds saved as
// engine files in memory and loaded back with their images. With
// SALVORIN_WRITE_FUZZ_SEEDS set, the files become seeds of the knv_read fuzz
// target (its first byte chooses the ordinary load).
TEST(PlugBitmap, EngineFileRoundTrip)
{
    CSystemEngine engine;
    // Four bitmaps, one per kind: a plain Color image, a render target with a far plane of 300, a
    // plain image with a material shader, and a specular bitmap with exponent 12.
    const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    CMwNodRef<CPlugBitmap> plain = new CPlugBitmap;
    plain->InitPlainImage(grey, 4, 4, 4, CPlugBitmap::Color);
    CMwNodRef<CPlugBitmap> target = new CPlugBitmap;
    target->InitRenderTarget(8, 8);
    Set<f32>(*target, CPlugBitmap::Member_RenderFarZ, 300.0f);
    CMwNodRef<CPlugBitmap> shader = new CPlugBitmap;
    shader->InitPlainImage(grey, 2, 2, 3, CPlugBitmap::Color);
    shader->SetRenderShader(new CPlugShaderMaterial);
    CMwNodRef<CPlugBitmap> specular = new CPlugBitmap;
    specular->InitPlainImage(grey, 8, 8, 4, CPlugBitmap::Color);
    Set<u32>(*specular, CPlugBitmap::Member_DynaSpecular, 1);
    Set<f32>(*specular, CPlugBitmap::Member_SpecularExp, 12.0f);
    const std::pair<CPlugBitmap*, const char*> cases[] = {{plain.Get(), "bitmap_plain"},
                                                          {target.Get(), "bitmap_render_target"},
                                                          {shader.Get(), "bitmap_shader"},
                                                          {specular.Get(), "bitmap_specular"}};
    for (const auto& [bitmap, name] : cases)
    {
        SCOPED_TRACE(name);
        CClassicBufferMemory stream;
        // Each bitmap is saved and its bytes written as a seed, then the stream is rewound and
        // read back as a new node.
        ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemory(&stream, bitmap, 0));
        WriteKnvReadSeed(name, stream);
        stream.Rewind();
        CMwNod* out = nullptr;
        CSystemNodArchive archive(&engine);
        ASSERT_TRUE(archive.LoadFromMemory(&stream, out));
        // The memory stream's registration with the engine is removed after the load, before the
        // stream leaves scope.
        engine.RemoveMemoryFid(&stream);
        CMwNodRef<CMwNod> loaded = out;
        ASSERT_TRUE(out && out->IsKindOf(CPlugBitmap::ClassId));
        CPlugBitmap& back = *static_cast<CPlugBitmap*>(out);
        ASSERT_NE(back.GetImage(), nullptr);
        EXPECT_EQ(back.GetImage()->GetWidth(), bitmap->GetImage()->GetWidth());
        EXPECT_EQ(back.GetDynamicKind(), bitmap->GetDynamicKind());
        EXPECT_EQ(back.GetMapStore(), bitmap->GetMapStore());
        // The far plane and specular exponent are compared for every kind, so each must read back
        // the same after loading whatever the kind.
        EXPECT_EQ(Get<f32>(back, CPlugBitmap::Member_RenderFarZ),
                  Get<f32>(*bitmap, CPlugBitmap::Member_RenderFarZ));
        EXPECT_EQ(Get<f32>(back, CPlugBitmap::Member_SpecularExp),
                  Get<f32>(*bitmap, CPlugBitmap::Member_SpecularExp));
        EXPECT_EQ(back.GetShaderRecord() != nullptr, bitmap->GetShaderRecord() != nullptr);
    }
}
