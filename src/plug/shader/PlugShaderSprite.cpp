/*
 * Implements the point-sprite apply shader. The first construction sums a fixed table of load
 * register counts into the static. Every construction turns the four generic lighting flags off,
 * and loading turns on per-vertex diffuse and point-size input. SetDefaultVertexShaders loads two
 * built-in vertex-shader files and puts them into pass 0.
 */
#include "plug/shader/PlugShaderSprite.h"

#include "foundation/base/Log.h"
#include "plug/base/PlugFile.h"
#include "plug/shader/PlugShaderFiles.h"
#include "plug/shader/PlugShaderPass.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CPlugShaderSprite, CPlugShaderApply)

u32 CPlugShaderSprite::s_SpriteConstantRegisterCount = CPlugShaderSprite::NotComputed;

namespace
{
// Registers of the vertex-shader loads "VisualPrCamera", "SpriteScaleVect" and "Time".
constexpr u32 s_SpriteLoadRegisters[] = {4, 1, 1};

// Null when the system file fails to load or is not of the vertex-shader file class.
CPlugFile* LoadBuiltInVsh(u32 index)
{
    CMwNod* nod = nullptr;
    if (!LoadSystemNod(CSystemNodArchive::SystemFidBase | index, nod) || !nod ||
        !nod->IsKindOf(GetPlugShaderFileAccess().m_VshClassId))
        return nullptr;
    return static_cast<CPlugFile*>(nod);
}
} // namespace

CPlugShaderSprite::CPlugShaderSprite()
{
    // Summed from the local table rather than looked up by name; 4 + 1 + 1 gives 6.
    if (s_SpriteConstantRegisterCount == NotComputed)
    {
        u32 sum = 0;
        for (u32 registers : s_SpriteLoadRegisters)
            sum += registers;
        s_SpriteConstantRegisterCount = sum;
    }
    SetGenericFlag(Flag_UseAmbient | Flag_UseDiffuse | Flag_UseSpecular | Flag_UseEmissive, false);
}

CPlugShaderSprite::~CPlugShaderSprite() = default;

void CPlugShaderSprite::OnLoaded()
{
    CPlugShaderApply::OnLoaded();
    SetFlag(Flag_UsesVertexDiffuse | Flag_UsesVertexPointSize, true);
}

u32 CPlugShaderSprite::CanSetPassVertexShader(u32, CPlugFile*)
{
    return 1;
}

void CPlugShaderSprite::SetDefaultVertexShaders()
{
    // Both files are held by refs for the length of the call, so whatever did load is let go on
    // the early return.
    CMwNodRef<CPlugFile> vsh = LoadBuiltInVsh(SystemFile_SpriteVsh);
    CMwNodRef<CPlugFile> ortho = LoadBuiltInVsh(SystemFile_SpriteVshOrtho);
    if (!vsh || !ortho)
    {
        LogLine.Clear();
        LogLine << "Sprite shader: built-in vertex shaders could not be loaded\r\n";
        LogFlush();
        return;
    }
    SetPassVertexShader(0, vsh.Get());
    // The pass count is checked before GetPass(0), since a shader may have no pass 0.
    if (GetPassCount() > 0)
        GetPass(0)->SetVertexShaderOrtho(ortho.Get());
}
