/*
 * Plays a MIDI resource through a synthesizer of its own, which renders 16-bit PCM into a looping
 * sound buffer split into two halves. Init makes the synthesizer, loads the file and creates the
 * buffer. Play starts the synthesizer, and ActivatePath fills both halves and installs an update
 * command that calls StreamStep, which refills the half the play cursor has just left. Pause and
 * Stop both stop the synthesizer, with different start points, and deactivate the path, which
 * removes the command.
 */
#include "audio/AudioMusicMidi.h"

#include "audio/AudioLog.h"
#include "audio/AudioPort.h"
#include "audio/PlugMusic.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "system/SystemFileStream.h"

#include <cmath>
#include <cstring>
#include <string>

MW_REGISTER_CLASS(CAudioMusicMidi, CAudioMusicDM)

CAudioMusicMidi::CAudioMusicMidi() = default;

CAudioMusicMidi::~CAudioMusicMidi()
{
    DeactivatePath();
}

void CAudioMusicMidi::Init(CAudioPort* port, const char* soundFontPath, ISoundDevice* device,
                           CPlugMusic* resource)
{
    if (resource && port)
        resource->DependantAdd(port);
    m_Port = port;
    std::string error;
    m_Synth = MidiCreateSynthFluid(soundFontPath, &error);
    // A missing synthesizer is only logged: the buffer is still made, and HasSegment keeps Play
    // from using the synthesizer.
    if (!m_Synth)
    {
        LogLine.Clear();
        LogLine << "AudioPort error : Unable to create the MIDI synthesizer : " << error.c_str() << "\r\n";
        LogFlush();
    }
    else if (resource)
    {
        const CFastString name = resource->GetMusicFileName();
        CFastString native;
        // The resource name is turned into a native path first; when only that step fails, error
        // stays empty and the log says "file not found".
        if (!GetNativeFilePath(name.GetText(), native) || !m_Synth->LoadFile(native.GetText(), &error))
        {
            LogLine.Clear();
            LogLine << "AudioPort error : Unable to load segment " << name.GetText() << " : "
                    << (error.empty() ? "file not found" : error.c_str()) << "\r\n";
            LogFlush();
        }
    }
    SetResource(resource);

    SSoundBufferDescription description;
    description.m_Flags = SoundBuffer_CtrlVolume | SoundBuffer_GetCurrentPosition2 | SoundBuffer_LocSoftware |
                          SoundBuffer_CtrlFx;
    // The buffer holds two halves of HalfBufferBytes each; block align and byte rate follow from
    // 16-bit samples, two bytes per channel in each frame.
    description.m_BufferBytes = 2 * HalfBufferBytes;
    description.m_Format.m_FormatTag = SoundFormat_Pcm;
    description.m_Format.m_Channels = IMidiSynth::Channels;
    description.m_Format.m_SamplesPerSec = IMidiSynth::SampleRate;
    description.m_Format.m_BitsPerSample = 16;
    description.m_Format.m_BlockAlign = IMidiSynth::Channels * 2;
    description.m_Format.m_AvgBytesPerSec = IMidiSynth::SampleRate * IMidiSynth::Channels * 2;
    CSoundRef<CSoundBuffer> buffer;
    if (!device || SoundFailed(device->CreateSoundBuffer(description, buffer)) || !buffer)
    {
        AudioLogLine("AudioPort error : Unable to get AudioPath");
        return;
    }
    m_PathBuffer = buffer;
    // The new buffer starts stopped and inactive, with no refill command.
    DeactivatePath();
    SetFxBuffer(m_PathBuffer.Get());
    UpdateVolume();
}

bool CAudioMusicMidi::IsSegmentPlaying()
{
    return m_Synth && m_Synth->IsPlaying();
}

void CAudioMusicMidi::Play()
{
    CAudioMusic::Play();
    // HasSegment also covers a null synthesizer, so the calls below use m_Synth unchecked.
    if (!HasSegment())
        return;
    if (GetFxBuffer() && m_Resource && m_Resource->CanHaveFx())
        ApplyFxChain();
    m_Synth->SetRepeats(m_Resource && m_Resource->IsLooping() ? IMidiSynth::RepeatForever : 0);
    m_Synth->Play();
    m_PlayingSegment = true;
    // The path is activated after Play so the halves it fills first are rendered from the start
    // point just set.
    ActivatePath();
}

