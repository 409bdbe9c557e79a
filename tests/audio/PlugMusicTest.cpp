// The music resources: the volume notice, the music's file (the hook, old
// chunks written back as new ones), the interactive music's requests and
// schemes, and the scheme's files (owner, ids, members, chunks).
#include "audio/PlugMusic.h"
#include "AudioWavFixture.h"
#include "audio/AudioArchiveTestUtil.h"
#include "audio/PlugAudioTestUtil.h"
#include "audio/PlugFileAudioScript.h"
#include "audio/PlugFileChordMap.h"
#include "audio/PlugFileMidi.h"
#include "audio/PlugFileMp3.h"
#include "audio/PlugFileSegment.h"
#include "audio/PlugFileStyle.h"
#include "audio/PlugFileTemplate.h"
#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusicScheme.h"
#include "audio/PlugSoundMood.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/base/PlugEngine.h"
#include "plug/base/PlugFile.h"
#include "script/ScriptTestUtil.h"
#include "system/KnvTestUtil.h"
#include "system/SystemFidFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records each change code with the payload's first word read as a node
// (the scheme or file) or as a text (the motif name).
class CMusicNoticeLog : public CMwNod
{
public:
    void OnNodChanged(const u32* code, CMwNod*, const void* payload) override
    {
        m_Codes.push_back(*code);
        m_Payloads.push_back(payload ? *static_cast<void* const*>(payload) : reinterpret_cast<void*>(-1));
        if (*code == CPlugInteractiveMusic::Change_PlayMotif)
            m_Motif = *static_cast<const char* const*>(payload);
    }
    std::vector<u32> m_Codes;
    std::vector<void*> m_Payloads;
    std::string m_Motif;
};

// A file of class T named as a file of the game data would be.
template <class T>
CMwNodRef<T> NamedFile(const char* name, CMwNodRef<CSystemFidFile>& fid)
{
    CMwNodRef<T> file(new T);
    fid = new CSystemFidFile;
    fid->SetName(name);
    CSystemFid::BindNod(file.Get(), fid.Get());
    return file;
}

// A music body written chunk by chunk with the given ids: the file, the
// effect flags, the id.
std::vector<u8> MusicBody(u32 fileChunk, u32 effectsChunk, u32 idChunk, u32 fileClassId)
{
    CScriptTestArchive ar;
    u32 tag = 0;
    u32 classId = CPlugMusic::ClassId;
    ar.ArchiveNat32(&tag, 1, true);
    ar.ArchiveNat32(&classId, 1, true);
    ar.ArchiveNat32(&fileChunk, 1, true);
    // The file inline as the second node (a file's body is empty).
    u32 fileTag = 1;
    ar.ArchiveNat32(&fileTag, 1, true);
    ar.ArchiveNat32(&fileClassId, 1, true);
    ar.ArchiveNat32(&effectsChunk, 1, true);
    u32 reverb = 1, chorus = 0;
    ar.ArchiveBool(&reverb);
    ar.ArchiveBool(&chorus);
    ar.ArchiveNat32(&idChunk, 1, true);
    MwId id = MwId::CreateFromName("Regatta");
    id.Archive(ar);
    u32 end = MwChunk_End;
    ar.ArchiveNat32(&end, 1, true);
    return ar.Bytes();
}
} // namespace

// The resource engine makes each of them by class id; the music type is
// abstract.
TEST(PlugMusic, ResourcesAreMadeByTheEngine)
{
    CPlugEngine engine;
    const struct
    {
        u32 m_ClassId;
        u32 m_Base;
    } rows[] = {{CPlugSoundMood::ClassId, CPlugAudio::ClassId},
                {CPlugMusic::ClassId, CPlugMusicType::ClassId},
                {CPlugInteractiveMusic::ClassId, CPlugMusicType::ClassId},
                {CPlugMusicScheme::ClassId, CPlug::ClassId}};
    for (const auto& row : rows)
    {
        CMwNodRef<CMwNod> made = engine.CreateNodByClassId(row.m_ClassId, nullptr);
        ASSERT_NE(made.Get(), nullptr) << std::hex << row.m_ClassId;
        EXPECT_EQ(made->GetClassId(), row.m_ClassId);
        EXPECT_TRUE(made->IsKindOf(row.m_Base));
    }
    EXPECT_EQ(NewNodFromClassId(CPlugMusicType::ClassId), nullptr);
}

