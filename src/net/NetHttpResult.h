// CNetHttpResult: one GET request of the HTTP client. It goes 0 "Connecting"
// (made), 1 "Request" (sent), 2 "Downloading" (status line received), then 3
// "Done" or 4 "Error"; Text holds the body, or the error text. Its completion
// runs exactly once when it ends, well or not. The path (with its query) is
// never logged.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CNetHttpClient;
class CNetHttpResult;

// The completion of a request: a node and one of its methods taking the request.
using NetHttpCompletionMethod = void (CMwNod::*)(CNetHttpResult* result);
struct SNetHttpCompletion
{
    CMwNod* m_Object = nullptr;
    NetHttpCompletionMethod m_Method = nullptr;

    bool IsSet() const { return m_Object != nullptr && m_Method != nullptr; }
    void operator()(CNetHttpResult* result) const
    {
        if (IsSet())
            (m_Object->*m_Method)(result);
    }
};

class CNetHttpResult : public CMwNod
{
    MW_DECLARE_CLASS(CNetHttpResult, 0x12013000)
    MW_DECLARE_MEMBERS();

public:
    enum EStatus : u32
    {
        Status_Connecting = 0,
        Status_Request = 1,
        Status_Downloading = 2,
        Status_Done = 3,
        Status_Error = 4,
    };

    // Without server and path: status 4.
    CNetHttpResult();
    CNetHttpResult(const char* server, const char* path);
    ~CNetHttpResult() override;

    template <class C>
    void SetCompletion(C* object, void (C::*method)(CNetHttpResult*))
    {
        m_Completion.m_Object = object;
        m_Completion.m_Method = static_cast<NetHttpCompletionMethod>(method);
    }

    CFastString m_Server;
    CFastString m_Path;
    CFastString m_Text;
    u32 m_Status = Status_Error;
    u32 m_RetryCount = 0; // for the requester's use
    u32 m_Error = 0;      // the transfer's error number, 0 none
    u32 m_HttpCode = 0;   // the status line's code, 0 before it came
    u32 m_Handle = 0;     // the HTTP layer's transfer
    CNetHttpClient* m_Client = nullptr;
    SNetHttpCompletion m_Completion;
};
