// Fuzz target: outside bytes loaded as a script file from memory (any form
// of the engine's archive), then, when they hold a main block, run once on a
// host node under a statement limit and released. Scripts whose references
// would form a cycle or nest too deep are refused by the reader.
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNodReals.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemEngine.h"
#include "system/SystemFids.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>

namespace
{
CSystemEngine* Engine()
{
    static CSystemEngine* s_Engine = nullptr;
    if (s_Engine)
        return s_Engine;
    CMwClassInfo::InitAll();
    s_Engine = new CSystemEngine;
    return s_Engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    CSystemEngine* engine = Engine();
    CClassicBufferMemory stream;
    stream.Write(data, static_cast<u32>(size));
    CMwNod* out = nullptr;
    {
        CSystemNodArchive archive(engine);
        archive.LoadFromMemory(&stream, out);
    }
    engine->RemoveMemoryFid(&stream);
    CMwNodRef<CMwNod> held = out;
    if (out && out->IsKindOf(CMwCmdBlockMain::ClassId))
    {
        CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(out);
        CMwNodReals host;
        ScriptSetStatementLimit(10000);
        if (!main->RunOnNod(&host))
        {
            main->SetThisClassId(CMwNod::ClassId);
            main->RunOnNod(&host);
        }
        ScriptSetStatementLimit(-1);
    }
    return 0;
}
