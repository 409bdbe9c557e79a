/*
 * Streams a decoded music file through a looping two-half sound buffer on the device of a
 * CAudioPortDx8 port. BuildGraph opens the file with the platform media reader, checks its format
 * and makes the buffer; Init calls it for preloaded resources, and Play calls it otherwise.
 * RunGraph plays the buffer and installs an update command running StreamStep, which refills the
 * half the cursor left and counts played bytes until every decoded byte has sounded. HaltGraph
 * stops both, SeekToStart rewinds the reader and fills the buffer again, and OnStopped releases
 * everything unless the music is paused or preloaded.
 */
#include "audio/AudioMusicMp3.h"

#include "audio/AudioLog.h"
#include "audio/AudioPortDx8.h"
#include "audio/PlugMusic.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "platform/Media.h"
#include "system/SystemFileStream.h"

#include <algorithm>
#include <cstring>
#include <string>

MW_REGISTER_CLASS(CAudioMusicMp3, CAudioMusic)

namespace
{
u32 LiveTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? core->GetTimer().GetLiveTime() : 0;
}

void LogElapsed(const char* what, u32 start)
{
    LogLine.Clear();
    // Unsigned subtraction keeps the difference right across a wrap of the live time.
    LogLine << what << static_cast<u32>(LiveTime() - start) << "\r\n";
    LogFlush();
}
} // namespace

CAudioMusicMp3::CAudioMusicMp3() = default;

CAudioMusicMp3::~CAudioMusicMp3()
{
    ReleaseGraph();
}

CPlugMusic* CAudioMusicMp3::GetMusicResource() const
{
    return m_Resource && m_Resource->IsKindOf(CPlugMusic::ClassId) ? static_cast<CPlugMusic*>(m_Resource)
                                                                   : nullptr;
}

// The second argument is ignored.
void CAudioMusicMp3::Init(CAudioPort* port, void*, CPlugMusic* resource)
{
    if (resource && port)
        resource->DependantAdd(port);
    m_Port = port;
    SetResource(resource);
    if (resource && resource->NeedPreload())
        BuildGraph();
}

// ---------------------------------------------------------------------------
// The graph

void CAudioMusicMp3::BuildGraph()
{
    CPlugMusic* music = GetMusicResource();
    ISoundDevice* device = m_Port && m_Port->IsKindOf(CAudioPortDx8::ClassId)
                               ? static_cast<CAudioPortDx8*>(m_Port)->GetDevice()
                               : nullptr;
    if (!music || !device)
        return;
    const CFastString name = music->GetMusicFileName();
    CFastString native;
    // This message is kept when no native path is found; the opening call may overwrite it, and
    // the checks below clear it only for a usable sound.
    std::string error = "file not found";
    std::unique_ptr<IPlatformMedia> media;
    if (GetNativeFilePath(name.GetText(), native))
        media = PlatformOpenMediaFile(native.GetText(), &error);
    const SPlatformMediaInfo* info = media ? &media->GetInfo() : nullptr;
    // Only mono or stereo sound within the device's frequency range is accepted.
    if (info && (!info->m_HasAudio || info->m_Channels < 1 || info->m_Channels > 2 ||
                 info->m_SampleRate < SoundFrequencyMin || info->m_SampleRate > SoundFrequencyMax))
        error = "no sound a buffer can play";
    else if (info)
        error.clear();
    if (!error.empty())
    {
        LogLine.Clear();
        LogLine << "AudioPort error : Unable to build graph for " << name.GetText() << " : " << error.c_str()
                << "\r\n";
        LogFlush();
        return;
    }

    SSoundBufferDescription description;
    description.m_Flags = SoundBuffer_CtrlVolume | SoundBuffer_GetCurrentPosition2 | SoundBuffer_LocSoftware;
    description.m_Format.m_FormatTag = SoundFormat_Pcm;
    description.m_Format.m_Channels = static_cast<u16>(info->m_Channels);
    description.m_Format.m_SamplesPerSec = info->m_SampleRate;
    description.m_Format.m_BitsPerSample = 16;
    description.m_Format.m_BlockAlign = static_cast<u16>(info->m_Channels * 2);
    description.m_Format.m_AvgBytesPerSec = info->m_SampleRate * info->m_Channels * 2;
    const u32 frameBytes = description.m_Format.m_BlockAlign;
    // Half a second rounded down to whole frames. Example: 11025 Hz mono gives 22050 bytes per
    // second, halved to 11025 and rounded down to 11024 for 2-byte frames; the buffer is twice
    // that.
    const u32 half = (description.m_Format.m_AvgBytesPerSec >> 1) / frameBytes * frameBytes;
    description.m_BufferBytes = 2 * half;
    CSoundRef<CSoundBuffer> buffer;
    if (SoundFailed(device->CreateSoundBuffer(description, buffer)) || !buffer)
    {
        AudioLogLine("AudioPort error : Unable to create DirectSoundBuffer");
        return;
    }
    // The reader is stored only once the buffer exists, and ReleaseGraph clears both, so a set
    // m_Media means the graph is built.
    m_Media = std::move(media);
    m_Buffer = buffer;
    m_HalfBytes = half;
    m_FrameBytes = frameBytes;
    m_Running = false;
    // Both halves are filled from the file's start here, so RunGraph can play at once.
    SeekToStart();
    UpdateVolume();
}

