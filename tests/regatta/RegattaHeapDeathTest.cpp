// The regatta test program keeps the sanitizer's own operator new and delete
// (the allocation-counting tests that replace them have a program of their
// own): a block made by new[] and released by delete is reported there, as
// in every other test program. Only AddressSanitizer sees it, so the check
// is built under it alone.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
namespace
{
// Makes four ints with new[] and releases them with the single delete; the
// volatile pointer hides the pair from the compiler's own warning.
void ReleaseArrayAsOneObject()
{
    int* volatile block = new int[4];
    delete block;
}
} // namespace

TEST(RegattaHeapDeathTest, AnArrayReleasedAsOneObjectIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ReleaseArrayAsOneObject(), "alloc-dealloc-mismatch");
}
#endif
