/*
 * Registers the mp3 file class as a concrete kind of music file.
 */
#include "audio/PlugFileMp3.h"

MW_REGISTER_CLASS(CPlugFileMp3, CPlugFileMusic)
