// CVisionEngine: the renderer's engine object, engine byte 0x0C. Least form:
// constructed without arguments, one instance list, the default Init and
// Shutdown, the window-handle field and the list of viewports (the first is
// the main window's); the renderer completes it in place. Until the renderer
// makes real viewports GetViewport answers none, unless a stand-in maker is
// installed (tests).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/nod/MwNod.h"
#include "platform/WindowHandle.h"

#include <functional>
#include <vector>

class CSystemWindow;
class CVisionViewportDx8;

class CVisionEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x0C000000;

    // Makes the viewport of a window node (count 0), or null.
    using ViewportMaker = std::function<CVisionViewportDx8*(CSystemWindow* window)>;

    CVisionEngine();
    ~CVisionEngine() override;

    u32 GetInstanceListCount() const override;
    // Releases the viewports, then the default shutdown.
    void Shutdown() override;

    // The viewport of the window node, made and its device created on the
    // first request (the engine keeps a reference); null when there is none.
    CVisionViewportDx8* GetViewport(CSystemWindow* window);
    // The first viewport, or null.
    CVisionViewportDx8* GetFirstViewport() const;
    u32 GetViewportCount() const { return static_cast<u32>(m_Viewports.size()); }

    PlatformWindowHandle GetWindowHandle() const { return m_WindowHandle; }
    void SetWindowHandle(PlatformWindowHandle handle) { m_WindowHandle = handle; }

    // Installs the maker of stand-in viewports (empty: none); returns the
    // previous one.
    static ViewportMaker SetViewportMaker(ViewportMaker maker);

private:
    PlatformWindowHandle m_WindowHandle = nullptr;
    std::vector<CMwNodRef<CVisionViewportDx8>> m_Viewports;
};
