// CControlEngine: the engine object of engine byte 0x07, made by the
// application at start-up. Beyond the engine base it makes the control
// classes by class id, and holds what the application publishes to the
// controls: the navigation word (CControlKeys), the current keyboard and the
// game's window.
#pragma once

#include "control/ControlKeys.h"
#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CSystemKeyboard;
class CSystemWindow;

class CControlEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x07000000;

    CControlEngine();
    ~CControlEngine() override;

    u32 GetInstanceListCount() const override;
    // A new node of one of the engine's concrete control classes (also
    // through out); none for any other id, abstract ones included.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The navigation word the controls read (not owned; null when none).
    static u32* GetControlKeys() { return s_ControlKeys; }
    static void SetControlKeys(u32* word) { s_ControlKeys = word; }
    // The keyboard the controls read (not counted; null when none).
    static CSystemKeyboard* GetCurrentKeyboard() { return s_CurrentKeyboard; }
    static void SetCurrentKeyboard(CSystemKeyboard* keyboard) { s_CurrentKeyboard = keyboard; }

    // The game's window, whose viewport the overlays' cameras draw into (not
    // counted; null when none).
    static CSystemWindow* GetGameWindow() { return s_GameWindow; }
    static void SetGameWindow(CSystemWindow* window) { s_GameWindow = window; }

private:
    static inline u32* s_ControlKeys = nullptr;
    static inline CSystemWindow* s_GameWindow = nullptr;
    static inline CSystemKeyboard* s_CurrentKeyboard = nullptr;
};
