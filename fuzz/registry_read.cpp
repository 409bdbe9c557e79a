// Fuzz target: the registry file's bytes. A file either parses into values
// that format back to exactly those bytes, or reads as no values.
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<SPlatformRegValue> values;
    if (!PlatformRegParse(bytes, values))
    {
        if (!values.empty())
            std::abort();
        return 0;
    }
    if (PlatformRegFormat(values) != bytes)
        std::abort();
    return 0;
}
