/*
 * Registers the pitching track's class with CMotionTrack as its parent.
 */
#include "anim/MotionTrackMobilPitchin.h"

MW_REGISTER_CLASS(CMotionTrackMobilPitchin, CMotionTrack)