void CAudioMusicMidi::Pause()
{
    CAudioMusic::Pause();
    // m_PlayingSegment is set only after a successful Play, so m_Synth is non-null past this test.
    if (!m_PlayingSegment)
        return;
    // The tick is read before Stop and then set as the start point, so the next Play resumes
    // there.
    const u32 tick = m_Synth->GetTick();
    m_Synth->Stop();
    m_Synth->SetStartPoint(tick);
    DeactivatePath();
    m_PlayingSegment = false;
}

void CAudioMusicMidi::Stop()
{
    CMwNodRef<CAudioMusic> keep(this);
    CAudioMusic::Stop();
    if (!m_PlayingSegment)
        return;
    m_Synth->Stop();
    m_Synth->SetStartPoint(0);
    DeactivatePath();
    m_PlayingSegment = false;
    DetachTransientFxs();
}

float CAudioMusicMidi::MasterGain() const
{
    s32 master = 0;
    if (m_Port)
        m_Port->GetMusicVolume(master);
    // Example: a master of -2000 gives 10^-1 = 0.1, 0 gives 1.0 and 1000 gives about 3.16;
    // MinVolume or lower is silence.
    if (master <= CAudioPort::MinVolume)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, master / 2000.0));
}

void CAudioMusicMidi::FillHalf(u32 half)
{
    if (!m_PathBuffer)
        return;
    // The port's music volume is the master volume of every music the
    // synthesizers render: taken at each refill, so a change is heard from
    // the next half on.
    m_Synth->SetGain(MasterGain());
    void* first = nullptr;
    void* second = nullptr;
    u32 firstBytes = 0;
    u32 secondBytes = 0;
    // The locked range can come back in two parts; each part is rendered for its own frame count,
    // its bytes divided by the frame size.
    if (SoundFailed(m_PathBuffer->Lock(half * HalfBufferBytes, HalfBufferBytes, first, firstBytes, second,
                                       secondBytes, 0)))
        return;
    const u32 frameBytes = IMidiSynth::Channels * 2;
    if (first && firstBytes)
        m_Synth->Render(static_cast<int16_t*>(first), firstBytes / frameBytes);
    if (second && secondBytes)
        m_Synth->Render(static_cast<int16_t*>(second), secondBytes / frameBytes);
    m_PathBuffer->Unlock(first, firstBytes, second, secondBytes);
}

void CAudioMusicMidi::ActivatePath()
{
    if (!m_PathBuffer || !m_Synth)
        return;
    // Only an inactive path restarts from position 0 with both halves rendered; an active one
    // keeps its cursor and its data.
    if (!m_PathActive)
    {
        m_PathBuffer->Stop();
        m_PathBuffer->SetCurrentPosition(0);
        FillHalf(0);
        FillHalf(1);
        m_NextHalf = 0;
    }
    m_PathBuffer->Play(SoundPlay_Looping);
    m_PathActive = true;
    if (!m_StreamCmd)
    {
        m_StreamCmd = new CMwCmdFastCall(this, &CAudioMusicMidi::StreamStep);
        m_StreamCmd->SetScheme(EMwScheme_Update);
    }
    m_StreamCmd->Install();
}

void CAudioMusicMidi::DeactivatePath()
{
    if (m_StreamCmd)
    {
        m_StreamCmd->Uninstall();
        m_StreamCmd.Reset();
    }
    if (m_PathBuffer)
        m_PathBuffer->Stop();
    m_PathActive = false;
}

void CAudioMusicMidi::StreamStep()
{
    if (!m_PathBuffer || !m_Synth)
        return;
    // A segment that has ended (its last notes died away) is silent: the
    // path stops rather than play rendered silence.
    if (!m_Synth->IsPlaying())
    {
        DeactivatePath();
        return;
    }
    u32 cursor = 0;
    if (SoundFailed(m_PathBuffer->GetCurrentPosition(&cursor, nullptr)))
        return;
    // Example: with m_NextHalf at 0 and the cursor in the second half, half 0 has been played, so
    // it is rendered anew while half 1 sounds; the wait then turns to the cursor coming back into
    // half 0.
    const bool inSecond = cursor >= HalfBufferBytes;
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
