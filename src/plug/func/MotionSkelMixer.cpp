/*
 * Keeps one bone mixer in globals: it is created by the first Acquire, which every skeleton
 * track's constructor calls, and freed by the Release that brings the count back to 0. Tracks add
 * inputs under a per-solid entry, inside a per-bone-node record, each input pointing at a pose, a
 * bone index and a weight. Run blends every record and writes the node locations. Records and
 * entries are removed by swapping with the last one, so their order is not kept. The blend command
 * is installed by the first GetTreeEntry and uninstalled when the last entry goes.
 */
#include "plug/func/MotionSkelMixer.h"

#include "anim/FuncSkelValues.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"

namespace
{
CMotionSkelMixer* g_Mixer = nullptr;
u32 g_MixerUses = 0;

// The value of an input: null when its pose no longer holds the bone.
const TransQuat* ValueOf(const SkelMixerInput& input)
{
    // A bone index at or past the pose's count reads as null, so an input whose pose shrank is
    // skipped rather than read out of range.
    if (!input.m_Pose || input.m_Bone >= input.m_Pose->GetCount())
        return nullptr;
    return &input.m_Pose->GetValues()[input.m_Bone];
}

f32 WeightOf(const SkelMixerInput& input)
{
    // A null weight pointer counts as a weight of 0.
    return input.m_Weight ? *input.m_Weight : 0.0f;
}
} // namespace

CMotionSkelMixer::CMotionSkelMixer()
{
    m_BlendCmd = AddFastCall(this, &CMotionSkelMixer::Run, BlendScheme);
}

CMotionSkelMixer::~CMotionSkelMixer()
{
    UninstallAll();
}

// The one mixer is use-counted: it holds one node reference for all its
// users, taken by the first Acquire and dropped by the last Release.
CMotionSkelMixer* CMotionSkelMixer::Acquire()
{
    // The post-increment compares the old count: the first call sees 0, makes the mixer and leaves
    // the count at 1; later calls only count.
    if (g_MixerUses++ == 0)
    {
        g_Mixer = new CMotionSkelMixer;
        // This single reference stands for all users of the mixer.
        g_Mixer->AddRef();
    }
    return g_Mixer;
}

void CMotionSkelMixer::Release()
{
    // A Release with the count already at 0 is ignored, so the count never wraps below 0.
    if (g_MixerUses == 0 || --g_MixerUses != 0)
        return;
    CMotionSkelMixer* mixer = g_Mixer;
    // Get returns null from here on. The trees are emptied before the node's own release, so no
    // input outlives the mixer.
    g_Mixer = nullptr;
    mixer->m_Trees.clear();
    // Qualified because the static Release of this class hides the node's release.
    mixer->CMwNod::Release();
}

CMotionSkelMixer* CMotionSkelMixer::Get()
{
    return g_Mixer;
}

SkelMixerTree* CMotionSkelMixer::GetTreeEntry(CPlugSolid* solid)
{
    // The blend is installed lazily, by the first track that needs an entry.
    if (!m_BlendCmd->IsInstalled())
        InstallAll();
    for (SkelMixerTree& entry : m_Trees)
        if (entry.m_Solid == solid)
            return &entry;
    // emplace_back can reallocate, so pointers returned by earlier calls must not be kept across
    // this call.
    m_Trees.emplace_back();
    m_Trees.back().m_Solid = solid;
    return &m_Trees.back();
}

SkelMixerNode* CMotionSkelMixer::GetNodeRecord(SkelMixerTree& entry, CPlugTree* node)
{
    // Records are keyed by the node's id; the node stored is the first one seen for that id.
    const MwId id = node->GetId();
    for (SkelMixerNode& record : entry.m_Nodes)
        if (record.m_BoneId == id)
            return &record;
    entry.m_Nodes.emplace_back();
    entry.m_Nodes.back().m_BoneId = id;
    entry.m_Nodes.back().m_Node = node;
    return &entry.m_Nodes.back();
}

SkelMixerNode* CMotionSkelMixer::GetNodeRecordById(SkelMixerTree& entry, MwId id)
{
    for (SkelMixerNode& record : entry.m_Nodes)
        if (record.m_BoneId == id)
            return &record;
    // An unknown id is looked up in the solid, and a record is made only when the solid has that
    // node. Bones it lacks are skipped without a log.
    CPlugTree* node = entry.m_Solid ? entry.m_Solid->FindTreeById(id) : nullptr;
    return node ? GetNodeRecord(entry, node) : nullptr;
}

