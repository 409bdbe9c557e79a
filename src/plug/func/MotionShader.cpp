#include "plug/func/MotionShader.h"

MW_REGISTER_CLASS(CMotionShader, CMotionTrack)

CMotionShader::~CMotionShader()
{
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

CMwNod** CMotionShader::FindLinkTo(const CMwNod* nod)
{
    if (CMwNod** link = CMotionTrack::FindLinkTo(nod))
        return link;
    return nod && m_FuncShader == nod ? &m_FuncShader : nullptr;
}
