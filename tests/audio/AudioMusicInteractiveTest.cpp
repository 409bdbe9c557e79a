// The interactive music over a scripted backend that records every call (with
// the names of the objects it made) and answers motifs as scripted: the
// records built from the schemes, the transitions (intro, groove, end), the
// segment and motif choices, pause and stop, and the port's music that makes
// and plays it.
#include "audio/AudioMusicInteractive.h"
#include "audio/AudioPortFixture.h"
#include "audio/PlugFileChordMap.h"
#include "audio/PlugFileSegment.h"
#include "audio/PlugFileStyle.h"
#include "audio/PlugFileTemplate.h"
#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusicScheme.h"
#include "platform/sound/InteractiveMusicBackend.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// The scripted backend. Every object is named after what made it ("style
// Calm.sty", "composed A.tpl", "transition 1"...), and each call is recorded
// as a line with those names; the transition command reads Intro, Groove or
// End. Files named in m_Failing do not load; a style's motifs come from
// m_Motifs (by style file name), and its enumeration fails at m_EnumFailsAt.
class CScriptedInteractiveMusicBackend : public IInteractiveMusicBackend
{
public:
    InteractiveMusicHandle CreatePerformance(uint32_t channels) override
    {
        Call("CreatePerformance " + std::to_string(channels));
        return Make("performance");
    }
    bool HasAudioPath(InteractiveMusicHandle) override { return m_HasAudioPath; }
    void SetAudioPathActive(InteractiveMusicHandle, bool active) override
    {
        Call(active ? "ActivatePath" : "DeactivatePath");
    }
    void SetSearchFolder(InteractiveMusicHandle, const char* folder) override
    {
        Call(std::string("SetSearchFolder ") + folder);
    }
    InteractiveMusicHandle LoadStyle(InteractiveMusicHandle, const char* name) override
    {
        return Load("style", name);
    }
    InteractiveMusicHandle LoadChordMap(InteractiveMusicHandle, const char* name) override
    {
        return Load("chordmap", name);
    }
    InteractiveMusicHandle LoadTemplate(InteractiveMusicHandle, const char* name) override
    {
        return Load("template", name);
    }
    InteractiveMusicHandle LoadSegment(InteractiveMusicHandle, const char* name) override
    {
        return Load("segment", name);
    }
    InteractiveMusicHandle GetFirstBand(InteractiveMusicHandle style) override
    {
        Call("GetFirstBand " + Name(style));
        return Make("band of " + File(style));
    }
    void DownloadBand(InteractiveMusicHandle band, InteractiveMusicHandle) override
    {
        Call("DownloadBand " + Name(band));
    }
    EInteractiveMusicEnum EnumMotif(InteractiveMusicHandle style, uint32_t index, std::string& name) override
    {
        Call("EnumMotif " + Name(style) + " " + std::to_string(index));
        if (index == m_EnumFailsAt)
            return EInteractiveMusicEnum::Failed;
        const std::vector<std::string>& motifs = m_Motifs[File(style)];
        if (index >= motifs.size())
            return EInteractiveMusicEnum::End;
        name = motifs[index];
        return EInteractiveMusicEnum::Found;
    }
    InteractiveMusicHandle GetMotif(InteractiveMusicHandle style, const char* name) override
    {
        Call("GetMotif " + Name(style) + " " + name);
        for (const std::string& motif : m_Motifs[File(style)])
            if (motif == name)
                return Make("motif " + motif);
        return 0;
    }
    InteractiveMusicHandle ComposeFromTemplate(InteractiveMusicHandle style, InteractiveMusicHandle tmpl,
                                               uint32_t activity, InteractiveMusicHandle chordMap) override
    {
        Call("Compose " + Name(tmpl) + " with " + Name(style) + " " + std::to_string(activity) + " " +
             (chordMap ? Name(chordMap) : "no chordmap"));
        return Make("composed " + File(tmpl));
    }
    void SetRepeatsForever(InteractiveMusicHandle segment) override
    {
        Call("RepeatForever " + Name(segment));
    }
    InteractiveMusicHandle AutoTransition(InteractiveMusicHandle, InteractiveMusicHandle segment,
                                          EInteractiveMusicCommand command) override
    {
        const char* names[] = {"Groove", "?", "Intro", "?", "End"};
        Call("AutoTransition " + Name(segment) + " " + names[static_cast<u32>(command)]);
        return Make("transition " + std::to_string(++m_Transitions));
    }
    void PlayMotif(InteractiveMusicHandle, InteractiveMusicHandle motif) override
    {
        Call("PlayMotif " + Name(motif));
    }
    void StopAll(InteractiveMusicHandle) override { Call("StopAll"); }
    void Release(InteractiveMusicHandle object) override
    {
        Call("Release " + Name(object));
        EXPECT_EQ(m_Live.erase(object), 1u) << "released twice: " << object;
    }

