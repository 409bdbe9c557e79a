// The engines as the game brings them up at start, without a window, a
// viewport or a game object: what the data builder and its tests need to
// make, save and load the engine's nodes. The current folder at StartUp is
// the root whose "GameData" and "Resource" folders the system engine uses.
#pragma once

#include "foundation/engine/MwEngineTable.h"
#include "foundation/nod/MwNod.h"

class CDataEngines
{
public:
    CDataEngines() = default;
    ~CDataEngines() { ShutDown(); }
    CDataEngines(const CDataEngines&) = delete;
    CDataEngines& operator=(const CDataEngines&) = delete;

    // False when an engine or the game data folder cannot be had.
    bool StartUp();
    void ShutDown();

private:
    CMwNodRef<CMwEngineTable> m_EngineTable;
    bool m_MadeScheduler = false;
    bool m_Up = false;
};
