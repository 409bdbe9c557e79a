#include "audio/PlugAudioFxEcho.h"

MW_REGISTER_CLASS(CPlugAudioFxEcho, CPlugAudioFx)
