// CMotionTrackMobilPitchin: a least form, kept until the pitching track's
// own work completes it: the track that floats its mobil on a sea. Here it
// only holds the sea it is given (counted); it does not move its mobil yet.
#pragma once

#include "anim/MotionTrack.h"

class CMotionTrackMobilPitchin : public CMotionTrack
{
    MW_DECLARE_CLASS(CMotionTrackMobilPitchin, 0x08041000)
public:
    CMotionTrackMobilPitchin() = default;

    // Keeps the sea (counted), releasing the old one.
    void SetSea(CMwNod* sea) { m_Sea = sea; }
    CMwNod* GetSea() const { return m_Sea.Get(); }

private:
    CMwNodRef<CMwNod> m_Sea;
};
