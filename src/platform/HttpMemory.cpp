/*
 * Plays back queued answers as HTTP transfers. Start pairs each request with the oldest queued
 * answer and hands out a handle. Perform advances every open transfer one step. Take drains the
 * body gathered so far along with the current progress, and Finish forgets the handle. Requests
 * are recorded in order, including those whose start fails.
 */
#include "platform/HttpMemory.h"

std::uint32_t CPlatformHttpMemory::Start(const SPlatformHttpRequest& request, std::uint32_t& error)
{
    error = 0;
    m_Requests.push_back(request);
    STransfer transfer;
    if (!m_Answers.empty())
    {
        transfer.m_HasAnswer = true;
        transfer.m_Answer = m_Answers.front();
        m_Answers.pop_front();
        // A start error uses up its answer and opens no transfer. Handles count up from 1, so a
        // return of 0 marks the failure.
        if (transfer.m_Answer.m_StartError != 0)
        {
            error = transfer.m_Answer.m_StartError;
            return 0;
        }
    }
    const std::uint32_t handle = ++m_NextHandle;
    m_Transfers[handle] = std::move(transfer);
    return handle;
}

void CPlatformHttpMemory::Perform()
{
    for (auto& [handle, transfer] : m_Transfers)
    {
        if (!transfer.m_HasAnswer || transfer.m_Progress.m_Ended)
            continue;
        const SPlatformHttpAnswer& answer = transfer.m_Answer;
        // For two chunks the steps are: 0 the status, 1 and 2 the chunks, 3 the end, so the fourth
        // Perform ends it. A status of 0 ends the transfer at step 0 through the last branch.
        if (transfer.m_Step == 0 && answer.m_StatusCode != 0)
        {
            transfer.m_Progress.m_StatusReceived = true;
            transfer.m_Progress.m_StatusCode = answer.m_StatusCode;
        }
        else if (transfer.m_Step > 0 && transfer.m_Step <= answer.m_Chunks.size())
        {
            const std::string& chunk = answer.m_Chunks[transfer.m_Step - 1];
            // The chunk that would pass the limit is not appended, and the transfer ends with the
            // body it already had.
            if (transfer.m_BodyTotal + chunk.size() > PlatformHttpMaxBody)
            {
                transfer.m_Progress.m_Ended = true;
                transfer.m_Progress.m_Error = PlatformHttpError_BodyTooLarge;
                continue;
            }
            transfer.m_Body += chunk;
            transfer.m_BodyTotal += static_cast<std::uint32_t>(chunk.size());
        }
        else if (transfer.m_Step > answer.m_Chunks.size() || answer.m_StatusCode == 0)
        {
            transfer.m_Progress.m_Ended = true;
            transfer.m_Progress.m_Error = answer.m_Error;
        }
        ++transfer.m_Step;
    }
}

SPlatformHttpProgress CPlatformHttpMemory::Take(std::uint32_t handle, std::string& body)
{
    auto found = m_Transfers.find(handle);
    if (found == m_Transfers.end())
    {
        SPlatformHttpProgress gone;
        gone.m_Ended = true;
        gone.m_Error = 2;
        return gone;
    }
    // Appending and then clearing hands out each body byte once. An unknown handle reads as ended
    // with error 2.
    body.append(found->second.m_Body);
    found->second.m_Body.clear();
    return found->second.m_Progress;
}

void CPlatformHttpMemory::Finish(std::uint32_t handle)
{
    m_Transfers.erase(handle);
}
