/*
 * Formats, stores and queries the recorded calls. Add keeps a call only while logging is enabled
 * and the log is under its limit. Count and Last scan the stored calls by name, and ToText joins
 * each call's text, one per line.
 */
#include "platform/render/RenderCallLog.h"

#include <cstring>

std::string SRenderCall::ToText() const
{
    std::string text = m_Name + "(";
    for (size_t i = 0; i < m_Args.size(); ++i)
    {
        if (i != 0)
            text += ", ";
        text += std::to_string(m_Args[i]);
    }
    text += ") = ";
    text += RenderResultName(m_Result);
    return text;
}

// Calls made while disabled or past Limit are silently dropped, so Count and Last only see the
// calls stored before that point.
void CRenderCallLog::Add(const char* name, std::initializer_list<uint64_t> args, RenderResult result)
{
    if (m_Enabled && m_Calls.size() < Limit)
        m_Calls.push_back(SRenderCall{name, std::vector<uint64_t>(args), result});
}

size_t CRenderCallLog::Count(const char* name) const
{
    size_t count = 0;
    for (const SRenderCall& call : m_Calls)
        count += call.m_Name == name ? 1 : 0;
    return count;
}

const SRenderCall* CRenderCallLog::Last(const char* name) const
{
    for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it)
    {
        if (it->m_Name == name)
            return &*it;
    }
    return nullptr;
}

std::string CRenderCallLog::ToText() const
{
    std::string text;
    for (const SRenderCall& call : m_Calls)
        text += call.ToText() + "\n";
    return text;
}

// The float's raw bit pattern is zero-extended into the 64-bit argument, so 1.0f is logged as its
// IEEE bits, not as 1.
uint64_t RenderFloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
