#include "audio/AudioNod.h"

#include "audio/PlugAudio.h"
#include "audio/PlugAudioFx.h"

MW_REGISTER_ABSTRACT(CAudioNod, CMwNod)

CAudioNod::CAudioNod() = default;

CAudioNod::~CAudioNod() = default;

void CAudioNod::SetFxBuffer(CSoundBuffer* buffer)
{
    m_FxBuffer = buffer;
}

// The effect chain itself is completed with the effect runtime.
void CAudioNod::ApplyFxChain() {}

void CAudioNod::ApplyFxParams(CPlugAudioFx*, s32) {}

void CAudioNod::DetachCopiedFxs() {}

void CAudioNod::DetachTransientFxs() {}

void CAudioNod::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    CMwNod::OnNodChanged(memberId, sender, value);
}
