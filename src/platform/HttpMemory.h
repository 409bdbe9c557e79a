// The scripted HTTP backend: each request started takes the next answer the
// caller queued (a status code, the body in chunks, an error number, or a
// failure to start) and keeps the request it was given. Each Perform moves
// every transfer one step: the status line, then one chunk a step, then the
// end. A request without a queued answer never advances.
#pragma once

#include "platform/Http.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct SPlatformHttpAnswer
{
    std::uint32_t m_StatusCode = 200;
    std::vector<std::string> m_Chunks;
    std::uint32_t m_Error = 0;      // the end's error number (0: ended well)
    std::uint32_t m_StartError = 0; // not 0: Start fails with this number
};

class CPlatformHttpMemory : public IPlatformHttp
{
public:
    void Queue(const SPlatformHttpAnswer& answer) { m_Answers.push_back(answer); }
    const std::vector<SPlatformHttpRequest>& GetRequests() const { return m_Requests; }
    std::uint32_t GetOpenCount() const { return static_cast<std::uint32_t>(m_Transfers.size()); }

    std::uint32_t Start(const SPlatformHttpRequest& request, std::uint32_t& error) override;
    void Perform() override;
    SPlatformHttpProgress Take(std::uint32_t handle, std::string& body) override;
    void Finish(std::uint32_t handle) override;

private:
    struct STransfer
    {
        bool m_HasAnswer = false;
        SPlatformHttpAnswer m_Answer;
        std::uint32_t m_Step = 0;
        std::uint32_t m_BodyTotal = 0;
        std::string m_Body;
        SPlatformHttpProgress m_Progress;
    };
    std::deque<SPlatformHttpAnswer> m_Answers;
    std::vector<SPlatformHttpRequest> m_Requests;
    std::map<std::uint32_t, STransfer> m_Transfers;
    std::uint32_t m_NextHandle = 0;
};
