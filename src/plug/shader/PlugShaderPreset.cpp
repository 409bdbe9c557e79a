/*
 * Sums the register counts of named vertex-shader loads from the vertex-shader file class's
 * tables. Also loads built-in bitmaps from the system files, logging one line when that fails.
 */
#include "plug/shader/PlugShaderPreset.h"

#include "foundation/base/Log.h"
#include "plug/image/PlugBitmap.h"
#include "plug/text/PlugFileVsh.h"
#include "system/SystemNodArchive.h"

u32 PlugLoadRegisterCount(std::initializer_list<const char*> loads)
{
    u32 sum = 0;
    for (const char* name : loads)
    {
        // A name that is not found gives a negative index and adds nothing; known loads of 4 and 1
        // registers sum to 5.
        const s32 index = CPlugFileVsh::FindLoadName(CFastString(name));
        if (index >= 0)
            sum += CPlugFileVsh::s_LoadRegisterCounts[index];
    }
    return sum;
}

CPlugBitmap* PlugLoadSystemBitmap(u32 index)
{
    CMwNod* nod = nullptr;
    if (LoadSystemNod(CSystemNodArchive::SystemFidBase | index, nod) && nod &&
        nod->IsKindOf(CPlugBitmap::ClassId))
        return static_cast<CPlugBitmap*>(nod);
    LogLine.Clear();
    LogLine << "Shader: built-in bitmap " << index << " could not be loaded\r\n";
    LogFlush();
    return nullptr;
}