TEST(PlugMusic, VolumeNoticesEveryTime)
{
    CMwNodRef<CPlugMusic> music(new CPlugMusic);
    EXPECT_EQ(music->GetMemberCount(), 19u);
    EXPECT_EQ(CMwMemberInfo::FromMemberId(CPlugMusicType::Member_Volume)->AsIntegerRange()->m_Min, -9600);
    CMwNodRef<CAudioNoticeLog> log(new CAudioNoticeLog);
    music->ListenerAdd(log.Get());
    const s32 volume = -1200;
    EXPECT_EQ(MemberSet(*music, CPlugMusicType::Member_Volume, &volume), MwParam_Ok);
    EXPECT_EQ(MemberSet(*music, CPlugMusicType::Member_Volume, &volume), MwParam_Ok);
    EXPECT_EQ(music->GetVolume(), -1200);
    EXPECT_EQ(MemberGet<s32>(*music, CPlugMusicType::Member_Volume), -1200);
    EXPECT_EQ(log->m_Codes, (std::vector<u32>{0x09037000, 0x09037000}));
    // The playing object sets its slot itself.
    CMwNodRef<CMwNod> native(new CMwNod);
    EXPECT_NE(MemberSet(*music, CPlugMusicType::Member_NativeMusic, native.Get()), MwParam_Ok);
    EXPECT_EQ(music->GetNativeMusic(), nullptr);
    music->ListenerRemove(log.Get());
}

TEST(PlugMusic, MusicFileAsksTheHook)
{
    static std::vector<CPlugAudio*> s_Asked;
    s_Asked.clear();
    CPlugAudio::AudioObjectHook = [](CPlugAudio* resource) -> s32
    {
        s_Asked.push_back(resource);
        return 0;
    };
    CMwNodRef<CPlugMusic> music(new CPlugMusic);
    CMwNodRef<CPlugFileMidi> midi(new CPlugFileMidi);
    midi->ImportFromFile(CFastString("C:\\Music\\Theme.mid"));
    music->SetMusicFile(midi.Get());
    music->SetMusicFile(midi.Get());
    EXPECT_EQ(midi->GetRefCount(), 2u);
    EXPECT_STREQ(music->GetMusicFileName().GetText(), "C:\\Music\\Theme.mid");
    music->SetMusicFile(nullptr);
    EXPECT_EQ(midi->GetRefCount(), 1u);
    EXPECT_EQ(s_Asked, (std::vector<CPlugAudio*>{music.Get(), music.Get()}));
    EXPECT_EQ(music->GetMusicFileName().GetLength(), 0u);
    // A name that loads nothing changes nothing.
    EXPECT_FALSE(music->LoadMusicFile("C:\\Music\\Absent.Music.Knv"));
    EXPECT_EQ(s_Asked.size(), 2u);
    CPlugAudio::AudioObjectHook = nullptr;
}

// LoadMusicFile takes a MIDI or mp3 file loaded by name; any other node
// leaves the music as it was.
TEST(PlugMusic, LoadMusicFileTakesOnlyMusicFiles)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CPlugFile::InstallFileClassHook();
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = engine.Path(name);
        const std::string native = root.Native() + "/GameData/" + name;
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(native.c_str(), "wb"), &std::fclose);
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f.get());
        return path;
    };
    const std::string theme = write("Theme.mid", {'M', 'T', 'h', 'd'});
    SWavFixture wav;
    wav.m_Data = SWavFixture::Pattern(8);
    const std::string splash = write("Splash.wav", wav.Bytes());

    CMwNodRef<CPlugMusic> music(new CPlugMusic);
    ASSERT_TRUE(music->LoadMusicFile(theme.c_str()));
    ASSERT_NE(music->GetMusicFile(), nullptr);
    EXPECT_EQ(music->GetMusicFile()->GetClassId(), CPlugFileMidi::ClassId);
    EXPECT_EQ(music->GetMusicFile()->GetRefCount(), 1u);
    EXPECT_STREQ(music->GetMusicFileName().GetText(), theme.c_str());
    CPlugFileMusic* kept = music->GetMusicFile();
    EXPECT_FALSE(music->LoadMusicFile(splash.c_str()));
    EXPECT_EQ(music->GetMusicFile(), kept);
}

