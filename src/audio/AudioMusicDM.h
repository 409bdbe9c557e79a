// CAudioMusicDM: a music played by a performance of its own (a synthesizer
// with a player) through its audio path, a streamed buffer of the sound
// device: activating the path plays the buffer, deactivating it stops it,
// and the path's volume is the buffer's volume. The path's buffer is the
// music's effect buffer. Abstract: the MIDI music gives the performance.
#pragma once

#include "audio/AudioMusic.h"

class CAudioMusicDM : public CAudioMusic
{
    MW_DECLARE_CLASS(CAudioMusicDM, 0x10007000)
public:
    CAudioMusicDM();
    ~CAudioMusicDM() override;

    // True while the playing segment plays (false without one).
    bool IsPlaying() override;
    // The base computation, then ApplyVolume.
    void UpdateVolume() override;
    // The path's volume, held to -10000..0; "AudioPort error : Unable to get
    // AudioPath" without a path.
    void ApplyVolume(s32 volume) override;

    CSoundBuffer* GetPathBuffer() const { return m_PathBuffer.Get(); }
    bool IsPathActive() const { return m_PathActive; }
    bool HasPlayingSegment() const { return m_PlayingSegment; }

protected:
    // Whether the performance still plays the playing segment.
    virtual bool IsSegmentPlaying() = 0;

    CSoundRef<CSoundBuffer> m_PathBuffer;
    bool m_PathActive = false;
    bool m_PlayingSegment = false;
};
