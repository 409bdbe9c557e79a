// Fuzz target: a resource node read from outside bytes (NodFileFuzz.h: the
// first byte chooses the class of the list below, the rest is the .Knv
// file): solids, surfaces, trees, visuals, shaders, bitmaps, fonts, string
// resources, lights, sounds and musics. What loads is worked once: a solid
// is instantiated, a tree instantiated and its boxes updated, a visual's
// box updated, a string resource's entries joined into one
// text and split again; then every node is
// saved to memory and the saved bytes loaded again as the same class (a
// node that loaded saves, and what it saves reads).
#include "NodFileFuzz.h"

#include "audio/PlugAudio.h"
#include "light/GxLight.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShader.h"
#include "plug/shader/PlugShaderOld.h"
#include "plug/solid/PlugSolid.h"
#include "plug/solid/PlugSurface.h"
#include "plug/text/PlugFont.h"
#include "plug/text/PlugRessourceStrings.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace
{
// Later resource classes add their classes here (and seeds whose first byte is the index).
constexpr u32 s_ResourceClasses[] = {
    CPlugSolid::ClassId,  CPlugSurface::ClassId, CPlugTree::ClassId,
    CPlugVisual::ClassId, CPlugShader::ClassId,  CPlugShaderOld::ClassId,
    CPlugBitmap::ClassId, CPlugFont::ClassId,    CPlugRessourceStrings::ClassId,
    GxLight::ClassId,     CPlugAudio::ClassId};

void Work(CMwNod& nod)
{
    if (nod.IsKindOf(CPlugSolid::ClassId))
    {
        const CMwNodRef<CPlugSolid> instance(static_cast<CPlugSolid&>(nod).Instantiate());
        if (instance && instance->GetTree())
            instance->GetTree()->UpdateBBox(true);
    }
    else if (nod.IsKindOf(CPlugTree::ClassId))
    {
        auto& tree = static_cast<CPlugTree&>(nod);
        tree.UpdateBBox(true);
        const CMwNodRef<CPlugTree> instance(tree.Instantiate());
    }
    else if (nod.IsKindOf(CPlugVisual::ClassId))
        static_cast<CPlugVisual&>(nod).UpdateBBox();
    else if (nod.IsKindOf(CPlugRessourceStrings::ClassId))
    {
        auto& strings = static_cast<CPlugRessourceStrings&>(nod);
        CFastString text;
        CPlugRessourceStrings::Join(strings.GetStrings(), text);
        CFastBuffer<CFastString> again;
        CPlugRessourceStrings::Split(text, again);
    }
}

// The node saved to memory and read back as its class; the copy is dropped.
void SaveAndReload(CMwNod& nod, u32 classId)
{
    CSystemEngine* engine = NodFileFuzzEngine();
    CClassicBufferMemory saved;
    {
        CSystemNodArchive saver(engine);
        if (!saver.SaveToMemory(&saved, &nod, 0))
            return;
    }
    engine->RemoveMemoryFid(&saved);
    saved.Rewind();
    CMwNod* copy = nullptr;
    {
        CSystemNodArchive loader(engine);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        loader.SetExpectedClassId(classId);
        (void)loader.LoadFromMemory(&saved, copy);
    }
    engine->RemoveMemoryFid(&saved);
    const CMwNodRef<CMwNod> held(copy);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    const u32 classId = s_ResourceClasses[data[0] % std::size(s_ResourceClasses)];
    const CMwNodRef<CMwNod> nod = NodFileFuzzLoad(data + 1, size - 1, classId);
    if (!nod)
        return 0;
    Work(*nod.Get());
    SaveAndReload(*nod.Get(), classId);
    return 0;
}
