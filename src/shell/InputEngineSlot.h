// The input engine's place in the start-up order (engine byte 0x13).
#pragma once

class CMwEngine;

// A new input engine, or null while the input module is not linked in (its
// slot is then left empty).
CMwEngine* CreateInputEngine();