void CAudioMusicMp3::ReleaseGraph()
{
    HaltGraph();
    m_Buffer = nullptr;
    m_Media.reset();
    m_Pending.clear();
    m_PendingStart = 0;
    m_EndOfFile = false;
    m_Complete = false;
    m_AppliedVolume = 1;
}

void CAudioMusicMp3::RunGraph()
{
    // Set even when there is nothing to play, so a Rewind after completion starts playback again.
    m_Running = true;
    if (!m_Buffer || m_Complete)
        return;
    u32 cursor = 0;
    m_Buffer->GetCurrentPosition(&cursor, nullptr);
    // The cursor is read before Play so that StreamStep counts only the bytes played from now on.
    m_LastCursor = cursor;
    m_Buffer->Play(SoundPlay_Looping);
    if (!m_StreamCmd)
    {
        m_StreamCmd = new CMwCmdFastCall(this, &CAudioMusicMp3::StreamStep);
        m_StreamCmd->SetScheme(EMwScheme_Update);
    }
    m_StreamCmd->Install();
}

void CAudioMusicMp3::HaltGraph()
{
    m_Running = false;
    if (m_StreamCmd)
    {
        m_StreamCmd->Uninstall();
        m_StreamCmd.Reset();
    }
    if (m_Buffer)
        m_Buffer->Stop();
}

void CAudioMusicMp3::SeekToStart()
{
    if (!m_Media || !m_Buffer)
        return;
    m_Media->Rewind();
    m_Pending.clear();
    m_PendingStart = 0;
    m_EndOfFile = false;
    m_Complete = false;
    m_WrittenBytes = 0;
    m_PlayedBytes = 0;
    m_LastCursor = 0;
    m_Buffer->SetCurrentPosition(0);
    FillHalf(0);
    FillHalf(1);
    m_NextHalf = 0;
}

void CAudioMusicMp3::Rewind()
{
    if (!m_Media)
        return;
    // The running state is kept: a halted graph is only set back to the start, while a running
    // one, including one that had completed, plays again.
    const bool running = m_Running;
    SeekToStart();
    if (running)
        RunGraph();
}

void CAudioMusicMp3::FillHalf(u32 half)
{
    void* first = nullptr;
    void* second = nullptr;
    u32 firstBytes = 0;
    u32 secondBytes = 0;
    if (!m_Buffer || SoundFailed(m_Buffer->Lock(half * m_HalfBytes, m_HalfBytes, first, firstBytes, second,
                                                secondBytes, 0)))
        return;
    for (auto [region, bytes] : {std::pair{first, firstBytes}, std::pair{second, secondBytes}})
    {
        auto* out = static_cast<u8*>(region);
        u32 done = 0;
        while (out && done < bytes)
        {
            // Pending samples are read again only once used up; any read result other than Frame
            // marks the end of file.
            if (m_PendingStart >= m_Pending.size() && !m_EndOfFile)
            {
                m_PendingStart = 0;
                m_Pending.clear();
                if (m_Media->ReadAudio(m_Pending) != EPlatformMediaRead::Frame)
                {
                    m_Pending.clear();
                    m_EndOfFile = true;
                }
            }
            const size_t available = (m_Pending.size() - m_PendingStart) * sizeof(int16_t);
            // A read that yields no samples is read past; at the end of file the rest of the
            // region is zero-filled, and that padding is not counted in m_WrittenBytes.
            if (available == 0)
            {
                if (m_EndOfFile)
                {
                    std::memset(out + done, 0, bytes - done);
                    break;
                }
                continue;
            }
            // n counts bytes while m_PendingStart counts int16 samples, hence the division.
            const u32 n = static_cast<u32>(std::min<size_t>(available, bytes - done));
            std::memcpy(out + done, m_Pending.data() + m_PendingStart, n);
            m_PendingStart += n / sizeof(int16_t);
            done += n;
            m_WrittenBytes += n;
        }
    }
    m_Buffer->Unlock(first, firstBytes, second, secondBytes);
}

