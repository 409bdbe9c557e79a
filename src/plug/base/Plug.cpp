/*
 * Registers CPlug with the class registry as a subclass of CMwNod.
 */
#include "plug/base/Plug.h"

MW_REGISTER_CLASS(CPlug, CMwNod)

CPlug::CPlug() = default;

CPlug::~CPlug() = default;
