#include "audio/PlugAudioFx.h"

MW_REGISTER_ABSTRACT(CPlugAudioFx, CPlug)

CPlugAudioFx* CPlugAudioFx::Clone() const
{
    CMwNod* nod = NewNodFromClassId(GetClassId());
    if (!nod)
        return nullptr;
    CPlugAudioFx* copy = static_cast<CPlugAudioFx*>(nod);
    copy->CopyParamsFrom(*this);
    return copy;
}

void CPlugAudioFx::CopyParamsFrom(const CPlugAudioFx&) {}