    // The calls since the last Take, and forgets them.
    std::vector<std::string> Take() { return std::exchange(m_Calls, {}); }
    // Only the calls that start with the prefix.
    std::vector<std::string> Take(const std::string& prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& call : Take())
            if (call.rfind(prefix, 0) == 0)
                kept.push_back(call);
        return kept;
    }
    std::string Name(InteractiveMusicHandle object) const
    {
        auto found = m_Names.find(object);
        return found == m_Names.end() ? "?" : found->second;
    }
    size_t LiveCount() const { return m_Live.size(); }

    bool m_HasAudioPath = true;
    std::set<std::string> m_Failing;
    std::map<std::string, std::vector<std::string>> m_Motifs;
    uint32_t m_EnumFailsAt = ~0u;

private:
    void Call(const std::string& text) { m_Calls.push_back(text); }
    InteractiveMusicHandle Make(const std::string& name)
    {
        m_Names[++m_Last] = name;
        m_Live.insert(m_Last);
        return m_Last;
    }
    InteractiveMusicHandle Load(const std::string& kind, const char* file)
    {
        Call("Load " + kind + " " + file);
        return m_Failing.count(file) ? 0 : Make(kind + " " + file);
    }
    // The file part of an object's name.
    std::string File(InteractiveMusicHandle object) const
    {
        const std::string name = Name(object);
        return name.substr(name.rfind(' ') + 1);
    }

    std::vector<std::string> m_Calls;
    std::map<InteractiveMusicHandle, std::string> m_Names;
    std::set<InteractiveMusicHandle> m_Live;
    InteractiveMusicHandle m_Last = 0;
    u32 m_Transitions = 0;
};

template <class T>
CMwNodRef<T> MusicFile(const char* path)
{
    CMwNodRef<T> file(new T);
    file->ImportFromFile(CFastString(path)); // no such file: the path is kept
    return file;
}

// A port whose music system and composer are there whatever the machine
// has (the interactive music needs no sound font).
class CPortWithComposer : public CAudioPortDx8
{
protected:
    bool CreateMusicSystem() override { return true; }
    bool CreateComposer() override { return true; }
};

