/*
 * Chooses the process's music backend: a pointer that has been set wins, or else a function-local
 * silent backend made on first use. The silent backend hands out nonzero handles from one counter,
 * so its handles differ until the counter wraps.
 */
#include "platform/sound/InteractiveMusicBackend.h"

namespace
{
IInteractiveMusicBackend* s_Backend = nullptr;
} // namespace

InteractiveMusicHandle CInteractiveMusicBackendSilent::NewObject()
{
    // Handles only need to differ from 0; they wrap after four billion.
    if (++m_Last == 0)
        ++m_Last;
    return m_Last;
}

InteractiveMusicHandle CInteractiveMusicBackendSilent::CreatePerformance(uint32_t)
{
    return NewObject();
}

bool CInteractiveMusicBackendSilent::HasAudioPath(InteractiveMusicHandle performance)
{
    return performance != 0;
}

IInteractiveMusicBackend& GetInteractiveMusicBackend()
{
    static CInteractiveMusicBackendSilent s_Silent;
    return s_Backend ? *s_Backend : s_Silent;
}

void SetInteractiveMusicBackend(IInteractiveMusicBackend* backend)
{
    s_Backend = backend;
}
