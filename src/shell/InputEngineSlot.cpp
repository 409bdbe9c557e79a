/*
 * Gives the start-up order a maker that returns a new input engine on each call.
 */
#include "shell/InputEngineSlot.h"

#include "input/InputEngine.h"

CMwEngine* CreateInputEngine()
{
    return new CInputEngine;
}