// Three schemes: "Calm" (a chord map, templates A and B, segments S and T),
// one without a style, and "Storm" (segment U).
class AudioMusicInteractive : public CAudioPortFixture
{
protected:
    AudioMusicInteractive()
    {
        m_Port->Shutdown();
        m_Port = new CPortWithComposer;
        m_Port->Init(nullptr);
        m_Port->SwitchOn();
        SetInteractiveMusicBackend(&m_Backend);
        m_Backend.m_Motifs["Calm.sty"] = {"Gulls", "Bell"};
        m_Calm->SetStyle(MusicFile<CPlugFileStyle>("C:\\Data\\Music\\Calm\\Calm.sty").Get());
        m_Calm->SetChordMap(MusicFile<CPlugFileChordMap>("C:\\Data\\Music\\Calm\\Calm.cdm").Get());
        m_Calm->AddTemplate(m_A.Get());
        m_Calm->AddTemplate(m_B.Get());
        m_Calm->AddSegment(m_S.Get());
        m_Calm->AddSegment(m_T.Get());
        m_Storm->SetStyle(MusicFile<CPlugFileStyle>("C:\\Data\\Music\\Storm\\Storm.sty").Get());
        m_Storm->AddSegment(m_U.Get());
        m_Music->AddScheme(m_Calm.Get());
        m_Music->AddScheme(m_NoStyle.Get());
        m_Music->AddScheme(m_Storm.Get());
    }
    ~AudioMusicInteractive() override
    {
        m_Port->Shutdown(); // the musics go while the backend is there
        EXPECT_EQ(m_Backend.LiveCount(), 0u) << "every object released";
        SetInteractiveMusicBackend(nullptr);
    }

    // The port makes the music and plays it.
    CAudioMusicInteractive* Start()
    {
        m_Port->PlayInteractiveMusic(m_Music.Get());
        auto* music = static_cast<CAudioMusicInteractive*>(m_Music->GetNativeMusic());
        EXPECT_TRUE(music && music->IsKindOf(CAudioMusicInteractive::ClassId));
        return music;
    }

    CScriptedInteractiveMusicBackend m_Backend;
    CMwNodRef<CPlugInteractiveMusic> m_Music{new CPlugInteractiveMusic};
    CMwNodRef<CPlugMusicScheme> m_Calm{new CPlugMusicScheme};
    CMwNodRef<CPlugMusicScheme> m_NoStyle{new CPlugMusicScheme};
    CMwNodRef<CPlugMusicScheme> m_Storm{new CPlugMusicScheme};
    CMwNodRef<CPlugFileTemplate> m_A = MusicFile<CPlugFileTemplate>("C:\\Data\\Music\\Calm\\A.tpl");
    CMwNodRef<CPlugFileTemplate> m_B = MusicFile<CPlugFileTemplate>("C:\\Data\\Music\\Calm\\B.tpl");
    CMwNodRef<CPlugFileSegment> m_S = MusicFile<CPlugFileSegment>("C:\\Data\\Music\\Calm\\S.sgt");
    CMwNodRef<CPlugFileSegment> m_T = MusicFile<CPlugFileSegment>("C:\\Data\\Music\\Calm\\T.sgt");
    CMwNodRef<CPlugFileSegment> m_U = MusicFile<CPlugFileSegment>("C:\\Data\\Music\\Storm\\U.sgt");
};
} // namespace

