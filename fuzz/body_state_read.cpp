// Body-state records read from outside bytes: records are read one after the
// other into a body of each mode until the bytes run out or a read is
// refused. A refused read leaves the state unchanged; an accepted one leaves
// finite values and never reads past the end.
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "hms/HmsDynaBody.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool SameState(const CHmsDynaState& a, const CHmsDynaState& b)
{
    return std::memcmp(&a.m_Location, &b.m_Location, sizeof(a.m_Location)) == 0 &&
           std::memcmp(&a.m_Orientation, &b.m_Orientation, sizeof(a.m_Orientation)) == 0 &&
           std::memcmp(&a.m_LinearVelocity, &b.m_LinearVelocity, sizeof(a.m_LinearVelocity)) == 0 &&
           std::memcmp(&a.m_AngularVelocity, &b.m_AngularVelocity, sizeof(a.m_AngularVelocity)) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFu)
        return 0;
    for (u32 mode = CHmsDynaBody::Mode_Translation; mode <= CHmsDynaBody::Mode_None; ++mode)
    {
        CClassicBufferMemory input;
        if (size != 0)
            input.Write(data, static_cast<u32>(size));
        input.Rewind();
        CHmsDynaBody body;
        body.SetMode(mode);
        bool older = true;
        for (;;)
        {
            const CHmsDynaState before = older ? body.GetOlderState() : body.GetNewerState();
            bool read = false;
            try
            {
                read = body.ReadState(input, older);
            }
            catch (const CClassicBufferException&)
            {
                std::abort(); // the record's size is checked before it is read
            }
            const CHmsDynaState& after = older ? body.GetOlderState() : body.GetNewerState();
            if (!read)
            {
                if (!SameState(before, after))
                    std::abort();
                break;
            }
            const GmVec3& p = after.m_Location.m_Trans;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                std::abort();
            if (input.GetPosition() > input.GetSize())
                std::abort();
            older = !older;
        }
    }
    return 0;
}
