// CMwCmdBuffer: the commands of one scheduler buffer, cut into buckets; one
// bucket runs per call (Run), so a periodic buffer spreads its work over
// several calls.
//
// Each command is a counted reference of the buffer. A new command goes to
// the least-loaded bucket (the lowest on ties). Commands may be added and
// removed while a bucket runs, by the running commands themselves: every
// command of the running bucket that is still installed when its turn comes
// runs exactly once in the pass, a command added to the running bucket runs
// in the same pass, and a command marked for removal after its turn stays,
// flagged, until the next Run purges it.
//
// How the pass stays exact: the running bucket is kept as [commands that have
// run: 0 .. run position] [commands still to run: run position + 1 .. run end
// - 1]. Every move of a command through the bucket table (an exchange at a
// bucket boundary) is followed by at most one exchange inside the running
// bucket that puts the two groups back in place.
#pragma once

#include "foundation/base/FastBucketBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"

class CMwCmd;

class CMwCmdBuffer : public CMwNod
{
    MW_DECLARE_CLASS(CMwCmdBuffer, 0x0101C000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberCmds = ClassId;
    static constexpr u32 MemberCmdCount = ClassId + 1;

    // One empty bucket, room for ten commands, no pass in progress.
    CMwCmdBuffer();
    // Uninstalls and releases every command of the table.
    ~CMwCmdBuffer() override;

    // Sets the number of buckets; meant for a new, empty buffer (new buckets
    // start empty at the end of the command table).
    void SetBucketCount(u32 n);
    // Adds a command to the least-loaded bucket and takes a reference; nothing
    // when it is already in the table.
    void Add(CMwCmd* cmd);
    // Takes a command out (releasing it) now when it has not run yet in the
    // pass in progress or when immediate; otherwise only marks the buffer for
    // a purge at its next Run. Nothing when the command is not in the buffer.
    void Remove(CMwCmd* cmd, bool immediate);
    // Purges the commands marked for removal, then runs one bucket. A bucket
    // index past the bucket count runs nothing.
    void Run(u32 bucket);

    u32 GetCmdCount() const { return m_Cmds.GetCount(); }
    u32 GetBucketCount() const { return m_Cmds.GetBucketCount(); }
    u32 GetBucketSize(u32 bucket) const { return m_Cmds.GetBucketSize(bucket); }
    CMwCmd* GetCmd(u32 bucket, u32 index);
    bool Contains(const CMwCmd* cmd) const;
    bool IsPurgePending() const { return m_PurgePending != 0; }
    bool IsRunning() const { return m_PassInProgress != 0; }

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;

private:
    // Takes the command at index of bucket out of the table and releases it,
    // keeping the pass in progress exact.
    void TakeOut(u32 bucket, u32 index);
    // Exchanges two commands of the running bucket.
    void SwapInRunningBucket(u32 a, u32 b);

    s32 m_RunPosition; // index of the command being run (-1 before the first)
    u32 m_RunningBucket;
    u32 m_RunEnd;                      // commands of the running bucket this pass runs
    CFastBucketBuffer<CMwNod*> m_Cmds; // elements are CMwCmd, each counted (a CMwNodRef handed over)
    u32 m_PurgePending;
    u32 m_PassInProgress;
};
