// The data builder, run as the build runs it, into temporary folders: the
// files it writes, what a second run does and that the build's own run
// wrote the same bytes, and every product the build made loaded back
// through the system layer from a fresh copy.
#include "BoatCatalogue.h"
#include "DataEngines.h"
#include "DataProducts.h"
#include "FontAtlas.h"
#include "TestTempPath.h"
#include "foundation/LogCapture.h"

#include "SalvorinPaths.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "platform/render/ShaderAssembler.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileGen.h"
#include "plug/text/PlugFileText.h"
#include "plug/text/PlugFileVsh.h"
#include "plug/text/PlugFontBitmap.h"
#include "scene/toys/SceneToyMotorbike.h"
#include "system/SystemEngine.h"
#include "system/SystemFid.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
constexpr u32 SaveOptions = CSystemNodArchive::Option_Compressed | CSystemNodArchive::Option_RFlag;

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SFileState
{
    std::string m_Bytes;
    fs::file_time_type m_Time;
};

// Every regular file below the root, by path relative to it.
std::map<std::string, SFileState> Snapshot(const fs::path& root)
{
    std::map<std::string, SFileState> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = {ReadBytes(entry.path()),
                                                                        entry.last_write_time()};
    return files;
}

int RunBuilder(const fs::path& root)
{
    const std::string command = std::string("\"") + SALVORIN_DATA_BUILDER + "\" \"" + root.string() +
                                "\" \"" + SALVORIN_DATA_TABLES + "\" \"" + SALVORIN_FONT_FOLDER + "\"";
    return std::system(command.c_str());
}

class DataBuilderTest : public testing::Test
{
protected:
    // One build for the whole suite, into folder "a".
    static void SetUpTestSuite()
    {
        s_Root = TestTempPath("databuilder");
        fs::remove_all(s_Root);
        s_FirstRun = RunBuilder(s_Root / "a");
        s_First = Snapshot(s_Root / "a");
    }
    // The files of the product list, as the build's own run of the builder
    // wrote them into the build folder (other files there are left out).
    static std::map<std::string, SFileState> BuildFolderProducts()
    {
        std::map<std::string, SFileState> files;
        for (const SDataProduct& product : GetDataProducts())
        {
            const std::string file = GetDataProductFile(product);
            const fs::path path = fs::path(SALVORIN_BUILT_DATA) / file;
            if (fs::is_regular_file(path))
                files[file] = {ReadBytes(path), fs::last_write_time(path)};
        }
        return files;
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_FirstRun, 0); }

    inline static fs::path s_Root;
    inline static int s_FirstRun = -1;
    inline static std::map<std::string, SFileState> s_First;
};

TEST_F(DataBuilderTest, WritesExactlyTheFilesOfItsList)
{
    std::set<std::string> expected;
    for (const SDataProduct& product : GetDataProducts())
        EXPECT_TRUE(expected.insert(GetDataProductFile(product)).second) << product.m_Path << " listed twice";
    std::set<std::string> written;
    for (const auto& [file, state] : s_First)
        written.insert(file);
    EXPECT_EQ(written, expected);
}

// A second run over the first one's folder, which the game has used since
// (settings, scores, a screenshot), writes no game data file again and
// leaves the game's own files alone; the build's own run of the builder,
// into the build folder, wrote the same bytes.
TEST_F(DataBuilderTest, SecondRunLeavesGameDataAndTheGamesFilesUntouchedAndTheBuildsRunGotTheSameBytes)
{
    const fs::path root = s_Root / "a";
    fs::create_directories(root / "GameData" / "Screenshots");
    std::ofstream(root / "GameData" / "Orq2.Config.Knv") << "settings";
    std::ofstream(root / "GameData" / "Scores_1.txt") << "scores";
    std::ofstream(root / "GameData" / "Screenshots" / "Shot1.jpg") << "shot";
    ASSERT_EQ(RunBuilder(root), 0);
    EXPECT_EQ(ReadBytes(root / "GameData" / "Orq2.Config.Knv"), "settings");
    EXPECT_EQ(ReadBytes(root / "GameData" / "Scores_1.txt"), "scores");
    EXPECT_EQ(ReadBytes(root / "GameData" / "Screenshots" / "Shot1.jpg"), "shot");
    std::map<std::string, SFileState> second = Snapshot(root);
    EXPECT_EQ(second.size(), s_First.size() + 3);
    std::map<std::string, SFileState> other = BuildFolderProducts();
    ASSERT_EQ(other.size(), s_First.size());
    for (const auto& [file, state] : s_First)
    {
        EXPECT_EQ(second[file].m_Bytes, state.m_Bytes) << file;
        EXPECT_EQ(other[file].m_Bytes, state.m_Bytes) << file;
        // Built-in files are saved directly; GameData files only when changed.
        if (file.rfind("GameData/", 0) == 0)
        {
            EXPECT_EQ(second[file].m_Time, state.m_Time) << file << " was written again";
        }
    }
}

