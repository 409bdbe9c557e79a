#include "plug/func/MotionTrackVisual.h"

MW_REGISTER_CLASS(CMotionTrackVisual, CMotionTrack)