// Chunks 0x0901A000 to 0x0901A002 of old files give the same music as
// 0x0901C000 to 0x0901C002, and both are written back with the chunks of
// now, as a music built in memory is.
TEST(PlugMusic, OldChunksAreWrittenBackAsNewOnes)
{
    EXPECT_EQ(CPlugMusic::OldChunkFile, 0x0901A000u);
    const std::vector<u32> chunks = {0x01001000, 0x09001000, 0x09037000, 0x0901C000,
                                     0x0901C001, 0x0901C002, 0x0901C003};
    CMwNodRef<CPlugMusic> built(new CPlugMusic);
    ASSERT_EQ(built->GetChunkCount(), chunks.size());
    std::vector<u32> written;
    for (u32 i = 0; i < chunks.size(); ++i)
    {
        EXPECT_EQ(built->GetChunkId(i), chunks[i]);
        if (built->GetChunkFlags(chunks[i]) & MwChunk_Write)
            written.push_back(chunks[i]);
    }
    EXPECT_EQ(written, (std::vector<u32>{0x09001000, 0x09037000, 0x0901C001, 0x0901C002, 0x0901C003}));
    for (u32 old : {0x0901A000u, 0x0901A001u, 0x0901A002u})
        EXPECT_EQ(built->GetChunkFlags(old), u32(MwChunk_Read));

    CMwNodRef<CPlugFileMp3> mp3(new CPlugFileMp3);
    built->SetMusicFile(mp3.Get());
    built->SetHaveReverb(true);
    *built->GetMwIdPtr() = MwId::CreateFromName("Regatta");
    const std::vector<u8> expected = SaveScriptNod(built.Get());

    for (u32 base : {0x0901A000u, 0x0901C000u})
    {
        SCOPED_TRACE(base);
        CMwNodRef<CMwNod> read = LoadScriptNod(MusicBody(base, base + 1, base + 2, CPlugFileMp3::ClassId));
        ASSERT_TRUE(read && read->GetClassId() == CPlugMusic::ClassId);
        auto* music = static_cast<CPlugMusic*>(read.Get());
        ASSERT_NE(music->GetMusicFile(), nullptr);
        EXPECT_EQ(music->GetMusicFile()->GetClassId(), CPlugFileMp3::ClassId);
        EXPECT_EQ(music->GetMusicFile()->GetRefCount(), 1u);
        EXPECT_TRUE(music->HaveReverb());
        EXPECT_FALSE(music->HaveChorus());
        EXPECT_STREQ(music->GetMwIdPtr()->GetName().GetText(), "Regatta");
        EXPECT_EQ(SaveScriptNod(music), expected);
    }

    // A file that is neither MIDI nor mp3 fails the read; the file kept stays.
    CMwNodRef<CPlugFileStyle> style(new CPlugFileStyle);
    EXPECT_FALSE(AudioReadWith(*built, CPlugMusic::Chunk_FilePreload, AudioWordsAndNods({}, {style.Get()})));
    EXPECT_FALSE(AudioReadWith(*built, CPlugMusic::OldChunkFile, AudioWordsAndNods({}, {built.Get()})));
    EXPECT_EQ(built->GetMusicFile(), mp3.Get());

    // The whole music through an engine file (also a fuzz seed): once read
    // with its file, it asks the hook for its playing object.
    built->SetNeedPreload(true);
    static std::vector<CPlugAudio*> s_Asked;
    s_Asked.clear();
    CPlugAudio::AudioObjectHook = [](CPlugAudio* resource) -> s32
    {
        s_Asked.push_back(resource);
        return 0;
    };
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*built, "audio_music");
    CPlugAudio::AudioObjectHook = nullptr;
    ASSERT_TRUE(back && back->GetClassId() == CPlugMusic::ClassId);
    EXPECT_EQ(s_Asked, (std::vector<CPlugAudio*>{static_cast<CPlugAudio*>(back.Get())}));
    EXPECT_TRUE(static_cast<CPlugMusic*>(back.Get())->NeedPreload());
    EXPECT_NE(static_cast<CPlugMusic*>(back.Get())->GetMusicFile(), nullptr);
}

