/*
 * Implements what the segment-based players share. Playing means a segment is held and
 * IsSegmentPlaying confirms it, and volumes go to the path buffer, clamped to the port's range.
 */
#include "audio/AudioMusicDM.h"

#include "audio/AudioLog.h"
#include "audio/AudioPort.h"

#include <algorithm>

MW_REGISTER_ABSTRACT(CAudioMusicDM, CAudioMusic)

CAudioMusicDM::CAudioMusicDM() = default;

CAudioMusicDM::~CAudioMusicDM() = default;

bool CAudioMusicDM::IsPlaying()
{
    return m_PlayingSegment && IsSegmentPlaying();
}

void CAudioMusicDM::UpdateVolume()
{
    CAudioMusic::UpdateVolume();
    // Unlike the base, which only stores the volume, this also applies it straight away.
    ApplyVolume(m_Volume);
}

void CAudioMusicDM::ApplyVolume(s32 volume)
{
    // Without a path buffer, a log line is written and the volume is not applied.
    if (!m_PathBuffer)
    {
        AudioLogLine("AudioPort error : Unable to get AudioPath");
        return;
    }
    // The volume is clamped to the port's range, from MinVolume to MaxVolume.
    m_PathBuffer->SetVolume(std::clamp(volume, CAudioPort::MinVolume, CAudioPort::MaxVolume));
}
