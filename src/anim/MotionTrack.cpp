#include "anim/MotionTrack.h"

MW_REGISTER_CLASS(CMotionTrack, CMwCmdContainer)
