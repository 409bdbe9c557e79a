// The application creates the identifier name table and runs the registry's
// start-up pass once at start; the regatta tests do it once for the program.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"

#include <gtest/gtest.h>

namespace
{
class RegattaEnvironment : public testing::Environment
{
public:
    void SetUp() override { CMwClassInfo::InitAll(); }
};
testing::Environment* const s_RegattaEnvironment = testing::AddGlobalTestEnvironment(new RegattaEnvironment);
} // namespace

// Any allocation sized from a peer's word above this cap fails the program.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=32";
}
