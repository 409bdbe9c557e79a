// The audio file classes: made by extension and by the engine, their import
// and export rules, the WAV file's sample (opened on use, freed unless
// shared), the sound resource a WAV file makes, music file ids and motifs.
#include "AudioWavFixture.h"
#include "audio/PlugFileAudioScript.h"
#include "audio/PlugFileChordMap.h"
#include "audio/PlugFileMidi.h"
#include "audio/PlugFileMp3.h"
#include "audio/PlugFileSegment.h"
#include "audio/PlugFileStyle.h"
#include "audio/PlugFileTemplate.h"
#include "audio/PlugFileWav.h"
#include "audio/PlugSound.h"
#include "plug/base/PlugEngine.h"
#include "system/KnvTestUtil.h"
#include "system/SystemFidFile.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// Each row gives a file name, the class CreateFromExtension must choose for it and a base that
// class must derive from. The same class id is then made by the engine, so the extension lookup
// and the engine's registration are both checked for every class. The mixed-case extensions (MIDI,
// Mp3, CDM) show the lookup ignores case, and Start.Part.tpl shows a name with an inner dot still
// goes by its final extension.
TEST(PlugAudioFiles, ClassesAreMadeByExtensionAndByTheEngine)
{
    const struct
    {
        const char* m_Name;
        u32 m_ClassId;
        u32 m_Base;
    } rows[] = {
        {"Splash.wav", CPlugFileWav::ClassId, CPlugFileSnd::ClassId},
        {"Theme.mid", CPlugFileMidi::ClassId, CPlugFileMusic::ClassId},
        {"Theme.MIDI", CPlugFileMidi::ClassId, CPlugFileMusic::ClassId},
        {"Race.Mp3", CPlugFileMp3::ClassId, CPlugFileMusic::ClassId},
        {"Calm.sty", CPlugFileStyle::ClassId, CPlugFileMusic::ClassId},
        {"Calm.CDM", CPlugFileChordMap::ClassId, CPlugFileMusic::ClassId},
        {"Start.sgt", CPlugFileSegment::ClassId, CPlugFileMusic::ClassId},
        {"Start.Part.tpl", CPlugFileTemplate::ClassId, CPlugFileMusic::ClassId},
        {"Rules.spt", CPlugFileAudioScript::ClassId, CPlugFileMusic::ClassId},
    };
    CPlugEngine engine;
    for (const auto& row : rows)
    {
        // A fresh file id for each row; only its name is set before the lookup.
        CMwNodRef<CSystemFidFile> fid = new CSystemFidFile;
        fid->SetName(row.m_Name);
        CMwNodRef<CPlugFile> file = CPlugFile::CreateFromExtension(fid.Get());
        // ASSERT ends the test before a null file would be dereferenced below.
        ASSERT_NE(file.Get(), nullptr) << row.m_Name;
        EXPECT_EQ(file->GetClassId(), row.m_ClassId) << row.m_Name;
        EXPECT_TRUE(file->IsKindOf(row.m_Base)) << row.m_Name;
        // Made by class id alone, with no name involved, so a class reachable only through its
        // extension would fail here.
        CMwNodRef<CMwNod> made = engine.CreateNodByClassId(row.m_ClassId, nullptr);
        ASSERT_NE(made.Get(), nullptr) << row.m_Name;
        EXPECT_EQ(made->GetClassId(), row.m_ClassId);
    }
}

// For a music file the import answers 1 only when the path is an existing regular file. An absent
// path and a directory named like a MIDI file both give 0. The path is stored even when the import
// fails, as the absent case shows.
TEST(PlugAudioFiles, ImportKeepsThePathAndMusicNeedsAFile)
{
    const std::string present = SWavFixture::WriteBytes("theme.mid", {'M', 'T', 'h', 'd'});
    const std::string absent = TestTempPath("absent.mid");
    const std::string folder = TestTempPath("folder.mid");
    // A directory with a .mid name, so that existence alone is not enough to pass the import.
    std::filesystem::create_directories(folder);

    CMwNodRef<CPlugFileMidi> midi = new CPlugFileMidi;
    EXPECT_EQ(midi->ImportFromFile(CFastString(present.c_str())), 1u);
    EXPECT_STREQ(midi->GetFilePath().GetText(), present.c_str());
    EXPECT_EQ(midi->ImportFromFile(CFastString(absent.c_str())), 0u);
    EXPECT_STREQ(midi->GetFilePath().GetText(), absent.c_str());
    EXPECT_EQ(midi->ImportFromFile(CFastString(folder.c_str())), 0u);
    // Music files answer true to an export and write nothing.
    const std::string exported = TestTempPath("exported.mid");
    EXPECT_EQ(midi->ExportToFile(CFastString(exported.c_str())), 1u);
    EXPECT_FALSE(std::filesystem::exists(exported));

    // A WAV is taken from any path; the failure shows when its sample is needed.
    CMwNodRef<CPlugFileWav> wav = new CPlugFileWav;
    // The missing file is only discovered on use. GetData then yields null and leaves no sample
    // open, and the import gave the file no id.
    EXPECT_EQ(wav->ImportFromFile(CFastString(TestTempPath("absent.wav").c_str())), 1u);
    EXPECT_EQ(wav->GetData(), nullptr);
    EXPECT_EQ(wav->GetOpenSample(), nullptr);
    EXPECT_EQ(wav->GetMwIdPtr(), nullptr);
    // With no sample to write, the export answers 0.
    EXPECT_EQ(wav->ExportToFile(CFastString(TestTempPath("out.wav").c_str())), 0u);
    // The directory is empty, so remove deletes it.
    std::filesystem::remove(folder);
}

