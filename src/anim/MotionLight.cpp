#include "anim/MotionLight.h"

MW_REGISTER_CLASS(CMotionLight, CMotionTrack)
