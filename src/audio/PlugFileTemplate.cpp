/*
 * Registers the template class as a concrete kind of music file.
 */
#include "audio/PlugFileTemplate.h"

MW_REGISTER_CLASS(CPlugFileTemplate, CPlugFileMusic)
