/*
 * Holds the one process-wide zone access, set and read by the two functions.
 */
#include "audio/AudioZoneAccess.h"

namespace
{
CAudioZoneAccess* g_AudioZoneAccess = nullptr;
}

void SetAudioZoneAccess(CAudioZoneAccess* access)
{
    g_AudioZoneAccess = access;
}

CAudioZoneAccess* GetAudioZoneAccess()
{
    return g_AudioZoneAccess;
}
