#include "plug/text/PlugFileText.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/base/PlugFile.h"
#include "system/SystemFidFile.h"
#include "system/SystemTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

TEST(PlugFile, ExtensionChainSelectsTheClass)
{
    const struct
    {
        const char* m_Name;
        u32 m_ClassId;
    } cases[] = {
        {"Shader.VSH.TXT", 0x09042000},
        {"Shader.vsh.cry", 0x09042000},
        {"Photo.2003.JPG", 0x09022000},
        {"Track.midi", 0x09035000},
        {"Track.mid", 0x09035000},
        {"Names.txt.jpg", 0x09022000},
        {"Names.jpg.txt", 0x09041000},
        {"Water.psh.cry", 0x09045000},
        {"Notes.txt", 0x09041000},
        {"Data.CRY", 0x09041000},
        {"C:\\a.b\\Readme", 0},
        {"Picture.bmp", 0},
        {"Scene.Knv", 0},
        {"x/y.dds", 0x09024000},
        {"Sound.wav", 0x09031000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPlugFile::GetClassIdOfFileName(c.m_Name), c.m_ClassId) << c.m_Name;

    CMwNodRef<CSystemFidFile> fid = new CSystemFidFile;
    fid->SetName("Scores.Text.Txt");
    CMwNodRef<CPlugFile> text = CPlugFile::CreateFromExtension(fid.Get());
    ASSERT_NE(text.Get(), nullptr);
    EXPECT_EQ(text->GetClassId(), CPlugFileText::ClassId);
    fid->SetName("Picture.bmp");
    EXPECT_EQ(CPlugFile::CreateFromExtension(fid.Get()), nullptr);
    EXPECT_EQ(CPlugFile::CreateFromExtension(nullptr), nullptr);
}

TEST(PlugFileText, CryFormIsTheXoredLzoBlock)
{
    CMwNodRef<CPlugFileText> text = new CPlugFileText;
    text->SetText("Hello");
    CClassicBufferMemory out;
    text->WriteText(out, true);
    // Decoding by hand: u32 raw size, u32 packed size, LZO1X data of the
    // scrambled bytes.
    out.Rewind();
    std::unique_ptr<CClassicBufferMemory> block(out.ReadCompressedBlock());
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetSize(), 5u);
    EXPECT_EQ(block->GetData()[0], u8('H' ^ CPlugFileText::s_ScrambleKey));
    EXPECT_EQ(block->GetData()[4], u8('o' ^ CPlugFileText::s_ScrambleKey));
    EXPECT_EQ(out.GetData()[0], 5u);

    // A damaged block (its data overruns its raw size) fails the read.
    out.GetData()[0] = 2;
    out.Rewind();
    CMwNodRef<CPlugFileText> back = new CPlugFileText;
    EXPECT_EQ(back->ReadText(out, true), 0u);
    // Truncated: no throw, a failure.
    CClassicBufferMemory shortBlock;
    shortBlock.Write(out.GetData(), 6);
    shortBlock.Rewind();
    EXPECT_EQ(back->ReadText(shortBlock, true), 0u);
}

TEST(PlugFileText, SaveAndLoadOnDisk)
{
    CSystemTempFolder tmp;
    const std::string dir = tmp.Win();
    CMwNodRef<CSystemFidFile> fid = new CSystemFidFile;
    fid->SetName("Scores.text.txt");
    CMwNodRef<CPlugFileText> text = new CPlugFileText;
    text->SetFid(fid.Get());
    std::string bytes = "line 1\r\nline 2\r\n";
    bytes += char(0xE9);
    bytes += std::string(3000, 'x');
    text->SetText(bytes.c_str());

    // Always scrambled, renamed; the node's file name follows. Saving twice
    // writes the same bytes.
    ASSERT_EQ(text->Save((dir + "Scores.text.txt").c_str()), 1u);
    EXPECT_EQ(fid->GetFileName().GetText(), std::string("Scores.text.cry"));
    EXPECT_EQ(tmp.Read("Scores.text.txt"), "");
    const std::string saved = tmp.Read("Scores.text.cry");
    ASSERT_EQ(text->Save((dir + "Scores.text.txt").c_str()), 1u);
    EXPECT_EQ(tmp.Read("Scores.text.cry"), saved);
    EXPECT_EQ(text->GetText().GetText(), bytes);
    EXPECT_EQ(saved.find("line"), std::string::npos);

    CMwNodRef<CPlugFileText> back = new CPlugFileText;
    ASSERT_EQ(back->Load((dir + "Scores.text.cry").c_str()), 1u);
    EXPECT_EQ(back->GetText().GetText(), bytes);

    // Case ignored on the last extension; a 0-byte .cry is the empty text.
    tmp.Write("Data.CRY", saved);
    ASSERT_EQ(back->Load((dir + "Data.CRY").c_str()), 1u);
    EXPECT_EQ(back->GetText().GetText(), bytes);
    tmp.Write("A.cry", "");
    ASSERT_EQ(back->Load((dir + "A.cry").c_str()), 1u);
    EXPECT_TRUE(back->GetText().IsEmpty());
    // Plain: the bytes as they are; a .cry named .txt reads as its raw bytes.
    tmp.Write("Plain.txt", "abc");
    ASSERT_EQ(back->Load((dir + "Plain.txt").c_str()), 1u);
    EXPECT_STREQ(back->GetText().GetText(), "abc");
    // Damaged and missing files.
    tmp.Write("Bad.cry", "\x05\0\0\0\x40\0\0\0zz");
    EXPECT_EQ(back->Load((dir + "Bad.cry").c_str()), 0u);
    EXPECT_EQ(back->Load((dir + "Missing.txt").c_str()), 0u);

    // An empty text gives a 0-byte ".cry" file.
    CMwNodRef<CPlugFileText> empty = new CPlugFileText;
    ASSERT_EQ(empty->Save((dir + "Empty.txt").c_str()), 1u);
    EXPECT_EQ(tmp.Read("Empty.cry"), "");
    EXPECT_TRUE(std::filesystem::exists(tmp.Native() + "/Empty.cry"));

    // A name without a dot gets ".cry", so it reads back scrambled.
    ASSERT_EQ(text->Save((dir + "Readme").c_str()), 1u);
    EXPECT_EQ(fid->GetFileName().GetText(), std::string("Readme.cry"));
    ASSERT_EQ(back->Load((dir + "Readme.cry").c_str()), 1u);
    EXPECT_EQ(back->GetText().GetText(), bytes);
}

TEST(PlugFileText, EngineArchiveHoldsThePlainString)
{
    CMwNodRef<CPlugFileText> text = new CPlugFileText;
    text->SetText("abc");
    CClassicBufferMemory mem;
    {
        CClassicArchive ar;
        ar.OpenWrite(&mem);
        EXPECT_EQ(text->Archive(ar), 0u);
        ar.CloseWrite();
    }
    ASSERT_EQ(mem.GetSize(), 7u); // u32 length and the characters, no chunks
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem.GetData()) + 4, 3), "abc");
    CMwNodRef<CPlugFileText> back = new CPlugFileText;
    CClassicArchive ar;
    ar.OpenRead(&mem);
    back->Archive(ar);
    ar.CloseRead();
    EXPECT_STREQ(back->GetText().GetText(), "abc");
}
