// The application creates the identifier name table and runs the registry's
// start-up pass once at start; the resource tests do it once for the program.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"

#include <gtest/gtest.h>

namespace
{
class PlugEnvironment : public testing::Environment
{
public:
    void SetUp() override { CMwClassInfo::InitAll(); }
};
testing::Environment* const s_PlugEnvironment = testing::AddGlobalTestEnvironment(new PlugEnvironment);
} // namespace
