// The MIDI player of the music: a General MIDI synthesizer with sixteen
// channels and a standard MIDI file player over FluidSynth. It has no audio
// driver and no thread of its own: the player is timed by the samples the
// synthesizer renders, so the music moves on exactly as fast as its caller
// renders it (the music object refills a streamed buffer of the sound device
// from the scheduler, so playback follows the frame clock).
//
// Output: interleaved signed 16-bit stereo at SampleRate.
//
// Loading reads a standard MIDI file (from a native path or from bytes); the
// bytes are checked first (header, chunk sizes within the data, at least one
// track, at most MaxFileBytes) and bad ones are refused with a message.
// Playing seeks to the start point (0, or the tick a pause left) and plays
// the file repeats + 1 times (endless with RepeatForever); Stop silences the
// notes at once and keeps the tick it reached. A file shorter than
// MinLoopSeconds (its events walked with their tempo changes; a track that
// cannot be walked counts up to where it breaks) plays one pass only: the
// player would otherwise start it over without end within one rendered block.
#pragma once

#include "platform/sound/SoundDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IMidiSynth : public CSoundCounted
{
public:
    static constexpr uint32_t SampleRate = 44100;
    static constexpr uint32_t Channels = 2;
    static constexpr uint32_t MidiChannels = 16;
    static constexpr int32_t RepeatForever = -1;
    static constexpr size_t MaxFileBytes = 16u << 20;
    static constexpr double MinLoopSeconds = 0.05;

    // False (and the reason in error) when the file cannot be read or is not
    // a standard MIDI file; the previous segment is then kept.
    virtual bool LoadFile(const char* nativePath, std::string* error = nullptr) = 0;
    virtual bool LoadMemory(const void* data, size_t bytes, std::string* error = nullptr) = 0;
    virtual bool HasSegment() const = 0;
    // The segment's length in seconds at its tempos (0 without one).
    virtual double GetSegmentSeconds() const = 0;

    // Repeats after the first pass: 0 one pass, RepeatForever endless.
    virtual void SetRepeats(int32_t repeats) = 0;
    // Where the next Play starts, in ticks of the file.
    virtual void SetStartPoint(uint32_t tick) = 0;
    virtual uint32_t GetStartPoint() const = 0;
    // Starts the segment from the start point; false without a segment.
    virtual bool Play() = 0;
    // Stops the player and silences every note; the tick stays readable.
    virtual void Stop() = 0;
    // True from Play until Stop or the end of the last pass.
    virtual bool IsPlaying() const = 0;
    // The player's position in ticks (the seek point of a pause).
    virtual uint32_t GetTick() const = 0;

    // Renders frames sample frames (Channels samples each) into out; the
    // player moves on by that much time. Silence when nothing plays.
    virtual void Render(int16_t* out, uint32_t frames) = 0;

    // The gain Render applies to what the synthesizer makes (1 at first,
    // what the synthesizer renders as it is); a sample pushed past full
    // scale is held at full scale. Negative gains count as 0.
    virtual void SetGain(float gain) = 0;
    virtual float GetGain() const = 0;
};

// The General MIDI sound font found in folder: fluid-soundfont-gm's
// ("FluidR3_GM.sf2") when there, else TimGM6mb's, else the first ".sf2" file;
// empty when there is none.
std::string MidiFindSoundFont(const char* folder = "/usr/share/sounds/sf2");

// A synthesizer with the sound font loaded; null (and the reason in error)
// when the font cannot be loaded.
CSoundRef<IMidiSynth> MidiCreateSynthFluid(const char* soundFontPath, std::string* error = nullptr);

// The check LoadMemory makes: a standard MIDI file whose chunks lie within
// the bytes, with at least one track.
bool MidiIsStandardFile(const void* data, size_t bytes, std::string* error = nullptr);

// The length in seconds of the standard MIDI file's events at its tempos
// (500000 microseconds a beat until a tempo event); 0 when the bytes are
// not a standard MIDI file.
double MidiFileSeconds(const void* data, size_t bytes);
