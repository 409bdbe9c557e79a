// Program entry. For now it brings the engine foundation up (identifier name
// table, class registry pass, engine table with the foundation engine) and
// takes it down again in reverse order.
#include "foundation/base/ExceptionReport.h"
#include "foundation/base/Log.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"

int main(int /*argc*/, char** /*argv*/)
{
    InstallExceptionTranslator();

    CreateMwIdNameTable();
    CMwClassInfo::InitAll();

    CMwNodRef<CMwEngineTable> engines = new CMwEngineTable;

    CMwFoundationEngine* foundation = new CMwFoundationEngine;
    foundation->SetEngineId(CMwFoundationEngine::EngineId);
    foundation->AllocInstanceLists();
    engines->AddEngine(CMwFoundationEngine::EngineId, foundation);

    LogLine.Clear();
    LogLine << "Salvorin 2: foundation initialised.\r\n";
    LogFlush();

    engines->ShutdownAll();
    engines.Reset();
    DeleteMwIdNameTable();
    return 0;
}
