// Shader steps shared by the check box and the slider: the shader pushed on
// a tree as its override, and default shaders loaded by name.
#pragma once

#include "foundation/nod/MwNod.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "system/SystemNodArchive.h"

// The wanted shader replaces the pushed one among the tree's overrides (none
// is not pushed); pushed remembers it.
inline void ControlPushShader(CPlugTree& tree, CPlugShader*& pushed, CPlugShader* wanted)
{
    if (wanted == pushed)
        return;
    if (pushed)
        tree.RemoveShaderOverride(pushed);
    if (wanted)
        tree.AddShaderOverride(wanted);
    pushed = wanted;
}

// Each slot released, then loaded from its file name through the search
// folders of the class (left none when the file does not load).
template <u32 N>
void ControlLoadShaders(CMwNodRef<CPlugShader>* (&slots)[N], const char* const (&names)[N], u32 classId)
{
    for (u32 i = 0; i < N; ++i)
    {
        *slots[i] = nullptr;
        CMwNod* nod = nullptr;
        if (LoadNodByName(names[i], nod, classId) && nod && nod->IsKindOf(CPlugShader::ClassId))
            *slots[i] = static_cast<CPlugShader*>(nod);
    }
}