// Two channels of 16 bits make 4 bytes per frame, so the 88 data bytes are 22 frames. GetData
// opens the sample on its first call and returns the same pointer afterwards; the import alone
// opens nothing.
TEST(PlugAudioFiles, WavSampleIsOpenedOnUseAndFreedUnlessShared)
{
    SWavFixture fixture;
    fixture.m_Channels = 2;
    fixture.m_BitsPerSample = 16;
    fixture.m_Data = SWavFixture::Pattern(88);
    CMwNodRef<CPlugFileWav> wav = new CPlugFileWav;
    wav->ImportFromFile(CFastString(fixture.Write("use.wav").c_str()));
    EXPECT_EQ(wav->GetOpenSample(), nullptr);
    CSoundSample* sample = wav->GetData();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(wav->GetData(), sample);
    EXPECT_EQ(sample->GetDataSize(), 88u);
    EXPECT_EQ(wav->GetChannelCount(), 2u);

    // The clone shares its data block with the sample. That is why the following FreeLoadedData
    // must leave the sample open.
    std::unique_ptr<CSoundSample> copy(sample->Clone());
    wav->FreeLoadedData();
    EXPECT_EQ(wav->GetOpenSample(), sample); // its data block is shared
    // Closing and destroying the clone ends the sharing. The second FreeLoadedData then closes the
    // sample, and the next GetData opens it again from the file with the fixture's 16-bit format.
    copy->Close();
    copy.reset();
    wav->FreeLoadedData();
    EXPECT_EQ(wav->GetOpenSample(), nullptr);
    ASSERT_NE(wav->GetData(), nullptr); // opened again
    EXPECT_EQ(wav->GetData()->GetFormat()->m_BitsPerSample, 16);
}

// The WAV is written under GameData by its native path, while the engine refers to it with
// backslashes. CreateResource then writes a .Sound.Knv file next to it, which loads back as a
// CPlugSound.
TEST(PlugAudioFiles, WavMakesASoundResource)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    const std::string wavPath = engine.Path("Sounds\\Splash.wav");
    {
        SWavFixture fixture;
        fixture.m_Data = SWavFixture::Pattern(10);
        const std::vector<uint8_t> bytes = fixture.Bytes();
        std::string native = root.Native() + "/GameData/Sounds/Splash.wav";
        // The FILE is closed at the end of this block, so its bytes are on disk before the import.
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(native.c_str(), "wb"), &std::fclose);
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    }
    CMwNodRef<CPlugFileWav> wav = new CPlugFileWav;
    wav->ImportFromFile(CFastString(wavPath.c_str()));
    // Snapshot taken before CreateResource. Any reference the sound it builds holds on the WAV
    // must be dropped by the time the call returns.
    const u32 references = wav->GetRefCount();
    const std::string path = engine.Path("Sounds\\Splash.Sound.Knv");
    wav->CreateResource(CFastString(path.c_str()));
    EXPECT_EQ(wav->GetRefCount(), references); // the sound is gone again
    EXPECT_TRUE(std::filesystem::exists(root.Native() + "/GameData/Sounds/Splash.Sound.Knv"));

    engine.Restart();
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(path.c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwNod> loaded = out;
    EXPECT_EQ(loaded->GetClassId(), CPlugSound::ClassId);
}

// The id is cut at the first dot, not the last: Intro.Calm.tpl gives Intro rather than Intro.Calm.
TEST(PlugAudioFiles, MusicIdIsTheNameBeforeTheFirstDot)
{
    CMwNodRef<CPlugFileTemplate> file = new CPlugFileTemplate;
    CMwNodRef<CSystemFidFile> fid = new CSystemFidFile;
    fid->SetName("Intro.Calm.tpl");
    CSystemFid::BindNod(file.Get(), fid.Get());
    file->UpdateIdFromFileName();
    EXPECT_STREQ(file->GetMwIdPtr()->GetName().GetText(), "Intro");
    // The fid is unbound before both references are released at the end of the test.
    CSystemFid::UnbindNod(file.Get(), fid.Get());

    // Without a file id, the name of the imported path; a name without a dot whole.
    CMwNodRef<CPlugFileSegment> segment = new CPlugFileSegment;
    // The last path component after the backslash is Loop, which has no dot, so it becomes the id
    // whole.
    segment->ImportFromFile(CFastString("C:\\Music\\Loop"));
    segment->UpdateIdFromFileName();
    EXPECT_STREQ(segment->GetMwIdPtr()->GetName().GetText(), "Loop");
}

// The member at index 2 has the class id itself as its id. A new style has no motifs, and motifs
// are kept in the order they are added.
TEST(PlugAudioFiles, StyleListsItsMotifs)
{
    CMwNodRef<CPlugFileStyle> style = new CPlugFileStyle;
    EXPECT_EQ(style->GetMemberCount(), 3u);
    EXPECT_EQ(style->GetMemberId(2), CPlugFileStyle::ClassId);
    EXPECT_EQ(style->GetMotifs().GetCount(), 0u);
    style->AddMotif("Fanfare");
    style->AddMotif("Finish");
    ASSERT_EQ(style->GetMotifs().GetCount(), 2u);
    EXPECT_STREQ(style->GetMotifs()[0].GetText(), "Fanfare");
    EXPECT_STREQ(style->GetMotifs()[1].GetText(), "Finish");
}