// Init builds a record per scheme with a style: composed segments per
// template first, then loaded segments, all repeating; the style's motif
// names go to its file (again on a second build).
TEST_F(AudioMusicInteractive, RecordsFromTheSchemesWithAStyle)
{
    CAudioMusicInteractive* music = Start();
    ASSERT_NE(music, nullptr);
    const std::vector<std::string> calls = m_Backend.Take();
    const std::vector<std::string> calm(calls.begin() + 1, calls.begin() + 24);
    EXPECT_EQ(calls[0], "CreatePerformance 128");
    EXPECT_EQ(calm, (std::vector<std::string>{
                        "SetSearchFolder C:\\Data\\Music\\Calm",
                        "Load style Calm.sty",
                        "GetFirstBand style Calm.sty",
                        "DownloadBand band of Calm.sty",
                        "EnumMotif style Calm.sty 0",
                        "EnumMotif style Calm.sty 1",
                        "EnumMotif style Calm.sty 2",
                        "Load chordmap Calm.cdm",
                        "Load template A.tpl",
                        "Compose template A.tpl with style Calm.sty 1 chordmap Calm.cdm",
                        "Release template A.tpl",
                        "RepeatForever composed A.tpl",
                        "Load template B.tpl",
                        "Compose template B.tpl with style Calm.sty 1 chordmap Calm.cdm",
                        "Release template B.tpl",
                        "RepeatForever composed B.tpl",
                        "Load segment S.sgt",
                        "RepeatForever segment S.sgt",
                        "Load segment T.sgt",
                        "RepeatForever segment T.sgt",
                        "SetSearchFolder C:\\Data\\Music\\Storm",
                        "Load style Storm.sty",
                        "GetFirstBand style Storm.sty",
                    }));
    ASSERT_EQ(music->GetRecordCount(), 2u) << "the scheme without a style has none";
    EXPECT_EQ(music->GetRecordScheme(0), 0);
    EXPECT_EQ(music->GetRecordScheme(1), 2);
    std::vector<std::string> names;
    for (InteractiveMusicHandle segment : music->GetRecordSegments(0))
        names.push_back(m_Backend.Name(segment));
    EXPECT_EQ(names, (std::vector<std::string>{"composed A.tpl", "composed B.tpl", "segment S.sgt",
                                               "segment T.sgt"}));
    EXPECT_EQ(m_Calm->GetStyle()->GetMotifs().GetCount(), 2u);

    music->BuildSchemes();
    const CExactArray<CFastString>& motifs = m_Calm->GetStyle()->GetMotifs();
    ASSERT_EQ(motifs.GetCount(), 4u);
    EXPECT_STREQ(motifs[2].GetText(), "Gulls");
    EXPECT_STREQ(motifs[3].GetText(), "Bell");
}

// A document that does not load leaves an empty slot that is never played;
// a failed motif enumeration stops there.
TEST_F(AudioMusicInteractive, FailedLoadsLeaveEmptySlots)
{
    m_Backend.m_Failing = {"B.tpl", "S.sgt", "Storm.sty"};
    m_Backend.m_EnumFailsAt = 1;
    CAudioMusicInteractive* music = Start();
    ASSERT_NE(music, nullptr);
    const std::vector<InteractiveMusicHandle>& calm = music->GetRecordSegments(0);
    ASSERT_EQ(calm.size(), 4u);
    EXPECT_NE(calm[0], 0u);
    EXPECT_EQ(calm[1], 0u);
    EXPECT_EQ(calm[2], 0u);
    EXPECT_NE(calm[3], 0u);
    EXPECT_EQ(m_Calm->GetStyle()->GetMotifs().GetCount(), 1u);
    ASSERT_EQ(music->GetRecordSegments(1).size(), 1u) << "segments load without their style";
    m_Backend.Take();

    m_Music->PlaySegment(m_S.Get());
    EXPECT_EQ(m_Backend.Take("AutoTransition"), std::vector<std::string>{});
    EXPECT_EQ(music->GetPlayingSegment(), 0u);
    m_Music->SetScheme(m_Storm.Get());
    m_Music->PlayMotif("Gulls");
    m_Music->PlaySegment(m_U.Get());
    EXPECT_EQ(m_Backend.Take("AutoTransition"), std::vector<std::string>{"AutoTransition segment U.sgt End"});
}

