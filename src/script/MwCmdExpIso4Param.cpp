// CMwCmdExpIso4Param: registration and the value taken from the member.
#include "script/MwCmdExpIso4Param.h"

#include "foundation/base/ClassicArchive.h"

#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpIso4Param, CMwCmdExpIso4)

void CMwCmdExpIso4Param::TakeValue(const void* value)
{
    if (value)
        std::memcpy(&m_Value, value, sizeof(m_Value));
}