TEST(PlugInteractiveMusic, RequestsSendTheirNotices)
{
    CMwNodRef<CPlugInteractiveMusic> music(new CPlugInteractiveMusic);
    EXPECT_EQ(music->GetMemberCount(), 20u);
    EXPECT_EQ(music->GetMwIdPtr(), nullptr);
    CMwNodRef<CMusicNoticeLog> log(new CMusicNoticeLog);
    music->ListenerAdd(log.Get());
    CMwNodRef<CPlugMusicScheme> scheme(new CPlugMusicScheme);
    CMwNodRef<CPlugFileTemplate> templ(new CPlugFileTemplate);
    CMwNodRef<CPlugFileSegment> segment(new CPlugFileSegment);
    CMwNodRef<CPlugFileStyle> style(new CPlugFileStyle);

    EXPECT_EQ(MemberSet(*music, CPlugInteractiveMusic::Member_SetScheme, scheme.Get()), MwParam_Ok);
    EXPECT_EQ(MemberSet(*music, CPlugInteractiveMusic::Member_SetScheme, nullptr), MwParam_Ok);
    // A style, or none, plays nothing.
    EXPECT_EQ(MemberSet(*music, CPlugInteractiveMusic::Member_PlaySegment, style.Get()), MwParam_Ok);
    EXPECT_EQ(MemberSet(*music, CPlugInteractiveMusic::Member_PlaySegment, nullptr), MwParam_Ok);
    EXPECT_EQ(MemberSet(*music, CPlugInteractiveMusic::Member_PlaySegment, templ.Get()), MwParam_Ok);
    EXPECT_EQ(MemberSet(*music, CPlugInteractiveMusic::Member_PlaySegment, segment.Get()), MwParam_Ok);
    const CFastString motif("Fanfare");
    EXPECT_EQ(MemberSet(*music, CPlugInteractiveMusic::Member_PlayMotif, &motif), MwParam_Ok);
    EXPECT_EQ(log->m_Codes, (std::vector<u32>{0x0901D000, 0x0901D000, 0x0901D001, 0x0901D001, 0x0901D002}));
    EXPECT_EQ(log->m_Payloads[0], scheme.Get());
    EXPECT_EQ(log->m_Payloads[1], nullptr);
    EXPECT_EQ(log->m_Payloads[2], templ.Get());
    EXPECT_EQ(log->m_Payloads[3], segment.Get());
    EXPECT_EQ(log->m_Motif, "Fanfare");

    // Reads yield none; paths below the requests, and adds to them or to
    // the schemes, are refused and send nothing.
    EXPECT_EQ(AudioGetNod(*music, CPlugInteractiveMusic::Member_SetScheme), nullptr);
    EXPECT_EQ(MemberGet<CFastString>(*music, CPlugInteractiveMusic::Member_PlayMotif).GetLength(), 0u);
    for (u32 member : {CPlugInteractiveMusic::Member_SetScheme, CPlugInteractiveMusic::Member_PlaySegment,
                       CPlugInteractiveMusic::Member_PlayMotif})
    {
        EXPECT_NE(AudioPathSet(*music, {{member}, {CMwNod::IdNameMemberId}}, &motif), MwParam_Ok);
        EXPECT_NE(AudioPathAdd(*music, {{member}}, scheme.Get()), MwParam_Ok);
    }
    EXPECT_NE(AudioPathAdd(*music, {{CPlugInteractiveMusic::Member_Schemes}}, scheme.Get()), MwParam_Ok);
    EXPECT_EQ(music->GetSchemes().GetCount(), 0u);
    EXPECT_EQ(log->m_Codes.size(), 5u);
    music->ListenerRemove(log.Get());
}

