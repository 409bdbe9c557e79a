/*
 * Tests of the CPlugFileGen image generator. Each generator call is checked against the width,
 * height, component count and texel bytes it must produce. Regenerate is checked for the cases
 * where it refuses. The archived body is written and read back, and malformed bodies must throw
 * while leaving the earlier image intact. Whole engine files are saved to memory and loaded again
 * through the class registry.
 */
#include "plug/image/PlugFileGen.h"
#include "PlugFuzzSeed.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberInfo.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace
{
using Bytes = std::vector<u8>;

// Copies GetImageByteSize bytes from the data pointer, or returns an empty vector when there is no
// data, so generators without texels compare equal to an empty table.
Bytes TexelsOf(const CPlugFileGen& gen)
{
    return gen.HasData() ? Bytes(gen.GetData(), gen.GetData() + gen.GetImageByteSize()) : Bytes();
}

// Writes the body, reads it into a new image.
void RoundTrip(CPlugFileGen& from, CPlugFileGen& to)
{
    CClassicBufferMemory stream;
    CClassicArchive out;
    out.OpenWrite(&stream);
    from.ArchiveWrite(out);
    // The writer is closed before a reading archive opens on the same memory stream, so the read
    // sees only the bytes ArchiveWrite produced.
    out.CloseWrite();
    CClassicArchive in;
    in.OpenRead(&stream);
    to.ArchiveRead(in);
    in.CloseRead();
}

// A body written field by field.
CClassicBufferMemory* Body(std::initializer_list<u32> words, const Bytes& tail = {})
{
    // Allocated on the heap and returned to the caller, who must free it (see the unique_ptr in
    // MalformedBodiesFailCleanly). Each word goes in as 4 raw host-order bytes, then the tail
    // bytes follow.
    auto* stream = new CClassicBufferMemory();
    for (u32 w : words)
        stream->Write(&w, 4);
    if (!tail.empty())
        stream->Write(tail.data(), static_cast<u32>(tail.size()));
    // Rewind so that a read starts at the first word rather than after the tail.
    stream->Rewind();
    return stream;
}
} // namespace

