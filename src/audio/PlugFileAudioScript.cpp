/*
 * Registers the audio script class as a concrete kind of music file.
 */
#include "audio/PlugFileAudioScript.h"

MW_REGISTER_CLASS(CPlugFileAudioScript, CPlugFileMusic)