// Play starts scheme 0, item 0 with the intro; another segment of the same
// scheme comes with the groove, one of another scheme with the end; the pair
// that plays only marks the music started. A template's item is its place
// among the templates, a segment's comes after them.
TEST_F(AudioMusicInteractive, TransitionsIntroGrooveEnd)
{
    CAudioMusicInteractive* music = Start();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get()));
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(m_Backend.Take("AutoTransition"),
              std::vector<std::string>{"AutoTransition composed A.tpl Intro"});
    EXPECT_EQ(music->GetCurrentScheme(), 0);

    m_Music->PlaySegment(m_S.Get());
    EXPECT_EQ(music->GetPlayingItem(), 2);
    m_Music->PlaySegment(m_B.Get());
    EXPECT_EQ(music->GetPlayingItem(), 1);
    m_Music->PlaySegment(m_B.Get());
    m_Music->PlaySegment(m_U.Get()); // not in the current scheme
    EXPECT_EQ(m_Backend.Take(), (std::vector<std::string>{
                                    "Release transition 1",
                                    "AutoTransition segment S.sgt Groove",
                                    "Release transition 2",
                                    "AutoTransition composed B.tpl Groove",
                                }));

    m_Music->SetScheme(m_NoStyle.Get());
    EXPECT_EQ(music->GetCurrentScheme(), 0) << "a scheme without a style is ignored";
    m_Music->SetScheme(m_Storm.Get());
    EXPECT_EQ(music->GetCurrentScheme(), 2);
    EXPECT_EQ(music->GetPlayingScheme(), 0);
    m_Music->PlaySegment(m_U.Get());
    EXPECT_EQ(m_Backend.Take("AutoTransition"), std::vector<std::string>{"AutoTransition segment U.sgt End"});
    EXPECT_EQ(music->GetPlayingScheme(), 2);
    EXPECT_EQ(music->GetPlayingItem(), 0);
    EXPECT_EQ(m_Backend.Name(music->GetPlayingSegment()), "segment U.sgt");
}

// Pause forgets the segment while the performance goes on; Play again picks
// the same pair (no transition); Stop stops the performance and the music
// leaves the list.
TEST_F(AudioMusicInteractive, PauseAndStop)
{
    CAudioMusicInteractive* music = Start();
    ASSERT_NE(music, nullptr);
    m_Backend.Take();
    m_Port->PauseInteractiveMusic(m_Music.Get());
    EXPECT_TRUE(music->IsPaused());
    EXPECT_EQ(music->GetPlayingSegment(), 0u);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(m_Port->IsMusicPlaying(m_Music.Get()));
    m_Port->PlayInteractiveMusic(m_Music.Get());
    EXPECT_EQ(m_Backend.Name(music->GetPlayingSegment()), "composed A.tpl");
    EXPECT_EQ(m_Backend.Take(), std::vector<std::string>{}) << "nothing reaches the performance";

    m_Music->SetVolume(-1500);
    EXPECT_EQ(music->GetVolume(), 0) << "the resource's volume notice is not taken";
    music->UpdateVolume();
    EXPECT_EQ(music->GetVolume(), -1500);
    EXPECT_EQ(m_Backend.Take(), std::vector<std::string>{}) << "the volume is never applied";

    m_Port->StopInteractiveMusic(m_Music.Get());
    EXPECT_EQ(m_Backend.Take(), (std::vector<std::string>{"DeactivatePath", "StopAll"}));
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(m_Port->IsMusicPlaying(m_Music.Get()));
}

// Motifs come from the current scheme's style; none of that name logs a
// line; before any scheme is current, choices do nothing.
TEST_F(AudioMusicInteractive, MotifsAndChoicesBeforeAScheme)
{
    ASSERT_TRUE(m_Port->HasComposer());
    m_Port->NewMusic(m_Music.Get());
    auto* music = static_cast<CAudioMusicInteractive*>(m_Music->GetNativeMusic());
    ASSERT_NE(music, nullptr);
    m_Backend.Take();
    CLogCapture log;
    m_Music->PlaySegment(m_S.Get());
    m_Music->PlayMotif("Gulls");
    EXPECT_EQ(m_Backend.Take(), std::vector<std::string>{});
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(music->IsPlaying());

    m_Music->SetScheme(m_Calm.Get());
    m_Music->PlayMotif("Bell");
    EXPECT_EQ(m_Backend.Take("PlayMotif"), std::vector<std::string>{"PlayMotif motif Bell"});
    m_Music->PlayMotif("Thunder");
    EXPECT_EQ(log.Text(), "Unable to play motif.\r\n");
    m_Music->SetScheme(m_Storm.Get());
    m_Music->PlayMotif("Bell");
    EXPECT_EQ(log.Text(), "Unable to play motif.\r\nUnable to play motif.\r\n");
    EXPECT_EQ(m_Backend.Take("PlayMotif"), std::vector<std::string>{});

    // Motifs kept in a record play by index once the music has started.
    music->LoadMotif(0, "Gulls");
    music->LoadMotif(0, "Thunder");
    music->LoadMotif(2, "Gulls"); // Storm's style has no motifs
    EXPECT_EQ(music->GetRecordMotifCount(0), 1u);
    EXPECT_EQ(music->GetRecordMotifCount(1), 0u);
    music->PlayMotifByIndex(0, 0);
    EXPECT_EQ(m_Backend.Take("PlayMotif"), std::vector<std::string>{}) << "not started";
    m_Port->PlayInteractiveMusic(m_Music.Get());
    music->PlayMotifByIndex(0, 1);
    music->PlayMotifByIndex(2, 0);
    music->PlayMotifByIndex(0, 0);
    EXPECT_EQ(m_Backend.Take("PlayMotif"), std::vector<std::string>{"PlayMotif motif Gulls"});
}

