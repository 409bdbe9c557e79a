/*
 * Sets the game's search folders on the global System engine when one exists; the root passed is
 * ignored.
 */
#include "regatta/GameSearchFolders.h"

#include "foundation/engine/MwEngineTable.h"
#include "regatta/Salvorin.h"
#include "system/SystemEngine.h"

void RegisterGameSearchFolders(const char* /*root*/)
{
    if (CSystemEngine* engine = MwGetGlobalEngine<CSystemEngine>())
        CSalvorin::SetupSearchFolders(engine);
}
