// SHmsLightBuckets: the lights of one zone sorted by the kind of their
// description: 0 ambient (at most one), 1 directional, 2 point, 3 ball,
// 4 frustum, 5 spot. The zone owns the corpus lights.
#pragma once

#include "hms/HmsCorpusLight.h"

#include <array>
#include <vector>

struct SHmsLightBuckets
{
    static constexpr u32 BucketCount = 6;

    // Files the light under its description's kind.
    void Add(CHmsCorpusLight* light)
    {
        const u32 kind = light->GetLightType();
        if (kind < BucketCount)
            m_Buckets[kind].push_back(light);
    }

    std::array<std::vector<CHmsCorpusLight*>, BucketCount> m_Buckets;
};