void CAudioMusicMp3::StreamStep()
{
    if (!m_Buffer || m_HalfBytes == 0)
        return;
    u32 cursor = 0;
    if (SoundFailed(m_Buffer->GetCurrentPosition(&cursor, nullptr)))
        return;
    const u32 size = 2 * m_HalfBytes;
    // The cursor's distance since the last step, modulo the buffer size, so a wrap counts.
    // Example: size 176400, last 170000 and cursor 5000 give 11400 bytes played.
    m_PlayedBytes += (cursor + size - m_LastCursor % size) % size;
    m_LastCursor = cursor;
    // The zero padding after the end of file keeps playing until the played count reaches the
    // bytes written from the file.
    if (m_EndOfFile && m_PlayedBytes >= m_WrittenBytes)
    {
        // Every sample of the file was played: the graph has completed and
        // stays so until its position is set back.
        m_Complete = true;
        const bool running = m_Running;
        HaltGraph();
        // The running flag survives the halt, so a Rewind plays the music again.
        m_Running = running;
        return;
    }
    const bool inSecond = cursor >= m_HalfBytes;
    if (m_NextHalf == 0 && inSecond)
    {
        FillHalf(0);
        m_NextHalf = 1;
    }
    else if (m_NextHalf == 1 && !inSecond)
    {
        FillHalf(1);
        m_NextHalf = 0;
    }
}

// ---------------------------------------------------------------------------
// The music operations

void CAudioMusicMp3::Play()
{
    const u32 start = LiveTime();
    // Resources that were not preloaded are built here, before the base Play.
    if (!m_Media)
        BuildGraph();
    CAudioMusic::Play();
    if (m_Media)
        RunGraph();
    LogElapsed("Time Play : ", start);
}

void CAudioMusicMp3::Pause()
{
    CAudioMusic::Pause();
    if (m_Media)
        HaltGraph();
}

void CAudioMusicMp3::Stop()
{
    CMwNodRef<CAudioMusic> keep(this);
    const u32 start = LiveTime();
    if (m_Media)
    {
        HaltGraph();
        // The reader is set back to the start before the base Stop, so the next Play begins from
        // the start.
        SeekToStart();
    }
    CAudioMusic::Stop();
    LogElapsed("Time Stop : ", start);
}

bool CAudioMusicMp3::IsPlaying()
{
    // True from the build until completion, including while paused or halted.
    return m_Media && !m_Complete;
}

void CAudioMusicMp3::UpdateVolume()
{
    CAudioMusic::UpdateVolume();
    s32 master = 0;
    if (m_Port)
        m_Port->GetMusicVolume(master);
    // A positive port volume counts as 0. Example: a master of -500 and a music volume of -1000
    // give -1500; any sum below MinVolume is raised to it.
    const s32 sum = std::min(master, 0) + m_Volume;
    ApplyVolume(std::max(sum, CAudioPort::MinVolume));
}

void CAudioMusicMp3::ApplyVolume(s32 volume)
{
    if (!m_Buffer)
        return;
    m_AppliedVolume = volume;
    m_Buffer->SetVolume(std::clamp(volume, CAudioPort::MinVolume, CAudioPort::MaxVolume));
}

void CAudioMusicMp3::OnStopped()
{
    CPlugMusic* music = GetMusicResource();
    // Paused or preloaded music keeps its graph; otherwise it is released and the next Play builds
    // it again.
    if (m_Media && !IsPaused() && !(music && music->NeedPreload()))
        ReleaseGraph();
}
