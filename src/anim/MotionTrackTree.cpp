/*
 * Registers the CMotionTrackTree class record, with CMotionTrack as its parent class.
 */
#include "anim/MotionTrackTree.h"

MW_REGISTER_CLASS(CMotionTrackTree, CMotionTrack)
