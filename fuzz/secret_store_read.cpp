// Fuzz target: the secret file's bytes parsed and every name looked up. A
// value found can only come from the bytes, so it is never longer than they.
#include "platform/SecretStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"Pass", "ProxyPass", "GroupPass", "pass", ""})
    {
        std::string value = "untouched";
        const bool parsed = PlatformSecretParse(bytes, name, value);
        if ((!parsed && !value.empty()) || value.size() > size)
            std::abort();
    }
    return 0;
}