void CMotionSkelMixer::AddBones(SkelMixerTree& entry, CMwNod* owner, const CFuncSkelValues* pose,
                                const f32* weight)
{
    const CFuncSkel* skel = pose ? pose->GetSkel() : nullptr;
    if (!skel)
        return;
    for (u32 i = 0; i < skel->GetBoneCount(); ++i)
        if (SkelMixerNode* record = GetNodeRecordById(entry, skel->GetBoneId(i)))
            record->m_Inputs.push_back({owner, pose, i, weight});
}

void CMotionSkelMixer::RemoveTrack(SkelMixerTree& entry, CMwNod* owner)
{
    for (u32 n = 0; n < entry.m_Nodes.size();)
    {
        std::vector<SkelMixerInput>& inputs = entry.m_Nodes[n].m_Inputs;
        for (u32 i = 0; i < inputs.size();)
        {
            if (inputs[i].m_Owner == owner)
            {
                // The last input is moved into slot i and i is not advanced, so the moved input is
                // checked too. Owner A on [A, B, A]: [A, B], then [B], then i moves past B.
                inputs[i] = inputs.back();
                inputs.pop_back();
            }
            else
                ++i;
        }
        if (inputs.empty())
        {
            // A record is not moved onto itself when it is already last.
            if (n + 1 != entry.m_Nodes.size())
                entry.m_Nodes[n] = std::move(entry.m_Nodes.back());
            entry.m_Nodes.pop_back();
        }
        else
            ++n;
    }
}

void CMotionSkelMixer::UnregisterTrack(CMwNod* owner)
{
    for (u32 t = 0; t < m_Trees.size();)
    {
        RemoveTrack(m_Trees[t], owner);
        // An entry whose records have all gone is removed in the same swap-with-last way.
        if (m_Trees[t].m_Nodes.empty())
        {
            if (t + 1 != m_Trees.size())
                m_Trees[t] = std::move(m_Trees.back());
            m_Trees.pop_back();
        }
        else
            ++t;
    }
    // With no entry left, the blend command leaves its buffer until the next GetTreeEntry.
    if (m_Trees.empty())
        UninstallAll();
}

bool CMotionSkelMixer::BlendInputs(const std::vector<SkelMixerInput>& inputs, TransQuat& out)
{
    // The inputs whose pose still holds their bone.
    u32 k = 0;
    const TransQuat* first = nullptr;
    // Skips inputs with no readable value; the first readable one is the start value, and its
    // weight starts the total.
    for (; k < inputs.size() && !(first = ValueOf(inputs[k])); ++k)
    {
    }
    if (!first)
        return false;
    out = *first;
    f32 total = WeightOf(inputs[k]);
    u32 blended = 1;
    for (++k; k < inputs.size(); ++k)
    {
        const TransQuat* value = ValueOf(inputs[k]);
        if (!value)
            continue;
        const f32 w = WeightOf(inputs[k]);
        const f32 sum = total + w;
        ++blended;
        // s: the share of the new input. A sum of 0 shares equally.
        const f32 s = sum != 0.0f ? w / sum : 1.0f / static_cast<f32>(blended);
        if (blended == 2)
        {
            // b = w0 / W on the first two: position b p0 + (1 - b) p1,
            // rotation slerp (q1, q0, b).
            const f32 b = 1.0f - s;
            // Copied because Slerp writes out.m_Quat while reading its arguments. The position is
            // the same as in the general case; only the slerp's argument order differs.
            const GmQuat q0 = out.m_Quat;
            out.m_Trans = out.m_Trans * b + value->m_Trans * (1.0f - b);
            out.m_Quat.Slerp(value->m_Quat, q0, b);
        }
        else
        {
            out.m_Trans = out.m_Trans * (1.0f - s) + value->m_Trans * s;
            // Copied for the same reason: Slerp writes into the quaternion it reads.
            const GmQuat q = out.m_Quat;
            out.m_Quat.Slerp(q, value->m_Quat, s);
        }
        // The total carries every weight blended so far into the next share.
        total = sum;
    }
    return true;
}

void CMotionSkelMixer::BlendTree(SkelMixerTree& entry)
{
    for (SkelMixerNode& record : entry.m_Nodes)
    {
        if (!record.m_Node || record.m_Inputs.empty())
            continue;
        TransQuat value;
        // When no input is readable, the node keeps its location.
        if (BlendInputs(record.m_Inputs, value))
            record.m_Node->SetLocationFromQuat(value.m_Quat, value.m_Trans);
    }
    // The box is updated once per tree, after all of its nodes are set.
    if (entry.m_Solid && entry.m_Solid->GetTree())
        entry.m_Solid->GetTree()->UpdateBBox(false);
}

void CMotionSkelMixer::Run()
{
    for (SkelMixerTree& entry : m_Trees)
        BlendTree(entry);
}
