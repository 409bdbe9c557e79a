#include "shell/InputEngineSlot.h"

// Becomes `return new CInputEngine;` (with "InputEngine/InputEngine.h" or
// wherever the input module puts it) when the input module joins the program.
CMwEngine* CreateInputEngine()
{
    return nullptr;
}