// Without an audio path nothing is built and Stop ends at the log line.
TEST_F(AudioMusicInteractive, NoAudioPath)
{
    m_Backend.m_HasAudioPath = false;
    CLogCapture log;
    CAudioMusicInteractive* music = Start();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetRecordCount(), 0u);
    EXPECT_EQ(m_Backend.Take("Load"), std::vector<std::string>{});
    music->Stop();
    EXPECT_EQ(log.Text(), "AudioPort error : Unable to get AudioPath\r\n"
                          "AudioPort error : Unable to get AudioPath\r\n");
    EXPECT_EQ(m_Backend.Take("StopAll"), std::vector<std::string>{});
}

// The game's backend: every document loads as an empty object, no style has
// motifs, the choices run and nothing is heard.
TEST_F(AudioMusicInteractive, TheSilentBackendRunsTheChoices)
{
    SetInteractiveMusicBackend(nullptr);
    CAudioMusicInteractive* music = Start();
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->GetRecordCount(), 2u);
    for (InteractiveMusicHandle segment : music->GetRecordSegments(0))
        EXPECT_NE(segment, 0u);
    EXPECT_EQ(m_Calm->GetStyle()->GetMotifs().GetCount(), 0u);
    EXPECT_NE(music->GetTransitionSegment(), 0u);
    m_Music->SetScheme(m_Storm.Get());
    m_Music->PlaySegment(m_U.Get());
    EXPECT_EQ(music->GetPlayingScheme(), 2);
    CLogCapture log;
    m_Music->PlayMotif("Gulls");
    EXPECT_EQ(log.Text(), "Unable to play motif.\r\n");
    m_Port->StopInteractiveMusic(m_Music.Get());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(m_Backend.LiveCount(), 0u) << "the scripted backend took no part";
}

// Without the composer the port makes no interactive music.
TEST(AudioMusicInteractivePort, NeedsTheComposer)
{
    class CPortWithoutComposer : public CAudioPortDx8
    {
    protected:
        bool CreateComposer() override { return false; }
    };
    CSoundRef<CSoundDeviceHeadless> device = CSoundRef<CSoundDeviceHeadless>::Adopt(new CSoundDeviceHeadless);
    SetSoundStartupDevice(CSoundRef<ISoundDevice>(device.Get()));
    CMwNodRef<CAudioPortDx8> port(new CPortWithoutComposer);
    port->Init(nullptr);
    port->SwitchOn();
    CMwNodRef<CPlugInteractiveMusic> music(new CPlugInteractiveMusic);
    CMwNodRef<CPlugMusicScheme> scheme(new CPlugMusicScheme);
    music->AddScheme(scheme.Get());
    port->PlayInteractiveMusic(music.Get());
    EXPECT_EQ(music->GetNativeMusic(), nullptr);
    EXPECT_EQ(port->GetMusicObjectCount(), 0u);
    port = nullptr;
    SetSoundStartupDevice(nullptr);
}
