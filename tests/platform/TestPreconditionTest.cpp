/*
 * Tests TestPreconditionsRequired and SKIP_UNLESS_PRECONDITION under a scoped CI variable. Only
 * the exact value "true" makes preconditions required. Under it, a false precondition raises a
 * fatal failure with its message and leaves the function, while a true one lets the function
 * continue.
 */
#include "TestPrecondition.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Sets CI for one scope, then puts back what was there.
class CCiVariable
{
public:
    explicit CCiVariable(const char* value)
    {
        if (const char* old = std::getenv("CI"))
        {
            m_Had = true;
            m_Old = old;
        }
        if (value != nullptr)
            setenv("CI", value, 1);
        else
            unsetenv("CI");
    }
    ~CCiVariable()
    {
        if (m_Had)
            setenv("CI", m_Old.c_str(), 1);
        else
            unsetenv("CI");
    }

private:
    // m_Had lets the destructor tell an unset variable apart from one set to an empty string.
    bool m_Had = false;
    std::string m_Old;
};

// Kept at namespace scope because EXPECT_FATAL_FAILURE's statement cannot use local variables.
bool s_Reached = false;

void NeedsWhatIsMissing()
{
    // Cleared first so that a true value left over from an earlier call cannot pass the check.
    s_Reached = false;
    SKIP_UNLESS_PRECONDITION(false, "no such tool");
    s_Reached = true;
}

void NeedsWhatIsThere()
{
    s_Reached = false;
    SKIP_UNLESS_PRECONDITION(true, "never said");
    s_Reached = true;
}
} // namespace

TEST(TestPrecondition, OnlyCiEqualToTrueRequiresThem)
{
    const struct
    {
        const char* m_Value;
        bool m_Required;
    } cases[] = {{"true", true},   {nullptr, false}, {"", false},
                 {"false", false}, {"1", false},     {"TRUE", false}};
    for (const auto& c : cases)
    {
        // The guard lives for one loop pass, so CI is restored before the next case.
        CCiVariable ci(c.m_Value);
        EXPECT_EQ(TestPreconditionsRequired(), c.m_Required) << (c.m_Value ? c.m_Value : "(unset)");
    }
}

TEST(TestPrecondition, MissingPreconditionFailsUnderCi)
{
    CCiVariable ci("true");
    EXPECT_FATAL_FAILURE(NeedsWhatIsMissing(), "precondition missing under CI=true: no such tool");
    EXPECT_FALSE(s_Reached);
    NeedsWhatIsThere();
    EXPECT_TRUE(s_Reached);
}
