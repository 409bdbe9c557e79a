#include "foundation/cmd/MwCmdBuffer.h"

#include "foundation/cmd/MwCmd.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <utility>

MW_REGISTER_CLASS(CMwCmdBuffer, CMwNod)

struct CMwCmdBuffer::SMwMembers
{
    // The command table, read only (the buffer's own code adds and removes).
    static inline CMwMemberInfoContainer Cmds =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_BucketBuffer), MemberCmds, "Cmds",
                          MW_FIELD(CMwCmdBuffer, m_Cmds), "Cmds", MwAccess_Read, MwToolFlags_Default,
                          MwAccess_Read, "Nod", &CMwCmd::s_MwClassInfo);
    // The number of commands, computed.
    static inline CMwMemberInfo CmdCount =
        MwMemberValue(EMwType_Natural, MemberCmdCount, "CmdCount", MW_NO_FIELD, "Cmd Count",
                      MwAccess_Read | MwAccess_VirtualGet);
    static inline CMwMemberInfo* const Table[] = {&Cmds, &CmdCount};
};
MW_REGISTER_MEMBERS(CMwCmdBuffer, CMwCmdBuffer::SMwMembers::Table)

namespace
{
constexpr u32 InitialCapacity = 10;

CMwCmd* AsCmd(CMwNod* nod)
{
    return static_cast<CMwCmd*>(nod);
}

// The table holds each command's reference in a plain slot (reflection reads
// it): a command enters with a handle's reference handed over and leaves
// into a handle that releases it.
using CCmdRef = CMwNodRef<CMwNod>;
} // namespace

CMwCmdBuffer::CMwCmdBuffer()
    : m_RunPosition(-1), m_RunningBucket(0), m_RunEnd(0), m_PurgePending(0), m_PassInProgress(0)
{
    m_Cmds.ReserveElements(InitialCapacity);
}

CMwCmdBuffer::~CMwCmdBuffer()
{
    m_PassInProgress = 0;
    // Uninstalling only marks the commands (no pass is in progress), so the
    // table does not change under the loop.
    const u32 count = m_Cmds.GetCount();
    for (u32 i = 0; i < count; ++i)
        AsCmd(m_Cmds.m_Elements[i])->Uninstall();
    for (u32 i = 0; i < count; ++i)
        CCmdRef::Adopt(m_Cmds.m_Elements[i]).Reset();
    m_Cmds.RemoveAll();
}

void CMwCmdBuffer::SetBucketCount(u32 n)
{
    m_Cmds.SetBucketCount(n);
}

CMwCmd* CMwCmdBuffer::GetCmd(u32 bucket, u32 index)
{
    return AsCmd(m_Cmds.GetElement(bucket, index));
}

bool CMwCmdBuffer::Contains(const CMwCmd* cmd) const
{
    return m_Cmds.Contains(const_cast<CMwCmd*>(cmd));
}

void CMwCmdBuffer::SwapInRunningBucket(u32 a, u32 b)
{
    if (a != b)
        std::swap(m_Cmds.GetElement(m_RunningBucket, a), m_Cmds.GetElement(m_RunningBucket, b));
}

void CMwCmdBuffer::Add(CMwCmd* cmd)
{
    if (!cmd || m_Cmds.Contains(cmd))
        return;
    const u32 target = m_Cmds.GetLeastLoadedBucket();
    m_Cmds.AddToBucket(CCmdRef(cmd).Detach(), target);
    if (!m_PassInProgress)
        return;
    if (target == m_RunningBucket)
    {
        // Run in this pass, after the commands that were there.
        m_RunEnd += 1;
    }
    else if (target < m_RunningBucket && m_RunPosition >= 0)
    {
        // The command went down through the running bucket: that bucket's
        // first command (which has run) is now its last, the others moved one
        // place down. Put it back at the run position; the command found there
        // (still to run) takes the last place.
        SwapInRunningBucket(static_cast<u32>(m_RunPosition), m_RunEnd - 1);
    }
}

void CMwCmdBuffer::Remove(CMwCmd* cmd, bool immediate)
{
    u32 bucket = 0;
    u32 index = 0;
    if (!cmd || !m_Cmds.Find(cmd, bucket, index))
        return;
    const bool notRunYet =
        m_PassInProgress && bucket == m_RunningBucket && static_cast<s32>(index) > m_RunPosition;
    if (notRunYet || immediate)
    {
        TakeOut(bucket, index);
        return;
    }
    m_PurgePending = 1;
}

void CMwCmdBuffer::TakeOut(u32 bucket, u32 index)
{
    if (!m_PassInProgress || bucket > m_RunningBucket)
    {
        CCmdRef::Adopt(m_Cmds.RemoveFromBucket(bucket, index)).Reset();
        return;
    }
    const s32 lastIndex = static_cast<s32>(m_RunEnd) - 1;
    if (bucket == m_RunningBucket)
    {
        // The bucket's last command takes the removed one's place.
        const bool lastToRun = lastIndex > m_RunPosition;
        CCmdRef removed = CCmdRef::Adopt(m_Cmds.RemoveFromBucket(bucket, index));
        if (static_cast<s32>(index) <= m_RunPosition)
        {
            // A command that has run leaves: the run position steps back.
            // When the command that moved into its place has not run yet,
            // it goes to the run position, which is then run next.
            if (lastToRun)
                SwapInRunningBucket(index, static_cast<u32>(m_RunPosition));
            m_RunPosition -= 1;
        }
        m_RunEnd -= 1;
        return;
    }
    // A bucket before the running one: the command went up through the
    // running bucket, whose last command is now its first and the others one
    // place up. When that command has not run yet, exchange it with the
    // command now just after the run position (which has run).
    CCmdRef removed = CCmdRef::Adopt(m_Cmds.RemoveFromBucket(bucket, index));
    if (lastIndex > m_RunPosition)
        SwapInRunningBucket(0, static_cast<u32>(m_RunPosition + 1));
}

void CMwCmdBuffer::Run(u32 bucket)
{
    if (m_PurgePending)
    {
        // Cleared first: a removal asked for by a command released here is
        // purged by a later run.
        m_PurgePending = 0;
        for (u32 b = 0; b < m_Cmds.GetBucketCount(); ++b)
        {
            u32 i = 0;
            while (i < m_Cmds.GetBucketSize(b))
            {
                if (AsCmd(m_Cmds.GetElement(b, i))->IsRemovalPending())
                    CCmdRef::Adopt(m_Cmds.RemoveFromBucket(b, i)).Reset();
                else
                    ++i;
            }
        }
    }
    if (bucket >= m_Cmds.GetBucketCount())
        return;

    m_PassInProgress = 1;
    m_RunningBucket = bucket;
    m_RunEnd = m_Cmds.GetBucketSize(bucket);
    m_RunPosition = 0;
    // The bucket's start and the run end are read again for every command:
    // the commands themselves may add and remove commands.
    while (m_RunPosition < static_cast<s32>(m_RunEnd))
    {
        AsCmd(m_Cmds.GetElement(bucket, static_cast<u32>(m_RunPosition)))->Run();
        m_RunPosition += 1;
    }
    m_PassInProgress = 0;
    m_RunPosition = -1;
}

u32 CMwCmdBuffer::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (member && out && member->m_MemberId == MemberCmdCount)
    {
        path->Pop(nullptr);
        u32* value = out->Scratch<u32>();
        *value = m_Cmds.GetCount();
        out->m_Value = value;
        return MwParam_Ok;
    }
    return CMwNod::VirtualGet(path, out);
}
