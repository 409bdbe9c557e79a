// CControlEngine: the engine object of engine byte 0x07. Least form, kept
// until the controls' own work completes it in place: constructed without
// arguments, 0 instance list(s), the default Init and Shutdown, and the two
// things the application publishes to the controls: the navigation word
// (bit 0 up, 1 down, 2 left, 3 right, 4 enter, 5 reserved; the controls read
// and clear each bit as they act on it) and the current keyboard.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CSystemKeyboard;

class CControlEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x07000000;

    CControlEngine();
    ~CControlEngine() override;

    u32 GetInstanceListCount() const override;

    // The navigation word the controls read (not owned; null when none).
    static u32* GetControlKeys() { return s_ControlKeys; }
    static void SetControlKeys(u32* word) { s_ControlKeys = word; }
    // The keyboard the controls read (not counted; null when none).
    static CSystemKeyboard* GetCurrentKeyboard() { return s_CurrentKeyboard; }
    static void SetCurrentKeyboard(CSystemKeyboard* keyboard) { s_CurrentKeyboard = keyboard; }

private:
    static inline u32* s_ControlKeys = nullptr;
    static inline CSystemKeyboard* s_CurrentKeyboard = nullptr;
};