// A file that cannot be written (its folder is a file here) names itself on
// stderr and fails the run, so the build stops; the other files are made.
TEST_F(DataBuilderTest, FileThatCannotBeSavedFailsTheRunAndNamesItself)
{
    const fs::path root = s_Root / "d";
    fs::create_directories(root / "GameData" / "OrqCommon" / "Media");
    std::ofstream(root / "GameData" / "OrqCommon" / "Media" / "Text") << "not a folder";
    const fs::path errors = s_Root / "d_errors.txt";
    const std::string command = std::string("\"") + SALVORIN_DATA_BUILDER + "\" \"" + root.string() +
                                "\" \"" + SALVORIN_DATA_TABLES + "\" \"" + SALVORIN_FONT_FOLDER + "\" 2>\"" +
                                errors.string() + "\"";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadBytes(errors).find("cannot save GameData/OrqCommon/Media/Text/BoatList.cry"),
              std::string::npos)
        << ReadBytes(errors);
    EXPECT_TRUE(fs::exists(root / "GameData" / "Ui" / "Media" / "Font" / "Arial.Font.knv"));
}

// Loads every product from a fresh copy of the output, as its class, and
// saves it back: reader and writer agree, so nothing changes on disk.
class DataBuilderLoadTest : public DataBuilderTest
{
protected:
    // The products the build's own run of the builder made, copied into
    // folder "a" (the builder's runs are DataBuilderTest's).
    static void SetUpTestSuite()
    {
        s_Root = TestTempPath("databuilder_load");
        fs::remove_all(s_Root);
        s_FirstRun = 0;
        for (const SDataProduct& product : GetDataProducts())
        {
            const std::string file = GetDataProductFile(product);
            std::error_code error;
            fs::create_directories((s_Root / "a" / file).parent_path(), error);
            if (!fs::copy_file(fs::path(SALVORIN_BUILT_DATA) / file, s_Root / "a" / file, error))
                s_FirstRun = 1;
        }
    }
    void SetUp() override
    {
        DataBuilderTest::SetUp();
        m_OldFolder = fs::current_path();
        m_Copy =
            s_Root / ("copy_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_Copy);
        fs::copy(s_Root / "a", m_Copy, fs::copy_options::recursive);
        fs::current_path(m_Copy);
        ASSERT_TRUE(m_Engines.StartUp());
        m_System = MwGetGlobalEngine<CSystemEngine>();
        ASSERT_NE(m_System, nullptr);
    }
    void TearDown() override
    {
        m_Loaded.clear();
        m_Engines.ShutDown();
        fs::current_path(m_OldFolder);
        fs::remove_all(m_Copy);
    }

    CMwNod* Load(const SDataProduct& product)
    {
        CMwNod* nod = nullptr;
        if (product.m_Save == EDataSave::BuiltIn || product.m_Save == EDataSave::Copy)
            LoadSystemNod(CSystemNodArchive::SystemFidBase | product.m_BuiltInIndex, nod);
        else
            LoadNodFromFile(product.m_Path.c_str(), nod, m_System->GetGameDataFolder(),
                            CSystemNodArchive::LoadFlags_Load, 1);
        m_Loaded.emplace_back(nod);
        return nod;
    }

    fs::path m_OldFolder;
    fs::path m_Copy;
    CDataEngines m_Engines;
    CSystemEngine* m_System = nullptr;
    std::vector<CMwNodRef<CMwNod>> m_Loaded;
};

TEST_F(DataBuilderLoadTest, EveryProductLoadsAsItsClassAndSavesBackUnchanged)
{
    for (const SDataProduct& product : GetDataProducts())
    {
        SCOPED_TRACE(product.m_Path);
        const std::string file = GetDataProductFile(product);
        const std::string before = ReadBytes(file);
        CMwNod* nod = Load(product);
        ASSERT_NE(nod, nullptr);
        EXPECT_TRUE(nod->IsKindOf(product.m_ClassId));
        CLogCapture log;
        switch (product.m_Save)
        {
        case EDataSave::Knv:
            EXPECT_TRUE(SaveNod(nod, SaveOptions, 0, true));
            EXPECT_NE(log.Text().find("no change detected to"), std::string::npos) << log.Text();
            break;
        case EDataSave::BuiltIn:
        {
            // Built-in texts are written plain under their own name, as the builder does.
            const u32 scramble = CPlugFileText::s_ScrambleOnSave;
            if (nod->IsKindOf(CPlugFileText::ClassId))
                CPlugFileText::s_ScrambleOnSave = 0;
            EXPECT_TRUE(SaveNod(nod, SaveOptions, 0, true));
            CPlugFileText::s_ScrambleOnSave = scramble;
            break;
        }
        case EDataSave::Text:
            ASSERT_NE(nod->GetFid(), nullptr);
            EXPECT_NE(static_cast<CPlugFileText*>(nod)->Save(CSystemNodArchive::GetFullName(nod->GetFid())),
                      0u);
            break;
        case EDataSave::Sample:
            break; // the engine writes no samples (SoundsDataTest reads them)
        case EDataSave::Resource:
            // Back in the form its file has (CreateResource chose none).
            EXPECT_TRUE(SaveNod(nod, 0, 0, true));
            EXPECT_NE(log.Text().find("no change detected to"), std::string::npos) << log.Text();
            break;
        case EDataSave::KnvWithGenerators:
            EXPECT_TRUE(SaveNod(nod, CSystemNodArchive::Option_Compressed, 0, true));
            EXPECT_NE(log.Text().find("no change detected to"), std::string::npos) << log.Text();
            break;
        case EDataSave::Copy:
            // The hand-written file, byte for byte.
            EXPECT_EQ(before, ReadBytes(fs::path(SALVORIN_DATA_TABLES) / product.m_Source));
            break;
        }
        EXPECT_EQ(ReadBytes(file), before) << "saving the loaded node changed the file";
    }
}

// The renderer's built-in vertex programs load through their built-in file
// ids and assemble: the shadow-smooth and projector programs (30, 31) read
// the position only; the two sprite programs (7, 8) read the position, the
// point size and the colour, and load the camera (4 registers), the sprite
// scale and the time, in that order from c0.
TEST_F(DataBuilderLoadTest, BuiltInVertexProgramsLoadAndCompile)
{
    struct SProgram
    {
        u32 m_Index;
        bool m_Sprite;
    };
    for (const SProgram p : {SProgram{30, false}, SProgram{31, false}, SProgram{7, true}, SProgram{8, true}})
    {
        SCOPED_TRACE(p.m_Index);
        CMwNod* nod = nullptr;
        ASSERT_TRUE(m_System->GetSystemFid(CSystemNodArchive::SystemFidBase | p.m_Index) != nullptr);
        ASSERT_TRUE(LoadSystemNod(CSystemNodArchive::SystemFidBase | p.m_Index, nod));
        m_Loaded.emplace_back(nod);
        ASSERT_TRUE(nod != nullptr && nod->IsKindOf(CPlugFileVsh::ClassId));
        CPlugFileVsh& program = *static_cast<CPlugFileVsh*>(nod);
        ASSERT_EQ(program.Parse(), 1u);
        EXPECT_EQ(program.m_Decl[0].m_Used, 1u);
        EXPECT_EQ(program.m_Decl[0].m_Register, 0u);
        if (p.m_Sprite)
        {
            EXPECT_EQ(program.m_Decl[4].m_Used, 1u) << "PointSize";
            EXPECT_EQ(program.m_Decl[5].m_Used, 1u) << "Diffuse";
            // "VisualPrCamera" (0) at c0, "SpriteScaleVect" (6) at c4, "Time" (16) at c5.
            ASSERT_EQ(program.m_Loads.GetCount(), 3u);
            const u32 loads[3][2] = {{0, 0}, {6, 4}, {16, 5}};
            for (u32 i = 0; i < 3; ++i)
            {
                EXPECT_EQ(program.m_Loads[i].m_LoadIndex, loads[i][0]) << i;
                EXPECT_EQ(program.m_Loads[i].m_FirstRegister, loads[i][1]) << i;
            }
        }
        const CFastString& text = program.m_ProcessedText;
        CRenderRef<CRenderBlob> tokens;
        CRenderRef<CRenderBlob> errors;
        EXPECT_EQ(AssembleShader(text.GetText(), text.GetLength(), 0, nullptr, &tokens, &errors), RenderOk)
            << (errors ? errors->GetText() : "");
        EXPECT_TRUE(tokens);
    }
}

// The environment texture (28) loads by its built-in id as a bitmap, and a
// motorbike made then holds it.
TEST_F(DataBuilderLoadTest, EnvironmentTextureLoadsAndTheMotorbikeHoldsIt)
{
    CMwNod* nod = nullptr;
    ASSERT_TRUE(LoadSystemNod(CSystemNodArchive::SystemFidBase | 28, nod));
    m_Loaded.emplace_back(nod);
    ASSERT_TRUE(nod != nullptr && nod->IsKindOf(CPlugBitmap::ClassId));
    const CMwNodRef<CSceneToyMotorbike> bike(new CSceneToyMotorbike);
    EXPECT_EQ(bike->GetEnvTexture(), nod);
}

TEST_F(DataBuilderLoadTest, FontsHaveAGlyphForEveryByteAndInkWhereTheyDraw)
{
    u32 fonts = 0;
    for (const SDataProduct& product : GetDataProducts())
    {
        if (product.m_ClassId != CPlugFontBitmap::ClassId)
            continue;
        SCOPED_TRACE(product.m_Path);
        ++fonts;
        CMwNod* nod = Load(product);
        ASSERT_TRUE(nod && nod->IsKindOf(CPlugFontBitmap::ClassId));
        const CPlugFontBitmap& font = *static_cast<CPlugFontBitmap*>(nod);
        EXPECT_TRUE(font.IsAlphaBlended());
        EXPECT_GT(font.GetCellHeight(), font.GetBaseLine());
        EXPECT_GT(font.GetBaseLine(), 0u);
        const CPlugBitmap* bitmap = font.GetBitmap();
        ASSERT_NE(bitmap, nullptr);
        const CPlugFileImg* image = bitmap->GetImage();
        ASSERT_TRUE(image && image->HasData());
        EXPECT_EQ(image->GetNbComp(), 4u);
        EXPECT_LE(image->GetWidth(), FontAtlasMaxSide);
        EXPECT_LE(image->GetHeight(), FontAtlasMaxSide);
        const u32 w = image->GetWidth(), h = image->GetHeight();
        for (u32 code = 0x20; code <= 0xFF; ++code)
        {
            const SPlugGlyph& glyph = font.GetCharGlyph(static_cast<u8>(code));
            ASSERT_EQ(glyph.m_Code, code) << "no glyph for " << code;
            EXPECT_GT(glyph.m_Advance, 0u);
            ASSERT_TRUE(glyph.m_Left >= 0.f && glyph.m_Left < glyph.m_Right && glyph.m_Right <= 1.f);
            ASSERT_TRUE(glyph.m_Top >= 0.f && glyph.m_Top < glyph.m_Bottom && glyph.m_Bottom <= 1.f);
            // The text visual lays the rectangle over the advance and the
            // cell height: any other size would stretch the glyph.
            EXPECT_FLOAT_EQ((glyph.m_Right - glyph.m_Left) * static_cast<f32>(w),
                            static_cast<f32>(glyph.m_Advance));
            EXPECT_FLOAT_EQ((glyph.m_Bottom - glyph.m_Top) * static_cast<f32>(h),
                            static_cast<f32>(font.GetCellHeight()));
            // The alpha of the glyph's rectangle: ink for drawn characters,
            // none for blanks (space, no-break space, the undefined codes).
            u32 ink = 0;
            for (u32 y = static_cast<u32>(glyph.m_Top * h); y < static_cast<u32>(glyph.m_Bottom * h); ++y)
                for (u32 x = static_cast<u32>(glyph.m_Left * w); x < static_cast<u32>(glyph.m_Right * w); ++x)
                    ink += image->GetPixelAddress(x, y)[3];
            const bool blank =
                code == 0x20 || code == 0xA0 || code == 0xAD || Windows1252ToUnicode(code) == 0;
            if (blank && code != 0xAD)
            {
                EXPECT_EQ(ink, 0u) << "code " << code;
            }
            else if (!blank)
            {
                EXPECT_GT(ink, 0u) << "code " << code;
            }
        }
    }
    EXPECT_EQ(fonts, 5u);
}

TEST_F(DataBuilderLoadTest, BoatListHoldsEightBoatsAClassInTheGameFormat)
{
    const SDataProduct* list = nullptr;
    for (const SDataProduct& product : GetDataProducts())
        if (product.m_Path == "OrqCommon\\Media\\Text\\BoatList.cry")
            list = &product;
    ASSERT_NE(list, nullptr);
    CMwNod* nod = Load(*list);
    ASSERT_TRUE(nod && nod->IsKindOf(CPlugFileText::ClassId));
    // Tokens split at runs of CR and LF, as the game reads them.
    std::vector<std::string> tokens;
    std::string token;
    for (char c : std::string(static_cast<CPlugFileText*>(nod)->GetText().GetText()))
    {
        if (c == '\r' || c == '\n')
        {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        }
        else
            token += c;
    }
    ASSERT_TRUE(token.empty()) << "the text ends without a line end";
    ASSERT_EQ(tokens.size(), 1u + 4u * (1u + 8u * 2u));
    EXPECT_EQ(tokens[0], "2.000000");
    std::set<std::string> names;
    for (u32 c = 0; c < 4; ++c)
    {
        const u32 at = 1 + c * 17;
        EXPECT_EQ(tokens[at], "8");
        for (u32 i = 0; i < 8; ++i)
        {
            const std::string& name = tokens[at + 1 + 2 * i];
            EXPECT_EQ(name.rfind(std::string(GetBoatClassWord(c)) + "_", 0), 0u) << name;
            EXPECT_TRUE(names.insert(name).second) << name;
            EXPECT_EQ(tokens[at + 2 + 2 * i], "1");
        }
    }
}
} // namespace

