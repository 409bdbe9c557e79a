// Fuzz target: the registry file's bytes. The values read format back to
// exactly the bytes they were read from: the whole file but for blank lines
// and spaces after the last value when it parses, the bytes before the
// damage when it does not.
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
    const bool parsed = PlatformRegParse(bytes, values);
    const std::string formatted = PlatformRegFormat(values);
    const bool prefix = bytes.compare(0, formatted.size(), formatted) == 0;
    if (!values.empty() && !prefix)
        std::abort();
    if (!parsed)
        return 0;
    if (!prefix || bytes.find_first_not_of(" \t\r\n", formatted.size()) != std::string::npos)
        std::abort();
    return 0;
}
