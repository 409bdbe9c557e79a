// The input engine's place in the start-up order (engine byte 0x13).
#pragma once

class CMwEngine;

// A new input engine (its port is made by CGameApp::Init for the main window).
CMwEngine* CreateInputEngine();
