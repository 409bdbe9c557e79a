/*
 * Registers the segment class as a concrete kind of music file.
 */
#include "audio/PlugFileSegment.h"

MW_REGISTER_CLASS(CPlugFileSegment, CPlugFileMusic)
