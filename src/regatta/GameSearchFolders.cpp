#include "regatta/GameSearchFolders.h"

#include "foundation/engine/MwEngineTable.h"
#include "plug/solid/PlugSolid.h"
#include "system/SystemEngine.h"

void RegisterGameSearchFolders(const char* /*root*/)
{
    if (CSystemEngine* engine = MwGetGlobalEngine<CSystemEngine>())
    {
        engine->ClearSearchFolders();
        CPlugSolid::AddSearchFolder(*engine);
    }
}
