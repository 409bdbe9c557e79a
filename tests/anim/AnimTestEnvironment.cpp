// The application creates the identifier name table and runs the registry's
// start-up pass once at start; the animation tests do it once for the program.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"

#include <gtest/gtest.h>

namespace
{
class AnimEnvironment : public testing::Environment
{
public:
    void SetUp() override { CMwClassInfo::InitAll(); }
};
testing::Environment* const s_AnimEnvironment = testing::AddGlobalTestEnvironment(new AnimEnvironment);
} // namespace
