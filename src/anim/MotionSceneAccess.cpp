/*
 * Keeps the process-wide scene access; it stays null until something sets it.
 */
#include "anim/MotionSceneAccess.h"

namespace
{
CMotionSceneAccess* g_MotionSceneAccess = nullptr;
}

void SetMotionSceneAccess(CMotionSceneAccess* access)
{
    g_MotionSceneAccess = access;
}

CMotionSceneAccess* GetMotionSceneAccess()
{
    return g_MotionSceneAccess;
}
