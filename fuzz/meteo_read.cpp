// Fuzz target: outside text read as a wind field's "METEO_HEADER" file. The
// zone and point counts are checked against the tokens that remain and the
// grids and rectangles against emptiness before anything is sized by them;
// the flow is then asked at points inside, on the edges of and outside what
// was read.
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "plug/text/PlugFileText.h"
#include "scene/boat/SceneToyMeteo.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void Init()
{
    CMwClassInfo::InitAll();
}

const f32 Points[][2] = {{0, 0}, {50, 50}, {-1e6f, 3}, {1e30f, -1e30f}, {-500, -500}, {999, 0.5f}};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Init();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMwNodRef<CPlugFileText> file(new CPlugFileText);
    file->SetText(text.c_str());
    CMwNodRef<CSceneToyMeteo> field(new CSceneToyMeteo);
    field->ReadMeteoFile(file.Get());
    volatile f32 sink = 0.0f;
    const auto ask = [&](f32 x, f32 z)
    {
        f32 direction = 0.0f, speed = 0.0f, before = 0.0f;
        field->GetFlowAt(GmVec3{x, 0.0f, z}, direction, speed, before, nullptr);
        sink = sink + direction + speed + before;
    };
    for (const auto& p : Points)
        ask(p[0], p[1]);
    for (u32 i = 0; i < field->GetZoneCount(); ++i)
    {
        const CMeteoZone& zone = *field->GetZone(i);
        ask(zone.m_X0, zone.m_Z0);
        ask(zone.m_X1, zone.m_Z1);
        ask((zone.m_X0 + zone.m_X1) * 0.5f, (zone.m_Z0 + zone.m_Z1) * 0.5f);
    }
    return 0;
}
