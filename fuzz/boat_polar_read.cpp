// Fuzz target: outside text read as a boat's polar file and as its heel
// file. Every count and key the text gives is checked before anything is
// sized by it; what is read is then looked up: speeds at wind angles and
// speeds around and between the tabulated ones, best angles and VMGs, and
// the heel curve. The same text is read as a land yacht's polar (one
// unscaled table after "VPP_FILE") and looked up around the circle.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/text/PlugFileText.h"
#include "scene/boat/BoatPerformance.h"
#include "scene/toys/SceneToySandYacht.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void Init()
{
    CMwClassInfo::InitAll();
}

const f32 WindSpeeds[] = {-1.0f, 0.0f, 5.0f, 10.0f, 15.0f, 20.0f, 1e9f};
const f32 Angles[] = {-3.0f, 0.0f, 0.7f, 1.5707964f, 2.6f, 3.1415927f, 10.0f};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Init();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMwNodRef<CPlugFileText> file(new CPlugFileText);
    file->SetText(text.c_str());
    CBoatPerformance boat;
    boat.SetVppFile(file.Get());
    boat.SetGiteFile(file.Get());
    volatile f32 sink = 0.0f;
    for (u32 t = 0; t < CBoatPerformance::TableCount; ++t)
    {
        CBoatPolar& polar = boat.GetPolar(t);
        for (f32 wind : WindSpeeds)
        {
            for (f32 angle : Angles)
                sink = sink + polar.GetBoatSpeed(angle, wind);
            sink = sink + polar.GetBestUpwindAngle(wind, false) + polar.GetBestDownwindAngle(wind, true);
            sink = sink + polar.GetBestUpwindVMG(wind) + polar.GetBestDownwindVMG(wind);
        }
        sink = sink + polar.GetSecondCurveSpeed(1.0f);
    }
    CBoatPolar yacht;
    if (CSceneToySandYacht::ReadVppText(file->GetText(), yacht))
        for (f32 angle : {0.0f, 0.7f, 3.1415927f, 6.28f})
            sink = sink + yacht.GetSecondCurveSpeed(angle);
    yacht.Clear();
    for (f32 angle : Angles)
    {
        f32 value = 0.0f;
        u32 hint = 0;
        boat.GetGiteCurve().GetValue(angle, value, hint);
        sink = sink + value;
    }
    return 0;
}
