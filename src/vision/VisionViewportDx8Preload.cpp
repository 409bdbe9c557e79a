// CVisionViewportDx8: preloading, which registers the shaders and visuals of
// the trees about to be drawn so that their first frame does not.
#include "plug/shader/PlugShaderPass.h"
#include "plug/visual/PlugVisual.h"
#include "vision/VisionViewportDx8.h"

// Returns 0 without doing the Dx8 work when the base viewport's preload returns 0. Otherwise it
// gets a shader record for each changed CPlugShader in m_Shaders, commits once, and returns 1.
u32 CVisionViewportDx8::PreloadZones()
{
    if (CVisionViewport::PreloadZones() == 0)
        return 0;
    const ResourceList shaders = m_Shaders;
    for (CMwNod* shader : shaders)
    {
        // The list can hold nodes of other classes, so the kind check comes before the cast, and
        // those nodes are skipped.
        const CPlugShader* plugShader =
            shader->IsKindOf(CPlugShader::ClassId) ? static_cast<CPlugShader*>(shader) : nullptr;
        if (plugShader != nullptr && plugShader->HasFlag(CPlugShader::Flag_IsChanged))
            GetShaderRecord(shader, nullptr);
    }
    // Runs once, after every changed shader has been given its record.
    PreloadCommit();
    return 1;
}

// Walks the tree depth first. A lost device or a null tree stops the walk there, and no children
// are visited.
void CVisionViewportDx8::PreloadTree(CPlugTree* tree)
{
    if (m_DeviceInfo.m_IsDeviceLost || tree == nullptr)
        return;
    CPlugVisual* visual = tree->GetVisual();
    CPlugShader* shader = tree->GetShader();
    // A hidden node, or one lacking a visual or a shader, registers nothing, but its children are
    // still visited below.
    if (tree->IsVisible() && visual != nullptr && shader != nullptr)
    {
        GetShaderRecord(shader, nullptr);
        // A visual that already has a record is neither adapted nor added again, so preloading the
        // same tree twice does this work only once.
        if (FindVisualRecord(visual) == nullptr)
        {
            CPlugShader* prepared = shader;
            visual->AdaptToShader(prepared, m_BuiltinShaders[0].Get());
            const CPlugShaderPass* firstPass = shader->GetPassCount() != 0 ? shader->GetPass(0) : nullptr;
            // Emulation is asked for only when it is enabled, the device lacks vertex shaders, and
            // the shader's first pass has a vertex shader. A shader with no pass never emulates.
            const bool emulate = m_IsVertexShaderEmulationEnable != 0 && !m_AreVertexShadersSupported &&
                                 firstPass != nullptr && firstPass->GetVertexShader() != nullptr;
            if (VisualAdd(visual, emulate ? 1 : 0, 0) == 0)
            {
                // When the visual cannot be added, the node is hidden and its shader removed, so
                // later walks and draws skip it.
                tree->SetFlag(CPlugTree::Flag_IsVisible, false);
                ShaderRemove(shader, 0, 0);
            }
        }
    }
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        PreloadTree(tree->GetChild(i));
}
