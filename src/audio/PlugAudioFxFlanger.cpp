/*
 * Only registers the flanger class under CPlugAudioFx, with no members or chunks of its own.
 */
#include "audio/PlugAudioFxFlanger.h"

MW_REGISTER_CLASS(CPlugAudioFxFlanger, CPlugAudioFx)
