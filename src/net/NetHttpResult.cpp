/*
 * Registers the HTTP request result as an abstract class and exposes its Server, Path, Text and
 * Status to reflection as read-only. Status is shown through its status names.
 */
#include "net/NetHttpResult.h"

MW_REGISTER_ABSTRACT(CNetHttpResult, CMwNod)

namespace
{
// Indexed by EStatus, so the names must keep the order of values 0 to 4.
constexpr const char* StatusTexts[] = {"Connecting", "Request", "Downloading", "Done", "Error"};
}

struct CNetHttpResult::SMwMembers
{
    using C = CNetHttpResult;
    static inline CMwMemberInfo Server =
        MwMemberValue(EMwType_String, ClassId, "Server", MW_FIELD(C, m_Server), "Server", MwAccess_Read);
    static inline CMwMemberInfo Path =
        MwMemberValue(EMwType_String, ClassId + 1, "Path", MW_FIELD(C, m_Path), "Path", MwAccess_Read);
    static inline CMwMemberInfo Text =
        MwMemberValue(EMwType_String, ClassId + 2, "Text", MW_FIELD(C, m_Text), "Text", MwAccess_Read);
    static inline CMwMemberInfoEnum Status =
        MwMemberEnum(ClassId + 3, "Status", MW_FIELD(C, m_Status), "Status", MwAccess_Read,
                     MwToolFlags_Default, "", StatusTexts);
    static inline CMwMemberInfo* const Table[] = {&Server, &Path, &Text, &Status};
};
MW_REGISTER_MEMBERS(CNetHttpResult, CNetHttpResult::SMwMembers::Table)

CNetHttpResult::CNetHttpResult() = default;

// Only this constructor starts a request at Connecting; the default one stays at Error.
CNetHttpResult::CNetHttpResult(const char* server, const char* path)
    : m_Server(server), m_Path(path), m_Status(Status_Connecting)
{
}

CNetHttpResult::~CNetHttpResult() = default;