// The catalogue table's checks: each faulty table names its fault.
TEST(BoatCatalogueTest, RefusesMalformedTables)
{
    auto table = [](const std::string& extra, u32 skipClass)
    {
        std::string text = "# comment\r\n\r\n";
        for (u32 c = 0; c < 4; ++c)
            for (u32 i = 0; i < (c == skipClass ? 7u : 8u); ++i)
                text += std::to_string(c) + "\t" + GetBoatClassWord(c) + "_B" + std::to_string(i) + "\t1\r\n";
        return text + extra;
    };
    SBoatCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(ParseBoatCatalogue(table("", 9), catalogue, error)) << error;
    EXPECT_EQ(catalogue.m_Classes[1][3].m_Name, "Open 60_B3");
    const struct
    {
        std::string m_Table;
        const char* m_Fault;
    } cases[] = {
        {table("", 2), "class 2 has 7 boats"},
        {table("4\tOffshore_X\t1\n", 9), "is not 0 to 3"},
        {table("3\tAcc_X\t1\n", 9), "does not start with \"Offshore_\""},
        {table("3\tOffshore_\t1\n", 9), "does not start with"},
        {table("0\tAcc_B1\t1\n", 9), "listed twice"},
        {table("0\tAcc_X\t2\n", 9), "expected class, name and listed"},
        {table("0\tAcc_X\n", 9), "expected class, name and listed"},
        {table("0\tAcc_X/Y\t1\n", 9), "character a file name cannot"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(ParseBoatCatalogue(c.m_Table, catalogue, error));
        EXPECT_NE(error.find(c.m_Fault), std::string::npos) << error;
    }
}

TEST(BoatCatalogueTest, FormatsTheGameText)
{
    SBoatCatalogue catalogue;
    catalogue.m_Classes[2] = {{"Melges 24_A", 1}, {"Melges 24_B", 0}};
    EXPECT_EQ(FormatBoatList(catalogue),
              "2.000000\r\n0\r\n0\r\n2\r\nMelges 24_A\r\n1\r\nMelges 24_B\r\n0\r\n0\r\n");
}

TEST(FontAtlasTest, ReadsBytesAsWindows1252)
{
    const std::pair<u8, u32> cases[] = {{0x41, 0x41},   {0x80, 0x20AC}, {0x81, 0},    {0x8D, 0},
                                        {0x8F, 0},      {0x90, 0},      {0x9D, 0},    {0x8C, 0x0152},
                                        {0x9F, 0x0178}, {0xA0, 0xA0},   {0xE9, 0xE9}, {0x96, 0x2013}};
    for (const auto& [code, unicode] : cases)
        EXPECT_EQ(Windows1252ToUnicode(code), unicode) << int(code);
}

TEST(FontAtlasTest, RefusesAMissingFileAndASizeThatDoesNotFit)
{
    SFontAtlas atlas;
    std::string error;
    EXPECT_FALSE(RenderFontAtlas("/nonexistent/font.ttf", 16, atlas, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    EXPECT_FALSE(RenderFontAtlas(std::string(SALVORIN_FONT_FOLDER) + "/DejaVuSans.ttf", 120, atlas, error));
    EXPECT_NE(error.find("do not fit"), std::string::npos);
}
