// CVisionEngine: the renderer's engine object, engine byte 0x0C. It keeps one
// Direct3D viewport per system window (the first is the main window's) and
// hands it to whoever draws in that window. Making nodes by class id is not
// supported; shutdown releases every viewport. Tests may install a maker of
// stand-in viewports in place of the default one.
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

    // While an engine lives, cameras set up on a window draw in that
    // window's viewport (the camera layer's window-viewport hook).
    CVisionEngine();
    ~CVisionEngine() override;

    u32 GetInstanceListCount() const override;
    // Releases the viewports, then the default shutdown.
    void Shutdown() override;

    // The viewport of the window (compared by the window's handle), made,
    // listed and initialised with the window on the first request. The list
    // keeps one reference and the caller gets one more, which it owns and
    // releases (the renderer's rule for this call: hold the answer with
    // CMwNodRef<CVisionViewportDx8>::Adopt); null only when a stand-in maker
    // makes none.
    CVisionViewportDx8* GetViewport(CSystemWindow* window);
    // The first viewport, or null.
    CVisionViewportDx8* GetFirstViewport() const;
    u32 GetViewportCount() const { return static_cast<u32>(m_Viewports.size()); }

    PlatformWindowHandle GetWindowHandle() const { return m_WindowHandle; }
    void SetWindowHandle(PlatformWindowHandle handle) { m_WindowHandle = handle; }

    // Installs the maker of stand-in viewports (empty: the default viewport);
    // returns the previous one.
    static ViewportMaker SetViewportMaker(ViewportMaker maker);

private:
    PlatformWindowHandle m_WindowHandle = nullptr;
    std::vector<CMwNodRef<CVisionViewportDx8>> m_Viewports;
};
