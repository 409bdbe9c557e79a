// The variable reads: one identifier class per typed expression, and the
// this node's expression.
#pragma once

#include "script/MwCmdExpBoolIdent.h"
#include "script/MwCmdExpClassIdent.h"
#include "script/MwCmdExpClassThis.h"
#include "script/MwCmdExpEnumIdent.h"
#include "script/MwCmdExpIso4Ident.h"
#include "script/MwCmdExpNumIdent.h"
#include "script/MwCmdExpStringIdent.h"
#include "script/MwCmdExpVec2Ident.h"
#include "script/MwCmdExpVec3Ident.h"
