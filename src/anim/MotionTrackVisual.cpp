/*
 * Registers the CMotionTrackVisual class record, with CMotionTrack as its parent class.
 */
#include "anim/MotionTrackVisual.h"

MW_REGISTER_CLASS(CMotionTrackVisual, CMotionTrack)
