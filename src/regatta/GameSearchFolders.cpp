#include "regatta/GameSearchFolders.h"

#include "foundation/engine/MwEngineTable.h"
#include "system/SystemEngine.h"

void RegisterGameSearchFolders(const char* /*root*/)
{
    CMwEngineTable* table = CMwEngineTable::GetGlobal();
    CMwEngine* engine = table != nullptr ? table->GetEngine(CSystemEngine::EngineId >> 24) : nullptr;
    if (engine != nullptr)
        static_cast<CSystemEngine*>(engine)->ClearSearchFolders();
}
