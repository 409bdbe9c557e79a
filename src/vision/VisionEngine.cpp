#include "vision/VisionEngine.h"

#include "foundation/engine/MwEngineTable.h"
#include "hms/HmsCamera.h"
#include "system/SystemWindow.h"
#include "vision/VisionViewportDx8.h"

#include <utility>

namespace
{
CVisionEngine::ViewportMaker& Maker()
{
    static CVisionEngine::ViewportMaker maker;
    return maker;
}

// The viewport of a window for the cameras set up on it: the global engine's
// (made on first use). The engine's list keeps its reference and the
// caller's is dropped here; a camera lists itself in the viewport without one.
CHmsViewport* ViewportOfWindow(CSystemWindow* window)
{
    CVisionEngine* engine = MwGetGlobalEngine<CVisionEngine>();
    const CMwNodRef<CVisionViewportDx8> viewport =
        CMwNodRef<CVisionViewportDx8>::Adopt(engine ? engine->GetViewport(window) : nullptr);
    return viewport.Get();
}

// Live engines: the hook is installed while there is one.
u32 s_EngineCount = 0;
} // namespace

CVisionEngine::CVisionEngine()
{
    if (s_EngineCount++ == 0)
        HmsSetWindowViewportHook(&ViewportOfWindow);
}

CVisionEngine::~CVisionEngine()
{
    if (--s_EngineCount == 0 && HmsGetWindowViewportHook() == &ViewportOfWindow)
        HmsSetWindowViewportHook(nullptr);
}

u32 CVisionEngine::GetInstanceListCount() const
{
    return 1;
}

void CVisionEngine::Shutdown()
{
    m_Viewports.clear();
    CMwEngine::Shutdown();
}

CVisionViewportDx8* CVisionEngine::GetViewport(CSystemWindow* window)
{
    const void* handle = window != nullptr ? window->GetHwnd() : nullptr;
    for (const CMwNodRef<CVisionViewportDx8>& viewport : m_Viewports)
    {
        const CSystemWindow* own = viewport->GetWindow();
        if (own == window || (own != nullptr && handle != nullptr && own->GetHwnd() == handle))
            return CMwNodRef<CVisionViewportDx8>(viewport).Detach(); // the caller's reference
    }
    CMwNodRef<CVisionViewportDx8> viewport = Maker() ? Maker()(window) : new CVisionViewportDx8;
    if (!viewport)
        return nullptr;
    m_Viewports.push_back(viewport);
    viewport->Init(window);
    return viewport.Detach(); // the caller's reference
}

CVisionViewportDx8* CVisionEngine::GetFirstViewport() const
{
    return m_Viewports.empty() ? nullptr : m_Viewports.front().Get();
}

CVisionEngine::ViewportMaker CVisionEngine::SetViewportMaker(ViewportMaker maker)
{
    return std::exchange(Maker(), std::move(maker));
}
