#include "audio/PlugSoundMood.h"

MW_REGISTER_CLASS(CPlugSoundMood, CPlugAudio)
