/*
 * Registers the abstract font under CPlug, with default construction and destruction.
 */
#include "plug/text/PlugFont.h"

MW_REGISTER_ABSTRACT(CPlugFont, CPlug)

CPlugFont::CPlugFont() = default;

CPlugFont::~CPlugFont() = default;
