// The image file classes on the committed fixtures of tests/data/images
// (made by make_fixtures.sh there): a 16 x 12 picture, white with a red
// top-left quarter and a blue bottom-right one (16 x 16 in the DDS files).
// Every reader leaves row 0 the bottom row of the picture.
#include "SalvorinPaths.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/base/PlugEngine.h"
#include "plug/image/BmpReader.h"
#include "plug/image/PlugFileBmp.h"
#include "plug/image/PlugFileDds.h"
#include "plug/image/PlugFileGen.h"
#include "plug/image/PlugFileJpg.h"
#include "plug/image/PlugFileTga.h"
#include "system/SystemFidFile.h"
#include "system/SystemTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<u8>;

// Joins the test data root with the images folder; the path uses forward slashes and goes to the
// importers through PathOf.
std::string Fixture(const char* name)
{
    return std::string(SALVORIN_TEST_DATA) + "/images/" + name;
}

// Reads a whole fixture into bytes; a missing file leaves the stream failed, so the iterator
// starts at end and the result is empty.
Bytes ReadFixture(const char* name)
{
    std::ifstream in(Fixture(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Wraps a std::string path in the CFastString that ImportFromFile and ExportToFile take.
CFastString PathOf(const std::string& path)
{
    return CFastString(path.c_str());
}

// A colour in texel byte order, blue first, held as int so EXPECT_NEAR can compare bytes against
// it.
struct SBgr
{
    int b, g, r;
};
constexpr SBgr BgrRed = {0, 0, 255};
constexpr SBgr BgrBlue = {255, 0, 0};
constexpr SBgr BgrWhite = {255, 255, 255};

// The picture's four corners, the way up every reader gives it (row 0 the bottom).
void ExpectPicture(const u8* texels, u32 w, u32 h, u32 nb, int tolerance, const char* what)
{
    // Red sits at the top-left and blue at the bottom-right of the picture; since row 0 is the
    // bottom, those are (0, h - 1) and (w - 1, 0).
    const struct
    {
        u32 x, y;
        SBgr colour;
    } corners[] = {{0, h - 1, BgrRed}, {w - 1, 0, BgrBlue}, {0, 0, BgrWhite}, {w - 1, h - 1, BgrWhite}};
    for (const auto& c : corners)
    {
        // Texel offset is (y * w + x) * nb, widened to u64 before multiplying; for 16 x 12 with 3
        // components, (0, 11) is at (11 * 16) * 3 = 528.
        const u8* t = texels + (static_cast<u64>(c.y) * w + c.x) * nb;
        EXPECT_NEAR(t[0], c.colour.b, tolerance) << what << " at " << c.x << "," << c.y;
        EXPECT_NEAR(t[1], c.colour.g, tolerance) << what << " at " << c.x << "," << c.y;
        EXPECT_NEAR(t[2], c.colour.r, tolerance) << what << " at " << c.x << "," << c.y;
    }
}
} // namespace

// Checks both ways of making an image file: from a file name's extension and from a class id
// through the engine.
TEST(PlugImageFiles, ClassesAreMadeByExtensionAndByTheEngine)
{
    const struct
    {
        const char* m_Name;
        u32 m_ClassId;
    } rows[] = {{"Skin.dds", CPlugFileDds::ClassId},
                {"Skin.TGA", CPlugFileTga::ClassId},
                {"Photo.jpg", CPlugFileJpg::ClassId}};
    for (const auto& row : rows)
    {
        CMwNodRef<CSystemFidFile> fid = new CSystemFidFile;
        fid->SetName(row.m_Name);
        CMwNodRef<CPlugFile> file = CPlugFile::CreateFromExtension(fid.Get());
        ASSERT_NE(file.Get(), nullptr) << row.m_Name;
        EXPECT_EQ(file->GetClassId(), row.m_ClassId);
        EXPECT_TRUE(file->IsKindOf(CPlugFileImg::ClassId));
    }
    CPlugEngine engine;
    // BMP and Gen are not in the extension rows above, so they are reached only through the engine
    // here.
    for (u32 id : {CPlugFileBmp::ClassId, CPlugFileJpg::ClassId, CPlugFileTga::ClassId, CPlugFileDds::ClassId,
                   CPlugFileGen::ClassId})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr);
        ASSERT_NE(nod.Get(), nullptr) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
    }
}

