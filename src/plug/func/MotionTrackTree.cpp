#include "plug/func/MotionTrackTree.h"

MW_REGISTER_CLASS(CMotionTrackTree, CMotionTrack)
