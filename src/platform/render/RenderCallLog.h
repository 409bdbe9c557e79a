// The structured log of a recording device: one entry per call with its
// arguments (numbers; floats as their bits, objects as their serial numbers)
// and its result, so that tests can assert which calls were made.
#pragma once

#include "platform/render/RenderResult.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct SRenderCall
{
    std::string m_Name;
    std::vector<uint64_t> m_Args;
    RenderResult m_Result;

    // "Name(a, b, c) = result" with the arguments in decimal.
    std::string ToText() const;
};

class CRenderCallLog
{
public:
    // Calls beyond this many are not kept, so that a long run stays bounded.
    static constexpr size_t Limit = 100000;

    void Add(const char* name, std::initializer_list<uint64_t> args, RenderResult result);
    void Clear() { m_Calls.clear(); }

    const std::vector<SRenderCall>& GetCalls() const { return m_Calls; }
    // Calls of that name.
    size_t Count(const char* name) const;
    // The last call of that name; null when none.
    const SRenderCall* Last(const char* name) const;
    // Every call as text, one a line.
    std::string ToText() const;

    bool m_Enabled = true;

private:
    std::vector<SRenderCall> m_Calls;
};

uint64_t RenderFloatBits(float value);
