/*
 * A screen effect holding one counted shader reference. While it runs, each hooked camera's draw
 * goes to Render. Render advances the shader's function to the command buffer clock, lets the
 * drawer render the camera normally, then draws the shader over the screen. The shader is set
 * through SetShader, the Shader member (read and written via VirtualGet/VirtualSet) or the class
 * chunk. Being bound needs a shader as well as a viewport, and SetRunning ties the running flag to
 * hooking the cameras.
 */
#include "scene/SceneFxOverlay.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberSteps.h"
#include "hms/HmsCameraDrawer.h"
#include "plug/func/FuncShader.h"
#include "plug/shader/PlugShader.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CSceneFxOverlay, CSceneFx)

struct CSceneFxOverlay::SMwMembers
{
    static inline CMwMemberInfoClass Shader =
        MwMemberClass(Member_Shader, "Shader", MW_NO_FIELD, "Shader",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet,
                      MwToolFlags_Default, &CPlugShader::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Shader};
};
MW_REGISTER_MEMBERS(CSceneFxOverlay, CSceneFxOverlay::SMwMembers::Table)

CSceneFxOverlay::CSceneFxOverlay() = default;

CSceneFxOverlay::~CSceneFxOverlay()
{
    // Releases the reference before the base destructor clears the cameras.
    m_Shader = nullptr;
}

bool CSceneFxOverlay::IsBound() const
{
    // Both a viewport and a shader are needed before StartStop can toggle.
    return CSceneFx::IsBound() && m_Shader;
}

bool CSceneFxOverlay::SetRunning(bool on)
{
    // A repeated call with the same state does nothing and reports false.
    if (IsRunning() == on)
        return false;
    m_Running = on ? 1u : 0u;
    HookCameras(on);
    return true;
}

void CSceneFxOverlay::SetShader(CPlugShader* shader)
{
    // No kind check here; VirtualSet checks the node itself, and the chunk read is typed to
    // CPlugShader.
    m_Shader = shader;
}

void CSceneFxOverlay::Render(CHmsCameraDrawer* drawer)
{
    if (!m_Shader || !drawer)
        return;
    if (CFuncShader* function = m_Shader->GetFuncShader())
    {
        CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
        // Without the command buffer core, time 0 is used.
        function->UpdateAtTime(core ? *core->GetClock().GetTime() : 0u, m_Shader.Get());
    }
    // The camera's picture is rendered first so that the full-screen pass draws over it.
    drawer->RenderCamera();
    drawer->DrawToScreen(m_Shader.Get());
}

u32 CSceneFxOverlay::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CSceneFx::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_Shader.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugShader::ClassId);
    // Reading replaces the shader with whatever the archive held, null included.
    if (!ar.IsWriting())
        SetShader(static_cast<CPlugShader*>(nod));
    return 0;
}

u32 CSceneFxOverlay::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) != Member_Shader)
        return CSceneFx::VirtualGet(path, out);
    // Answers the current shader node, which may be null.
    return MwAnswerNod(path, out, m_Shader.Get());
}

u32 CSceneFxOverlay::VirtualSet(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != Member_Shader)
        return CSceneFx::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // When the path goes past the Shader member, the set is forwarded to the shader itself and its
    // result is returned.
    if (MwForwardPastNod(path, m_Shader.Get(), result,
                         [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    auto* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null is accepted and clears the shader; a node that is not a shader is refused and nothing
    // changes.
    if (nod && !nod->IsKindOf(CPlugShader::ClassId))
        return MwParam_NotFound;
    SetShader(static_cast<CPlugShader*>(nod));
    return MwParam_Ok;
}
