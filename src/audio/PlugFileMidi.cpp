/*
 * Registers the MIDI file class as a concrete kind of music file.
 */
#include "audio/PlugFileMidi.h"

MW_REGISTER_CLASS(CPlugFileMidi, CPlugFileMusic)
