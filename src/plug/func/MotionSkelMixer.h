// CMotionSkelMixer: the one bone mixer the skeleton tracks share. Tracks do
// not write their bones: each registers, per bone, its pose value and its
// player's fade weight; once a frame (per-frame buffer 25, after the tracks'
// buffer 24) the mixer blends every bone's contributions by weight and sets
// the bone nodes' locations, then the box of each solid's tree.
//
// The mixer exists while a skeleton track exists (Acquire / Release, a use
// count); its blend command is installed while it holds a tree entry. An
// input reads its value through the pose and the bone index, checked against
// the pose's count at each blend, so a pose resized while registered is never
// read past its end.
//
// Blend of m inputs (values p, rotations q, weights w): one input is taken
// as it is (its weight unread); two or more by the running weighted lerp and
// slerp, W = w0 + w1, b = w0 / W, p = b p0 + (1 - b) p1, q = slerp(q1, q0, b),
// then for each further input W' = W + wk, s = wk / W'. A running sum of 0
// weights the inputs concerned equally.
#pragma once

#include "foundation/cmd/MwCmdContainer.h"
#include "foundation/nod/MwId.h"
#include "geometry/GmQuat.h"

#include <vector>

class CFuncSkelValues;
class CPlugSolid;
class CPlugTree;

struct SkelMixerInput
{
    CMwNod* m_Owner = nullptr; // finds the inputs again; not counted
    const CFuncSkelValues* m_Pose = nullptr;
    u32 m_Bone = 0;
    const f32* m_Weight = nullptr;
};

struct SkelMixerNode
{
    MwId m_BoneId;
    std::vector<SkelMixerInput> m_Inputs;
    CPlugTree* m_Node = nullptr;
};

struct SkelMixerTree
{
    std::vector<SkelMixerNode> m_Nodes;
    CPlugSolid* m_Solid = nullptr; // the entry's key
};

class CMotionSkelMixer : public CMwCmdContainer
{
public:
    static constexpr u32 BlendScheme = 25;

    // The first acquire makes the mixer; the release that brings the count
    // back to 0 deletes it.
    static CMotionSkelMixer* Acquire();
    static void Release();
    // The mixer, or null while no track exists.
    static CMotionSkelMixer* Get();

    // The entry of the solid (appended when missing); installs the blend.
    SkelMixerTree* GetTreeEntry(CPlugSolid* solid);
    // The record of the node's id, appended with the node when absent.
    static SkelMixerNode* GetNodeRecord(SkelMixerTree& entry, CPlugTree* node);
    // The record of the id; when absent, a new record for the solid's node of
    // that id; null when the solid has none.
    static SkelMixerNode* GetNodeRecordById(SkelMixerTree& entry, MwId id);
    // An input for each bone of the pose's skeleton that has a record.
    static void AddBones(SkelMixerTree& entry, CMwNod* owner, const CFuncSkelValues* pose, const f32* weight);
    // The owner's inputs out of every entry; an entry left empty goes, and
    // the blend is uninstalled once no entry is left.
    void UnregisterTrack(CMwNod* owner);
    // The owner's inputs out of every record of the entry; records left
    // without input go.
    static void RemoveTrack(SkelMixerTree& entry, CMwNod* owner);
    // Blends every record of the entry and sets the nodes, then the tree's box.
    static void BlendTree(SkelMixerTree& entry);
    // Blends the inputs into the out value; false with no input.
    static bool BlendInputs(const std::vector<SkelMixerInput>& inputs, TransQuat& out);
    // One frame: BlendTree of each entry in order.
    void Run();

    u32 GetTreeCount() const { return static_cast<u32>(m_Trees.size()); }
    SkelMixerTree* GetTree(u32 index) { return index < m_Trees.size() ? &m_Trees[index] : nullptr; }
    CMwCmdFastCall* GetBlendCmd() const { return m_BlendCmd; }

private:
    CMotionSkelMixer();
    ~CMotionSkelMixer() override;

    CMwCmdFastCall* m_BlendCmd = nullptr; // held by the container
    std::vector<SkelMixerTree> m_Trees;
};