TEST(PlugInteractiveMusic, SchemesAreOwnedAndRemovedInOrder)
{
    CMwNodRef<CPlugInteractiveMusic> music(new CPlugInteractiveMusic);
    CMwNodRef<CPlugMusicScheme> a(new CPlugMusicScheme), b(new CPlugMusicScheme), c(new CPlugMusicScheme);
    CMwNodRef<CPlugFileStyle> style(new CPlugFileStyle);
    a->SetStyle(style.Get());
    for (CPlugMusicScheme* scheme : {a.Get(), b.Get(), c.Get()})
        music->AddScheme(scheme);
    EXPECT_EQ(a->GetOwnerMusic(), music.Get());
    EXPECT_EQ(style->GetOwnerMusic(), music.Get());
    EXPECT_EQ(a->GetRefCount(), 2u);

    const u32 past = 3;
    EXPECT_NE(AudioPathSub(*music, {{CPlugInteractiveMusic::Member_Schemes}}, &past), MwParam_Ok);
    const u32 middle = 1;
    EXPECT_EQ(AudioPathSub(*music, {{CPlugInteractiveMusic::Member_Schemes}}, &middle), MwParam_Ok);
    ASSERT_EQ(music->GetSchemes().GetCount(), 2u);
    EXPECT_EQ(music->GetSchemes()[0], a.Get());
    EXPECT_EQ(music->GetSchemes()[1], c.Get());
    EXPECT_EQ(b->GetRefCount(), 1u);
    EXPECT_EQ(b->GetOwnerMusic(), nullptr);

    // A whole interactive music through an engine file: the schemes come
    // back with their owner and files.
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*music, "audio_interactive_music");
    ASSERT_TRUE(back && back->GetClassId() == CPlugInteractiveMusic::ClassId);
    auto* read = static_cast<CPlugInteractiveMusic*>(back.Get());
    ASSERT_EQ(read->GetSchemes().GetCount(), 2u);
    CPlugMusicScheme* first = read->GetSchemes()[0];
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(first->GetOwnerMusic(), read);
    ASSERT_NE(first->GetStyle(), nullptr);
    EXPECT_EQ(first->GetStyle()->GetOwnerMusic(), read);

    // Destroying the music leaves no scheme pointing at it.
    CMwNodRef<CPlugMusicScheme> outlives(first);
    back.Reset();
    EXPECT_EQ(outlives->GetOwnerMusic(), nullptr);
    EXPECT_EQ(outlives->GetStyle()->GetOwnerMusic(), nullptr);

    // Malformed scheme lists fail the read and keep the schemes.
    CMwNodRef<CPlugFileStyle> notScheme(new CPlugFileStyle);
    EXPECT_FALSE(AudioReadWith(*music, CPlugInteractiveMusic::ClassId, AudioWordsAndNods({0x40000000})));
    EXPECT_FALSE(
        AudioReadWith(*music, CPlugInteractiveMusic::ClassId, AudioWordsAndNods({1}, {notScheme.Get()})));
    EXPECT_EQ(music->GetSchemes().GetCount(), 2u);
}

TEST(PlugMusicScheme, FilesTakeTheOwnerAndTheirIds)
{
    CMwNodRef<CPlugInteractiveMusic> music(new CPlugInteractiveMusic);
    CMwNodRef<CPlugMusicScheme> scheme(new CPlugMusicScheme);
    EXPECT_EQ(scheme->GetMemberCount(), 6u);
    music->AddScheme(scheme.Get());

    // Replacing the style releases the previous one; the member set to none
    // leaves the scheme without.
    CMwNodRef<CPlugFileStyle> first(new CPlugFileStyle), second(new CPlugFileStyle);
    scheme->SetStyle(first.Get());
    EXPECT_EQ(first->GetRefCount(), 2u);
    EXPECT_EQ(MemberSet(*scheme, CPlugMusicScheme::Member_Style, second.Get()), MwParam_Ok);
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(second->GetOwnerMusic(), music.Get());
    CMwNodRef<CPlugFileChordMap> chordMap(new CPlugFileChordMap);
    EXPECT_NE(MemberSet(*scheme, CPlugMusicScheme::Member_Style, chordMap.Get()), MwParam_Ok);
    EXPECT_EQ(MemberSet(*scheme, CPlugMusicScheme::Member_Style, nullptr), MwParam_Ok);
    EXPECT_EQ(scheme->GetStyle(), nullptr);
    EXPECT_EQ(second->GetRefCount(), 1u);
    EXPECT_EQ(MemberSet(*scheme, CPlugMusicScheme::Member_ChordMap, chordMap.Get()), MwParam_Ok);
    EXPECT_EQ(chordMap->GetOwnerMusic(), music.Get());

    // Files added take the name before the first dot as their id.
    CMwNodRef<CSystemFidFile> fid1, fid2, fid3;
    CMwNodRef<CPlugFileTemplate> templ = NamedFile<CPlugFileTemplate>("Start.Calm.Wind.tpl", fid1);
    CMwNodRef<CPlugFileSegment> segment = NamedFile<CPlugFileSegment>("Finish.sgt", fid2);
    CMwNodRef<CPlugFileAudioScript> script = NamedFile<CPlugFileAudioScript>("Rules.spt", fid3);
    EXPECT_EQ(AudioPathAdd(*scheme, {{CPlugMusicScheme::Member_Templates}}, templ.Get()), MwParam_Ok);
    scheme->AddSegment(segment.Get());
    scheme->AddScript(script.Get());
    EXPECT_STREQ(templ->GetMwIdPtr()->GetName().GetText(), "Start");
    EXPECT_STREQ(segment->GetMwIdPtr()->GetName().GetText(), "Finish");
    EXPECT_EQ(templ->GetOwnerMusic(), music.Get());
    EXPECT_EQ(script->GetOwnerMusic(), music.Get());
    EXPECT_EQ(templ->GetRefCount(), 2u);
    EXPECT_NE(AudioPathAdd(*scheme, {{CPlugMusicScheme::Member_Templates}}, segment.Get()), MwParam_Ok);

    // Removals at or past the count do nothing; the lists keep their order.
    const u32 past = 1;
    for (u32 member : {CPlugMusicScheme::Member_Templates, CPlugMusicScheme::Member_Segments,
                       CPlugMusicScheme::Member_Scripts})
        EXPECT_NE(AudioPathSub(*scheme, {{member}}, &past), MwParam_Ok);
    EXPECT_EQ(scheme->GetTemplates().GetCount() + scheme->GetSegments().GetCount() +
                  scheme->GetScripts().GetCount(),
              3u);

    // Read back: the id, the files in their lists. The files came inline
    // (their bodies are empty) and their ids are not made from names.
    *scheme->GetMwIdPtr() = MwId::CreateFromName("Calm");
    CMwNodRef<CMwNod> back = LoadScriptNod(SaveScriptNod(scheme.Get()));
    ASSERT_TRUE(back && back->GetClassId() == CPlugMusicScheme::ClassId);
    auto* read = static_cast<CPlugMusicScheme*>(back.Get());
    EXPECT_STREQ(read->GetMwIdPtr()->GetName().GetText(), "Calm");
    // The owner came inline and went with the archive: the scheme forgot it.
    EXPECT_EQ(read->GetOwnerMusic(), nullptr);
    ASSERT_EQ(read->GetTemplates().GetCount(), 1u);
    EXPECT_EQ(read->GetTemplates()[0]->GetRefCount(), 1u);
    EXPECT_EQ(read->GetTemplates()[0]->GetMwIdPtr()->GetValue(), MwId().GetValue());
    ASSERT_EQ(read->GetScripts().GetCount(), 1u);
    EXPECT_EQ(read->GetStyle(), nullptr);
    ASSERT_NE(read->GetChordMap(), nullptr);
    EXPECT_EQ(read->GetChordMap()->GetOwnerMusic(), nullptr);

    const u32 zero = 0;
    EXPECT_EQ(AudioPathSub(*scheme, {{CPlugMusicScheme::Member_Templates}}, &zero), MwParam_Ok);
    EXPECT_EQ(scheme->GetTemplates().GetCount(), 0u);
}

