// CAudioMusicMidi: a music resource whose file is a standard MIDI file,
// played as one segment by a General MIDI synthesizer of its own
// (IMidiSynth, sixteen channels) into its audio path, a streamed buffer of
// the port's sound device: one second long, refilled half a second at a
// time by a per-frame command (update buffer 22) as the play cursor leaves
// a half, so the player moves on with the frames' clock.
//
// Play starts the segment from its start point (endless for a looping
// resource, one pass otherwise); Pause keeps the player's tick as the start
// point, so the next Play resumes there; Stop puts the start point back to
// the beginning. A segment that has ended stops its path at the next refill.
// The port's music volume scales what the synthesizer renders (the path's
// own volume is the music's).
#pragma once

#include "audio/AudioMusicDM.h"
#include "platform/sound/MidiSynthFluid.h"

class CPlugMusic;

class CAudioMusicMidi : public CAudioMusicDM
{
    MW_DECLARE_CLASS(CAudioMusicMidi, 0x10008000)
public:
    CAudioMusicMidi();
    // The path's buffer and the refill command go.
    ~CAudioMusicMidi() override;

    // The port becomes a dependant of the resource; a synthesizer over the
    // sound font; the segment loaded from the music file's path; the
    // resource bound; the path's buffer made on the device, inactive, as the
    // effect buffer ("AudioPort error : Unable to get AudioPath" when it
    // cannot be made); the volume applied.
    void Init(CAudioPort* port, const char* soundFontPath, ISoundDevice* device, CPlugMusic* resource);

    void Play() override;
    void Pause() override;
    void Stop() override;

    // The refill command's method.
    void StreamStep();

    IMidiSynth* GetSynth() const { return m_Synth.Get(); }
    bool HasSegment() const { return m_Synth && m_Synth->HasSegment(); }
    // The gain of the port's music volume (hundredths of a decibel, up to
    // +10 dB; the lowest volume is silence), which the synthesizer applies
    // to what it renders into the path.
    float MasterGain() const;
    // Bytes of half the path's buffer (half a second of sound).
    static constexpr u32 HalfBufferBytes = IMidiSynth::SampleRate / 2 * IMidiSynth::Channels * 2;

protected:
    bool IsSegmentPlaying() override;

private:
    // Fills both halves from the start and plays the buffer, looping, with
    // the refill command installed; deactivating stops both.
    void ActivatePath();
    void DeactivatePath();
    void FillHalf(u32 half);

    CSoundRef<IMidiSynth> m_Synth;
    CMwNodRef<CMwCmdFastCall> m_StreamCmd;
    // The half the cursor must leave before it is refilled (0 or 1).
    u32 m_NextHalf = 0;
};
