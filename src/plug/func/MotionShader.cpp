/*
 * Applies a function shader to a target at each run, with the base command's normed value as the
 * parameter. The run is registered under RunScheme in the constructor and does nothing until a
 * clock, a target and a shader are all present. The shader is held through LinkTo, and FindLinkTo
 * exposes its slot next to the track's own links. When the target or the shader goes, the track's
 * commands are uninstalled; when the target is released, the shader first unapplies what it
 * applied.
 */
#include "plug/func/MotionShader.h"

#include "anim/MotionCmdBase.h"

MW_REGISTER_CLASS(CMotionShader, CMotionTrack)

CMotionShader::CMotionShader()
{
    AddFastCall(this, &CMotionShader::Run, RunScheme);
}

CMotionShader::~CMotionShader()
{
    // Unapplied before the link is dropped, so the target does not keep the shader's effect.
    if (m_Target && m_FuncShader)
        GetFuncShader()->Unapply(m_Target);
    LinkTo(m_FuncShader, nullptr);
}

void CMotionShader::SetFuncShader(CFuncShader* func)
{
    LinkTo(m_FuncShader, func);
}

CFuncShader* CMotionShader::GetFuncShader() const
{
    return static_cast<CFuncShader*>(m_FuncShader);
}

void CMotionShader::Run()
{
    const CMotionCmdBase* clock = GetBaseCmd();
    if (!clock || !m_Target || !m_FuncShader)
        return;
    GetFuncShader()->Apply(clock->GetNormedValue(), m_Target);
}

void CMotionShader::OnDependencyDestroyed(CMwNod* nod)
{
    // Computed before the base handler runs, so the comparison uses the links as they were.
    const bool linked = nod && (nod == m_Target || nod == m_FuncShader);
    CMotionTrack::OnDependencyDestroyed(nod);
    if (linked)
        UninstallAll();
}

void CMotionShader::OnDependencyReleased(CMwNod* nod)
{
    const bool linked = nod && (nod == m_Target || nod == m_FuncShader);
    // Before the shader may go: the function takes back what it added.
    if (nod && nod == m_Target && m_FuncShader)
        GetFuncShader()->Unapply(m_Target);
    CMotionTrack::OnDependencyReleased(nod);
    // After a release the commands stay installed while both the target and the shader remain.
    if (linked && !(m_Target && m_FuncShader))
        UninstallAll();
}

CMwNod** CMotionShader::FindLinkTo(const CMwNod* nod)
{
    if (CMwNod** link = CMotionTrack::FindLinkTo(nod))
        return link;
    // Lets a lookup by the shader node find m_FuncShader's slot too.
    return nod && m_FuncShader == nod ? &m_FuncShader : nullptr;
}