// Malformed scheme chunks fail the read and leave the scheme as it was.
TEST(PlugMusicScheme, MalformedChunksFail)
{
    CMwNodRef<CPlugMusicScheme> scheme(new CPlugMusicScheme);
    CMwNodRef<CPlugFileTemplate> templ(new CPlugFileTemplate);
    scheme->AddTemplate(templ.Get());
    CMwNodRef<CPlugFileStyle> style(new CPlugFileStyle);
    CMwNodRef<CPlugFileSegment> segment(new CPlugFileSegment);
    CMwNodRef<CPlugMusicScheme> other(new CPlugMusicScheme);
    // None as a reference, and an id as its version 2 and an empty value.
    const u32 none = 0xFFFFFFFF;
    const struct
    {
        const char* m_Name;
        std::vector<u8> m_Bytes;
    } cases[] = {
        {"an owner that is no interactive music", AudioWordsAndNods({}, {other.Get()})},
        {"a segment as the style", AudioWordsAndNods({none, 2, 0}, {segment.Get()})},
        {"a style as the chord map", AudioWordsAndNods({none, 2, 0, none}, {style.Get()})},
        {"template count beyond the bytes", AudioWordsAndNods({none, 2, 0, none, none, 0x40000000})},
        {"a segment among the templates", AudioWordsAndNods({none, 2, 0, none, none, 1}, {segment.Get()})},
        {"a style among the scripts", AudioWordsAndNods({none, 2, 0, none, none, 0, 0, 1}, {style.Get()})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        EXPECT_FALSE(AudioReadWith(*scheme, CPlugMusicScheme::ClassId, c.m_Bytes));
        ASSERT_EQ(scheme->GetTemplates().GetCount(), 1u);
        EXPECT_EQ(scheme->GetTemplates()[0], templ.Get());
        EXPECT_EQ(scheme->GetStyle(), nullptr);
    }
}
