// The interactive music backend: what an interactive music needs of a music
// composition engine. A performance plays segments through its own default
// audio path; its loader finds documents by file name in a search folder:
// styles (with their bands and motifs), chord maps, templates and segments.
// A composer makes a segment from a template with a style and a chord map,
// and moves from the playing music to a new segment on the next measure
// through a transition segment it composes for a command (intro, groove,
// end). A motif of a style plays over the music as a secondary segment.
//
// Objects are handles (0: none) owned by the caller, given back through
// Release. The documents' formats are the platform's own; on Linux there is
// no engine for them: the silent backend answers every load with an empty
// object, knows no motif and plays nothing, so that an interactive music's
// choices run without being heard. Tests set a backend of their own.
#pragma once

#include <cstdint>
#include <string>

using InteractiveMusicHandle = uint32_t;

// The command of a transition, with the composition engine's values.
enum class EInteractiveMusicCommand : uint32_t
{
    Groove = 0, // within the scheme that plays
    Intro = 2,  // the first segment
    End = 4,    // out of the scheme that plays, into another
};

// The answer of a motif enumeration.
enum class EInteractiveMusicEnum : uint32_t
{
    Found,  // the name at the index
    End,    // no motif at that index or past it
    Failed, // the enumeration failed
};

class IInteractiveMusicBackend
{
public:
    virtual ~IInteractiveMusicBackend() = default;

    // A performance of the given number of channels with its loader and its
    // default audio path; 0 when it cannot be made.
    virtual InteractiveMusicHandle CreatePerformance(uint32_t channels) = 0;
    // Whether the performance's default audio path can be had.
    virtual bool HasAudioPath(InteractiveMusicHandle performance) = 0;
    virtual void SetAudioPathActive(InteractiveMusicHandle performance, bool active) = 0;
    // The folder the performance's loader finds documents in (added to the
    // folders it has).
    virtual void SetSearchFolder(InteractiveMusicHandle performance, const char* folder) = 0;

    // Documents by file name (no folder); 0 when one does not load.
    virtual InteractiveMusicHandle LoadStyle(InteractiveMusicHandle performance, const char* fileName) = 0;
    virtual InteractiveMusicHandle LoadChordMap(InteractiveMusicHandle performance, const char* fileName) = 0;
    virtual InteractiveMusicHandle LoadTemplate(InteractiveMusicHandle performance, const char* fileName) = 0;
    virtual InteractiveMusicHandle LoadSegment(InteractiveMusicHandle performance, const char* fileName) = 0;

    // The style's first band (0 when it has none), and its instruments
    // handed to the performance.
    virtual InteractiveMusicHandle GetFirstBand(InteractiveMusicHandle style) = 0;
    virtual void DownloadBand(InteractiveMusicHandle band, InteractiveMusicHandle performance) = 0;
    // The name of the style's motif at the index.
    virtual EInteractiveMusicEnum EnumMotif(InteractiveMusicHandle style, uint32_t index,
                                            std::string& name) = 0;
    // The style's motif of that name; 0 when it has none.
    virtual InteractiveMusicHandle GetMotif(InteractiveMusicHandle style, const char* name) = 0;

    // A segment composed from the template with the style and the chord map
    // (0: none) at the given activity; 0 when none is made.
    virtual InteractiveMusicHandle ComposeFromTemplate(InteractiveMusicHandle style,
                                                       InteractiveMusicHandle tmpl, uint32_t activity,
                                                       InteractiveMusicHandle chordMap) = 0;
    virtual void SetRepeatsForever(InteractiveMusicHandle segment) = 0;
    // Plays a transition for the command on the next measure, then the
    // segment; answers the transition segment (0: none).
    virtual InteractiveMusicHandle AutoTransition(InteractiveMusicHandle performance,
                                                  InteractiveMusicHandle segment,
                                                  EInteractiveMusicCommand command) = 0;
    // Plays the motif over the music, on the next beat.
    virtual void PlayMotif(InteractiveMusicHandle performance, InteractiveMusicHandle motif) = 0;
    // Stops everything the performance plays.
    virtual void StopAll(InteractiveMusicHandle performance) = 0;

    virtual void Release(InteractiveMusicHandle object) = 0;
};

// Every load answers an empty object, no style has a band or a motif,
// nothing is heard.
class CInteractiveMusicBackendSilent : public IInteractiveMusicBackend
{
public:
    InteractiveMusicHandle CreatePerformance(uint32_t channels) override;
    bool HasAudioPath(InteractiveMusicHandle performance) override;
    void SetAudioPathActive(InteractiveMusicHandle, bool) override {}
    void SetSearchFolder(InteractiveMusicHandle, const char*) override {}
    InteractiveMusicHandle LoadStyle(InteractiveMusicHandle, const char*) override { return NewObject(); }
    InteractiveMusicHandle LoadChordMap(InteractiveMusicHandle, const char*) override { return NewObject(); }
    InteractiveMusicHandle LoadTemplate(InteractiveMusicHandle, const char*) override { return NewObject(); }
    InteractiveMusicHandle LoadSegment(InteractiveMusicHandle, const char*) override { return NewObject(); }
    InteractiveMusicHandle GetFirstBand(InteractiveMusicHandle) override { return 0; }
    void DownloadBand(InteractiveMusicHandle, InteractiveMusicHandle) override {}
    EInteractiveMusicEnum EnumMotif(InteractiveMusicHandle, uint32_t, std::string&) override
    {
        return EInteractiveMusicEnum::End;
    }
    InteractiveMusicHandle GetMotif(InteractiveMusicHandle, const char*) override { return 0; }
    InteractiveMusicHandle ComposeFromTemplate(InteractiveMusicHandle, InteractiveMusicHandle, uint32_t,
                                               InteractiveMusicHandle) override
    {
        return NewObject();
    }
    void SetRepeatsForever(InteractiveMusicHandle) override {}
    InteractiveMusicHandle AutoTransition(InteractiveMusicHandle, InteractiveMusicHandle,
                                          EInteractiveMusicCommand) override
    {
        return NewObject();
    }
    void PlayMotif(InteractiveMusicHandle, InteractiveMusicHandle) override {}
    void StopAll(InteractiveMusicHandle) override {}
    void Release(InteractiveMusicHandle) override {}

private:
    InteractiveMusicHandle NewObject();

    InteractiveMusicHandle m_Last = 0;
};

// The backend the interactive musics made from now on play through: the
// one set by SetInteractiveMusicBackend, else the process's silent backend.
IInteractiveMusicBackend& GetInteractiveMusicBackend();
// Null: back to the silent backend. The caller keeps the backend alive
// while musics made with it live.
void SetInteractiveMusicBackend(IInteractiveMusicBackend* backend);
