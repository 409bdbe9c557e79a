/*
 * Registers the chord map class as a concrete kind of music file.
 */
#include "audio/PlugFileChordMap.h"

MW_REGISTER_CLASS(CPlugFileChordMap, CPlugFileMusic)