// A palette-mapped 8-bit TGA comes out as 3 components, while a grey 8-bit one stays at 1.
TEST(PlugImageFiles, TgaForms)
{
    const struct
    {
        const char* m_File;
        u32 m_NbComp;
    } cases[] = {{"picture24.tga", 3}, {"picture24rle.tga", 3}, {"mapped8.tga", 3}, {"grey8.tga", 1}};
    for (const auto& c : cases)
    {
        CPlugFileTga tga;
        ASSERT_EQ(tga.ImportFromFile(PathOf(Fixture(c.m_File))), 1u) << c.m_File;
        ASSERT_TRUE(tga.HasData()) << c.m_File;
        EXPECT_EQ(tga.GetWidth(), 16u);
        EXPECT_EQ(tga.GetHeight(), 12u);
        EXPECT_EQ(tga.GetNbComp(), c.m_NbComp) << c.m_File;
        if (c.m_NbComp == 3)
            ExpectPicture(tga.GetData(), 16, 12, 3, 0, c.m_File);
        else
        {
            // With one component the test can only compare brightness: red and blue both fall
            // below mid-grey, and white is 255.
            EXPECT_LT(*tga.GetPixelAddress(0, 11), 128); // red, darker than white
            EXPECT_EQ(*tga.GetPixelAddress(0, 0), 255);  // white
            EXPECT_LT(*tga.GetPixelAddress(15, 0), 128); // blue
        }
    }
}