TEST(PlugFileGen, ByteTables)
{
    // Expected tables, traced from the cases below. Shade 3x2 ramps the first byte 0, 127, 255
    // across x and sets the third byte to 0 on row 0 and 255 on row 1. Identity 3x2x2 ramps
    // component 0 across x and component 1 down y. A 1x1 light map gives 28.
    const struct
    {
        const char* m_Name;
        std::function<void(CPlugFileGen&)> m_Make;
        u32 m_W, m_H, m_NbComp;
        Bytes m_Texels;
    } cases[] = {
        {"Checker 0",
         [](CPlugFileGen& g) { g.GenChecker(0); },
         2,
         2,
         3,
         {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
        {"Plain 4",
         [](CPlugFileGen& g) {
             // The colour is given as R, G, B, A but stored as B, G, R, A, so red with alpha 1
             // gives 0, 0, 0xFF, 0xFF per texel.
             g.GenPlain({1, 0, 0, 1}, 2, 2, 4);
         },
         2,
         2,
         4,
         {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}},
        {"Plain 3",
         [](CPlugFileGen& g) {
             // With 3 components the alpha is dropped: red becomes 0, 0, 0xFF.
             g.GenPlain({1, 0, 0, 1}, 1, 1, 3);
         },
         1,
         1,
         3,
         {0, 0, 0xFF}},
        {"Shade 3x2",
         [](CPlugFileGen& g) { g.GenShade(3, 2); },
         3,
         2,
         3,
         {0, 0, 0, 127, 0, 0, 255, 0, 0, 0, 0, 255, 127, 0, 255, 255, 0, 255}},
        {"Shade 1x1", [](CPlugFileGen& g) { g.GenShade(1, 1); }, 1, 1, 3, {0, 0, 0}},
        {"Identity 3x2x2",
         [](CPlugFileGen& g) { g.GenIdentity(3, 2, 2); },
         3,
         2,
         2,
         {0, 0, 127, 0, 255, 0, 0, 255, 127, 255, 255, 255}},
        {"Identity 1x3",
         [](CPlugFileGen& g) { g.GenIdentity(1, 3, 2); },
         1,
         3,
         2,
         {0, 0, 127, 127, 255, 255}},
        {"Identity 1x1", [](CPlugFileGen& g) { g.GenIdentity(1, 1, 1); }, 1, 1, 1, {0}},
        {"LightMap 1x1", [](CPlugFileGen& g) { g.GenLightMap(1, 1); }, 1, 1, 1, {28}},
    };
    // Each case uses a fresh generator, and the case name is streamed into every check so that a
    // failure shows which case it was.
    for (const auto& c : cases)
    {
        CPlugFileGen gen;
        c.m_Make(gen);
        EXPECT_EQ(gen.GetWidth(), c.m_W) << c.m_Name;
        EXPECT_EQ(gen.GetHeight(), c.m_H) << c.m_Name;
        EXPECT_EQ(gen.GetNbComp(), c.m_NbComp) << c.m_Name;
        EXPECT_EQ(TexelsOf(gen), c.m_Texels) << c.m_Name;
    }
}

TEST(PlugFileGen, CheckerVariantsAndPatterns)
{
    CPlugFileGen gen;
    gen.GenChecker(1);
    EXPECT_EQ(Bytes(gen.GetPixelAddress(0, 1), gen.GetPixelAddress(0, 1) + 6),
              (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    gen.GenChecker(2);
    EXPECT_EQ(Bytes(gen.GetPixelAddress(0, 1), gen.GetPixelAddress(0, 1) + 8),
              (Bytes{0xFF, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x40}));
    gen.GenChecker(3);
    // Checker 3 switches colour every 8 texels: (7,7) and (8,8) fall in like cells, and (8,7) does
    // not.
    EXPECT_EQ(*gen.GetPixelAddress(7, 7), 0xFF);
    EXPECT_EQ(*gen.GetPixelAddress(8, 7), 0x00);
    EXPECT_EQ(*gen.GetPixelAddress(8, 8), 0xFF);
    gen.GenChecker(4);
    EXPECT_EQ(gen.GetPixelAddress(1, 3)[3], 0x00);
    gen.GenChecker(5);
    // Variant 5 produces no texels at all.
    EXPECT_FALSE(gen.HasData());

    // The light map peaks at 255 in the centre and falls to 28 at the corners, the same value as
    // the 1x1 map.
    gen.GenLightMap(5, 5);
    EXPECT_EQ(*gen.GetPixelAddress(2, 2), 255);
    EXPECT_EQ(*gen.GetPixelAddress(0, 0), 28);
    EXPECT_EQ(*gen.GetPixelAddress(4, 4), 28);
    // The point sprite is 32 wide with 4 components: alpha is 0 at the corner and above 250 near
    // the centre.
    gen.GenPoint();
    EXPECT_EQ(gen.GetWidth(), 32u);
    EXPECT_EQ(gen.GetNbComp(), 4u);
    EXPECT_EQ(Bytes(gen.GetPixelAddress(0, 0), gen.GetPixelAddress(0, 0) + 4), (Bytes{0xFF, 0xFF, 0xFF, 0}));
    EXPECT_GT(gen.GetPixelAddress(15, 15)[3], 250);
}

TEST(PlugFileGen, CubeNormals)
{
    CPlugFileGen gen;
    // A requested side of 6 becomes 4, and the first integer parameter records the 4.
    gen.GenCubeNormals(6, 3);
    EXPECT_EQ(gen.GetWidth(), 4u);
    EXPECT_TRUE(gen.IsCubeMap());
    EXPECT_EQ(gen.GetIntParams()[0], 4u);
    ASSERT_TRUE(gen.HasData());
    // +X, texel (0, 0): (1, 0.875, 0.875) normalised, B z, G y, R x.
    const f32 len = std::sqrt(1.0f + 2 * 0.875f * 0.875f);
    const u8* t = gen.GetData();
    // Each byte is (v / len + 1) * 127, truncated. len = sqrt(2.53125) ≈ 1.591, so 0.875 / len ≈
    // 0.55 gives 196, and 1 / len ≈ 0.629 gives 206.
    EXPECT_EQ(t[0], static_cast<u8>((0.875f / len + 1) * 127));
    EXPECT_EQ(t[1], static_cast<u8>((0.875f / len + 1) * 127));
    EXPECT_EQ(t[2], static_cast<u8>((1 / len + 1) * 127));
    // Face -Z (5), texel (0, 0): (0.875, 0.875, -1): B low.
    const u8* z = gen.GetMipLevelOffset(5, 0, nullptr, nullptr, nullptr);
    // Face 5 starts where GetMipLevelOffset puts level 0 of that face. There z is -1, so (1 -
    // 0.629) * 127 ≈ 47.
    EXPECT_EQ(z[0], static_cast<u8>((-1 / len + 1) * 127));
    gen.GenCubeNormals(1, 1);
    ASSERT_TRUE(gen.HasData());
    // +Z face, side 1: a = b = -0.5 (the divisor of a side of 1 is 1).
    EXPECT_EQ(gen.GetData()[4], static_cast<u8>(1 / std::sqrt(1.5f) * 255));
}

TEST(PlugFileGen, TargetsWithoutTexels)
{
    CPlugFileGen gen;
    // Render, cube render and depth targets set the component count and the cube flag but allocate
    // no texels. GenDepth clears the cube flag that GenRenderCube set.
    gen.GenRender(256, 256, 1);
    EXPECT_EQ(gen.GetNbComp(), 4u);
    EXPECT_FALSE(gen.HasData());
    gen.GenRenderCube(64, 0);
    EXPECT_EQ(gen.GetNbComp(), 3u);
    EXPECT_TRUE(gen.IsCubeMap());
    gen.GenDepth(8, 8);
    EXPECT_EQ(gen.GetNbComp(), 1u);
    EXPECT_FALSE(gen.IsCubeMap());
    EXPECT_FALSE(gen.HasData());
}

TEST(PlugFileGen, RegenerateRefusals)
{
    CPlugFileGen fresh;
    // Regenerate returns false both when nothing has been generated and for a light map, and the
    // light map keeps its texels.
    EXPECT_FALSE(fresh.Regenerate());
    EXPECT_FALSE(fresh.HasData());
    CPlugFileGen gen;
    gen.GenLightMap(4, 4);
    EXPECT_FALSE(gen.Regenerate());
    EXPECT_TRUE(gen.HasData());
    gen.GenPlain({0, 1, 0, 0}, 2, 1, 3);
    std::memset(gen.GetData(), 0, 6);
    // A plain image is rebuilt from its stored colour. Green lands in byte 1 of the B, G, R order.
    EXPECT_TRUE(gen.Regenerate());
    EXPECT_EQ(gen.GetData()[1], 0xFF);
}

TEST(PlugFileGen, BodyRoundTrips)
{
    CPlugFileGen pixels;
    // The pixel buffer is allocated with new[] and is not freed by the test.
    pixels.GenPixels(3, 2, 2, new u8[12]{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CPlugFileGen back;
    RoundTrip(pixels, back);
    EXPECT_EQ(back.GetGenKind(), CPlugFileGen::Kind_Pixels);
    EXPECT_EQ(TexelsOf(back), TexelsOf(pixels));

    CPlugFileGen plain;
    plain.GenPlain({0.5f, 0.25f, 1, 0}, 2, 2, 3);
    CPlugFileGen plainBack;
    RoundTrip(plain, plainBack);
    // The plain body carries exactly one colour parameter, and reading it back rebuilds the same
    // texels.
    EXPECT_EQ(plainBack.GetColorParams().GetCount(), 1u);
    EXPECT_EQ(TexelsOf(plainBack), TexelsOf(plain));

    // "Point" reads back without texels.
    CPlugFileGen point;
    point.GenPoint();
    CPlugFileGen pointBack;
    RoundTrip(point, pointBack);
    EXPECT_EQ(pointBack.GetGenKind(), CPlugFileGen::Kind_Point);
    EXPECT_FALSE(pointBack.HasData());
}

TEST(PlugFileGen, MalformedBodiesFailCleanly)
{
    // Each stream is a hand-built body with the flaw its name gives. For example, a 4x4x4 image
    // needs 64 texel bytes but only 63 follow, and 16384 * 16384 * 4 bytes is 1 GiB.
    const struct
    {
        const char* m_Name;
        CClassicBufferMemory* m_Stream;
    } cases[] = {
        {"wrong count", Body({CPlugFileGen::Kind_Shade, 3, 4, 4, 4, 0})},
        {"plain without colour", Body({CPlugFileGen::Kind_Plain, 3, 4, 4, 3, 0})},
        {"zero side", Body({CPlugFileGen::Kind_Shade, 2, 0, 4, 0})},
        {"side above the cap", Body({CPlugFileGen::Kind_Identity, 3, 16385, 1, 1, 0})},
        {"five components", Body({CPlugFileGen::Kind_Pixels, 3, 2, 2, 5, 0})},
        {"too many bytes", Body({CPlugFileGen::Kind_Pixels, 3, 16384, 16384, 4, 0})},
        {"texels beyond the data", Body({CPlugFileGen::Kind_Pixels, 3, 4, 4, 4, 0}, Bytes(63, 0))},
        {"huge parameter count", Body({42, 0x40000000})},
    };
    for (const auto& c : cases)
    {
        // Takes ownership of the stream that Body allocated.
        std::unique_ptr<CClassicBufferMemory> stream(c.m_Stream);
        CPlugFileGen gen;
        // A checker image is made first, so the checks after the throw can confirm that a failed
        // read keeps the earlier kind and its texels.
        gen.GenChecker(0);
        CClassicArchive in;
        in.OpenRead(stream.get());
        EXPECT_THROW(gen.ArchiveRead(in), CClassicBufferException) << c.m_Name;
        in.CloseRead();
        EXPECT_EQ(gen.GetGenKind(), CPlugFileGen::Kind_Checker) << c.m_Name;
        EXPECT_TRUE(gen.HasData()) << c.m_Name;
    }
    // A kind above 11 reads as written: no texels.
    std::unique_ptr<CClassicBufferMemory> other(Body({12, 1, 7, 0}));
    // Kind 12 is not one of the tested kinds; it reads without throwing and yields no texels.
    CPlugFileGen gen;
    CClassicArchive in;
    in.OpenRead(other.get());
    gen.ArchiveRead(in);
    in.CloseRead();
    EXPECT_FALSE(gen.HasData());
}

TEST(PlugFileGen, GenKindMemberIsReadOnly)
{
    // The member whose id equals the class id is the generation kind: an enum labelled GenMode
    // without the write flag.
    const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(CPlugFileGen::ClassId);
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member->m_Label, "GenMode");
    EXPECT_EQ(member->m_Flags & MwAccess_Write, 0u);
    EXPECT_EQ(member->m_TypeCode, static_cast<u32>(EMwType_Enum));
}

// A generated image saved as an engine file in memory and loaded back: the
// archive makes the class by its id and reads the body. With
// SALVORIN_WRITE_FUZZ_SEEDS set, the files become seeds of the knv_read
// fuzz target (its first byte chooses the ordinary load).
TEST(PlugFileGen, EngineFileRoundTrip)
{
    CSystemEngine engine;
    CMwNodRef<CPlugFileGen> pixels = new CPlugFileGen;
    pixels->GenPixels(2, 2, 3, new u8[12]{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CMwNodRef<CPlugFileGen> plain = new CPlugFileGen;
    plain->GenPlain({1, 0.5f, 0, 1}, 3, 1, 4);
    for (CPlugFileGen* gen : {pixels.Get(), plain.Get()})
    {
        CClassicBufferMemory stream;
        ASSERT_TRUE(CSystemNodArchive(&engine).SaveToMemory(&stream, gen, 0));
        // Writes a fuzz seed from the saved bytes, only when the environment variable named above
        // is set.
        WriteKnvReadSeed(gen == pixels.Get() ? "generated_pixels" : "generated_plain", stream);
        // Rewound so that loading reads the saved file from its start.
        stream.Rewind();
        CMwNod* out = nullptr;
        CSystemNodArchive archive(&engine);
        ASSERT_TRUE(archive.LoadFromMemory(&stream, out));
        engine.RemoveMemoryFid(&stream);
        // The reference holds the loaded node, so it is released at the end of each iteration.
        CMwNodRef<CMwNod> loaded = out;
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->GetClassId(), CPlugFileGen::ClassId);
        // The cast is done only after the class id check above.
        EXPECT_EQ(TexelsOf(*static_cast<CPlugFileGen*>(out)), TexelsOf(*gen));
    }
}
