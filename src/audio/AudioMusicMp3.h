// CAudioMusicMp3: a music resource whose file is an mp3 file, played by a
// "graph": the file's decoder (the media layer, IPlatformMedia) and a
// streamed buffer of the port's sound device in the stream's rate and
// channels, one second long, refilled half a second at a time by a
// per-frame command (update buffer 22) while the graph runs. The graph has
// no effect chain.
//
// The graph completes once the decoder reached the end of the file and
// every decoded sample was played; a paused graph has not completed, so a
// paused mp3 still plays as far as the port is concerned. The port's update
// rewinds a looping mp3 that completed (Rewind) and it plays on.
//
// Volume: the resource's Volume (ducked) plus the port's music volume taken
// as 0 when positive, held to -10000. Play and Stop log how long they took
// ("Time Play : ", "Time Stop : ", live milliseconds in grouped decimal).
#pragma once

#include "audio/AudioMusic.h"

#include <memory>
#include <vector>

class CPlugMusic;
class IPlatformMedia;

class CAudioMusicMp3 : public CAudioMusic
{
    MW_DECLARE_CLASS(CAudioMusicMp3, 0x1000A000)
public:
    CAudioMusicMp3();
    // The graph is released.
    ~CAudioMusicMp3() override;

    // The port becomes a dependant of the resource; the music keeps the port
    // and binds the resource; with NeedPreload the graph is built at once.
    // The second argument is not read.
    void Init(CAudioPort* port, void* unused, CPlugMusic* resource);
    // Opens the music file's decoder and makes its buffer, both halves
    // filled; no graph (a log line) when the file does not open or its sound
    // does not fit a buffer.
    void BuildGraph();
    // Back to the start of the file; a running graph plays on from there.
    void Rewind();

    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() override;
    void UpdateVolume() override;
    void ApplyVolume(s32 volume) override;
    // Without a pause and unless NeedPreload, the graph is released.
    void OnStopped() override;

    // The refill command's method.
    void StreamStep();

    bool HasGraph() const { return m_Media != nullptr; }
    bool IsGraphRunning() const { return m_Running; }
    bool IsGraphComplete() const { return m_Complete; }
    CSoundBuffer* GetGraphBuffer() const { return m_Buffer.Get(); }
    // The last volume the graph was given (1 before any).
    s32 GetAppliedVolume() const { return m_AppliedVolume; }

private:
    void ReleaseGraph();
    void RunGraph();
    // Stops the buffer (the cursor stays) and the refills.
    void HaltGraph();
    // Decoded sound into half of the buffer; silence past the end of the file.
    void FillHalf(u32 half);
    // Position 0: the decoder rewound, both halves filled again, cursor at 0.
    void SeekToStart();
    CPlugMusic* GetMusicResource() const;

    std::unique_ptr<IPlatformMedia> m_Media;
    CSoundRef<CSoundBuffer> m_Buffer;
    CMwNodRef<CMwCmdFastCall> m_StreamCmd;
    u32 m_HalfBytes = 0;
    u32 m_FrameBytes = 0;
    u32 m_NextHalf = 0;
    // Decoded samples not yet in the buffer.
    std::vector<int16_t> m_Pending;
    size_t m_PendingStart = 0;
    // Bytes of the file's sound written to the buffer, and played, since the start.
    u64 m_WrittenBytes = 0;
    u64 m_PlayedBytes = 0;
    u32 m_LastCursor = 0;
    bool m_EndOfFile = false;
    bool m_Complete = false;
    bool m_Running = false;
    s32 m_AppliedVolume = 1;
};