// Offset 16 of a TGA header is the pixel depth, and 7 is not a depth the reader takes; the
// 100-byte copy is cut short of the texels.
TEST(PlugImageFiles, TgaRejectedOrShortFilesKeepTheImage)
{
    const Bytes good = ReadFixture("picture24.tga");
    Bytes badDepth = good;
    badDepth[16] = 7;
    const Bytes shortFile(good.begin(), good.begin() + 100);
    CSystemTempFolder tmp;
    for (const Bytes& bytes : {badDepth, shortFile})
    {
        tmp.Write("Bad.tga", std::string(bytes.begin(), bytes.end()));
        CPlugFileTga tga;
        // The 2 x 2, 4-component image is set up before the import so that any overwrite shows in
        // the data pointer or component count.
        tga.SetData(2, 2, 4, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
        const u8* data = tga.GetData();
        // A refused or short TGA still reports 1 and leaves the previous image untouched; only a
        // file that cannot be opened gives 0, as below.
        EXPECT_EQ(tga.ImportFromFile(PathOf(tmp.Win() + "Bad.tga")), 1u);
        EXPECT_EQ(tga.GetData(), data);
        EXPECT_EQ(tga.GetNbComp(), 4u);
    }
    CPlugFileTga missing;
    EXPECT_EQ(missing.ImportFromFile(PathOf(tmp.Win() + "None.tga")), 0u);
}

// Export writes only uncompressed 3-component images; a 4-component or DXT1 image returns 0 and
// creates no file.
TEST(PlugImageFiles, TgaExport)
{
    CSystemTempFolder tmp;
    const std::string path = tmp.Win() + "Shot.tga";
    // A 4-component or block-compressed image: no file.
    for (auto [nb, mode] : {std::pair{4u, CPlugFileImg::BGRA}, std::pair{4u, CPlugFileImg::DXT1}})
    {
        CPlugFileTga tga;
        tga.SetData(4, 4, nb, mode, nullptr, 0, false, false, false, nullptr, false);
        EXPECT_EQ(tga.ExportToFile(PathOf(path)), 0u);
        EXPECT_FALSE(std::filesystem::exists(tmp.Native() + "/Shot.tga"));
    }
    CPlugFileTga tga;
    ASSERT_EQ(tga.ImportFromFile(PathOf(Fixture("picture24.tga"))), 1u);
    const Bytes texels(tga.GetData(), tga.GetData() + 16 * 12 * 3);
    ASSERT_EQ(tga.ExportToFile(PathOf(path)), 1u);
    // The export must leave the texels as they were imported.
    EXPECT_EQ(Bytes(tga.GetData(), tga.GetData() + texels.size()), texels); // only lent
    const std::string written = tmp.Read("Shot.tga");
    // An 18-byte header and then the raw texels, with nothing after them: 18 + 16 * 12 * 3 = 594
    // bytes.
    ASSERT_EQ(written.size(), 18 + texels.size());
    EXPECT_EQ(written[2], 2); // uncompressed true colour
    EXPECT_EQ(written[16], 24);
    // The texels are written in the order they are held, byte for byte.
    EXPECT_EQ(Bytes(written.begin() + 18, written.end()), texels);
}

// JPEG is lossy, so corners get a tolerance of 24; the store mode is BGRA even for the grey file.
TEST(PlugImageFiles, JpegForms)
{
    const struct
    {
        const char* m_File;
        u32 m_NbComp;
    } cases[] = {{"picture.jpg", 3}, {"progressive.jpg", 3}, {"grey.jpg", 1}};
    for (const auto& c : cases)
    {
        CPlugFileJpg jpg;
        ASSERT_EQ(jpg.ImportFromFile(PathOf(Fixture(c.m_File))), 1u) << c.m_File;
        EXPECT_EQ(jpg.GetWidth(), 16u);
        EXPECT_EQ(jpg.GetHeight(), 12u);
        EXPECT_EQ(jpg.GetNbComp(), c.m_NbComp);
        EXPECT_EQ(jpg.GetStoreMode(), CPlugFileImg::BGRA);
        if (c.m_NbComp == 3)
            ExpectPicture(jpg.GetData(), 16, 12, 3, 24, c.m_File);
        else
        {
            EXPECT_LT(*jpg.GetPixelAddress(0, 11), 128);
            EXPECT_GT(*jpg.GetPixelAddress(0, 0), 230);
        }
    }
}

// Unlike TGA, every refused JPEG returns 0, yet still leaves the prefilled image as it was.
TEST(PlugImageFiles, JpegRefusalsKeepTheImage)
{
    const Bytes good = ReadFixture("picture.jpg");
    const Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    const Bytes notJpeg = {'B', 'M', 1, 2, 3};
    // The frame header's height (big-endian, 5 bytes after the marker) above the cap.
    Bytes oversized = good;
    // Finds the baseline frame marker FF C0; after it come a 2-byte length and a 1-byte precision,
    // so the height is at +5 and +6 and becomes 0x4001 (16385).
    for (size_t i = 0; i + 6 < oversized.size(); ++i)
        if (oversized[i] == 0xFF && oversized[i + 1] == 0xC0)
        {
            oversized[i + 5] = 0x40;
            oversized[i + 6] = 0x01;
            break;
        }
    // Fails the test if no frame marker was found and the copy is unchanged.
    ASSERT_NE(oversized, good);
    CSystemTempFolder tmp;
    for (const Bytes& bytes : {truncated, notJpeg, Bytes(), oversized})
    {
        tmp.Write("Bad.jpg", std::string(bytes.begin(), bytes.end()));
        CPlugFileJpg jpg;
        jpg.SetData(2, 2, 4, CPlugFileImg::BGRA, nullptr, 0, false, false, false, nullptr, false);
        const u8* data = jpg.GetData();
        EXPECT_EQ(jpg.ImportFromFile(PathOf(tmp.Win() + "Bad.jpg")), 0u);
        EXPECT_EQ(jpg.GetData(), data);
        EXPECT_EQ(jpg.GetNbComp(), 4u);
    }
}

// The 8-bit paletted BMP expands to 3 components, and the top-down file is turned over like the
// rest; only the 32-bit file keeps a fourth, alpha component.
TEST(PlugImageFiles, BmpForms)
{
    const struct
    {
        const char* m_File;
        u32 m_NbComp;
    } cases[] = {{"picture8.bmp", 3}, {"picture24.bmp", 3}, {"topdown24.bmp", 3}, {"picture32.bmp", 4}};
    for (const auto& c : cases)
    {
        CPlugFileBmp bmp;
        ASSERT_EQ(bmp.ImportFromFile(PathOf(Fixture(c.m_File))), 1u);
        ASSERT_TRUE(bmp.HasData()) << c.m_File;
        EXPECT_EQ(bmp.GetNbComp(), c.m_NbComp) << c.m_File;
        ExpectPicture(bmp.GetData(), 16, 12, c.m_NbComp, 0, c.m_File);
        if (c.m_NbComp == 4)
        {
            // Columns 0..3 transparent, the rest opaque: a one-bit alpha.
            EXPECT_EQ(bmp.GetPixelAddress(3, 5)[3], 0);
            // Alpha values of only 0 and 255 are what make HasOneBitAlpha true.
            EXPECT_EQ(bmp.GetPixelAddress(4, 5)[3], 255);
            EXPECT_TRUE(bmp.HasOneBitAlpha());
        }
    }
}

// The header offsets patched here are 10 for the texel offset, 14 for the info header size (12 is
// the old short header), 18 for width, 22 for height, 28 for bits per pixel and 30 for
// compression.
TEST(PlugImageFiles, BmpRefusedFormsReadNothing)
{
    const Bytes good = ReadFixture("picture24.bmp");
    // Overwrites bytes in a copy of the good file, starting at the given offset; .at throws rather
    // than writing past the end.
    auto with = [&](u32 at, std::initializer_list<u8> bytes)
    {
        Bytes b = good;
        size_t i = at;
        for (u8 byte : bytes)
            b.at(i++) = byte;
        return b;
    };
    const struct
    {
        const char* m_Name;
        Bytes m_File;
    } cases[] = {
        {"16 bits", with(28, {16, 0})},
        {"4 bits", with(28, {4, 0})},
        {"run-length", with(30, {1, 0, 0, 0})},
        {"old header", with(14, {12, 0, 0, 0})},
        {"zero width", with(18, {0, 0, 0, 0})},
        {"width above the cap", with(18, {0x01, 0x40, 0, 0})},
        {"height beyond the data", with(22, {0xFF, 0xFF, 0, 0})},
        {"offset beyond the data", with(10, {0xFF, 0xFF, 0, 0})},
        {"short", Bytes(good.begin(), good.begin() + 60)},
    };
    // ReadBmpImage is called directly on a memory stream, so each refusal shows as false with no
    // texel buffer left behind.
    for (const auto& c : cases)
    {
        CClassicBufferMemory stream;
        stream.Write(c.m_File.data(), static_cast<u32>(c.m_File.size()));
        stream.Rewind();
        SBmpImage image;
        EXPECT_FALSE(ReadBmpImage(stream, image)) << c.m_Name;
        EXPECT_EQ(image.m_Texels, nullptr);
    }
    // The class keeps succeeding, in "BGRA", without reading.
    CSystemTempFolder tmp;
    // At the class level a bad BMP still imports with 1: the store mode becomes BGRA, while the
    // width stays at the prefilled 1.
    tmp.Write("Bad.bmp", "BM not a bitmap");
    CPlugFileBmp bmp;
    bmp.SetData(1, 1, 1, CPlugFileImg::Pal8, nullptr, 0, false, false, false, nullptr, false);
    EXPECT_EQ(bmp.ImportFromFile(PathOf(tmp.Win() + "Bad.bmp")), 1u);
    EXPECT_EQ(bmp.GetStoreMode(), CPlugFileImg::BGRA);
    EXPECT_EQ(bmp.GetWidth(), 1u);
}

// The DDS fixtures are 16 x 16; each decodes to the same picture, with or without a mip chain.
TEST(PlugImageFiles, DdsFixturesDecodeToThePicture)
{
    const char* const files[] = {"picture_dxt1.dds", "picture_dxt1_mips.dds", "picture_dxt5.dds",
                                 "picture_dxt5_mips.dds"};
    for (const char* file : files)
    {
        CPlugFileDds dds;
        ASSERT_EQ(dds.ImportFromFile(PathOf(Fixture(file))), 1u) << file;
        EXPECT_EQ(dds.AreMipMapInSystem(), std::string(file).find("mips") != std::string::npos) << file;
        // Level by level, the output advanced by each size.
        std::vector<u8> out(4 * CPlugFileImg::GetMipChainPixelCount(16, 16, 0, 0));
        u32 at = 0;
        // A 16 x 16 chain has five levels: 16, 8, 4, 2 and 1.
        const u32 levels = dds.AreMipMapInSystem() ? 5 : 1;
        for (u32 l = 0; l < levels; ++l)
            at += dds.DecodeDxt(out.data() + at, 4, l);
        EXPECT_EQ(at,
                  4 * (dds.AreMipMapInSystem() ? CPlugFileImg::GetMipChainPixelCount(16, 16, 0, 0) : 256));
        // Only level 0 is checked, since it starts the buffer; 8 allows for block-compression
        // error.
        ExpectPicture(out.data(), 16, 16, 4, 8, file);
    }
    CPlugFileDds dxt3;
    ASSERT_EQ(dxt3.ImportFromFile(PathOf(Fixture("hand_dxt3.dds"))), 1u);
    EXPECT_EQ(dxt3.GetStoreMode(), CPlugFileImg::DXT3);
    // The buffer holds 8 x 4 texels of 4 bytes, so two 4 x 4 blocks side by side, with 32 bytes
    // per row.
    u8 out[8 * 4 * 4];
    dxt3.DecodeDxt(out, 4, 0);
    // Rows are turned over: the file's first row (alpha 0) is held last.
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[3 * 32 + 3], 0);
    // 248 is 31 shifted left by three, so the decoder widens the 5-bit channel without filling the
    // low bits.
    EXPECT_EQ(out[2], 248);      // red
    EXPECT_EQ(out[16 + 0], 248); // blue block
}
