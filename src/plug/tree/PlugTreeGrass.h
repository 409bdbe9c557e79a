// CPlugTreeGrass: a tile of grass seen from the side. Every frame the node
// culls itself by distance and view angle, turns by quarter turns about the
// vertical axis to face the camera as well as four orientations allow, sways
// in the wind, and fades out with distance by switching to ever more
// transparent shaders. All grass tiles share one set of settings (reached
// through the members of any grass node) and one list of fade shaders,
// released with the last grass node and when the resource engine shuts down.
#pragma once

#include "plug/tree/PlugTree.h"

class CPlugTreeGrass : public CPlugTree
{
    MW_DECLARE_CLASS(CPlugTreeGrass, 0x0903D000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_CullingAngle = ClassId,
        Member_FarZ,
        Member_Animate,
        Member_AnimPeriod,
        Member_AnimAmplitude,
        Member_NumDisappearLevels,
    };

    // The settings every grass tile shares.
    struct SSettings
    {
        f32 m_CullingAngle = 0.6f;
        f32 m_FarZ = 5.0f;
        u32 m_Animate = 1;
        u32 m_AnimPeriod = 8000;
        f32 m_AnimAmplitude = 0.08f;
        u32 m_NumDisappearLevels = 10;
    };

    CPlugTreeGrass();
    // The last grass node releases the fade shaders.
    ~CPlugTreeGrass() override;

    // ---- CMwNod ----
    void OnLoaded() override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // ---- Tree operations ----
    void UpdateForView(const GmFrustum& frustum, const GmBox& viewBox, const GmIso4& view,
                       const GmIso4& camera, bool& visible) override;
    // The node is kept whole, as a copy; its subtree is not visited.
    void CollectByShader(TreeBatchList& list, const TreeMergeParams& params,
                         const TreeCollectLocation& parent) override;

    // ---- The shared state ----
    static SSettings& Settings();
    // Rebuilds the fade shaders from the node's shader (none without one).
    static void BuildFadeShaders(const CPlugTree* node);
    static void ReleaseFadeShaders();
    static u32 GetFadeShaderCount();
    static CPlugShader* GetFadeShader(u32 level);
    static u32 GetLiveCount();
    // The quarter-turn rotation of an orientation (0 to 3).
    static const GmMat3& GetOrientation(u32 index);

    const GmIso4& GetBaseLocation() const { return m_BaseLocation; }
    f32 GetPhase() const { return m_Phase; }
    u32 GetOrientationIndex() const { return m_Orientation; }

private:
    GmIso4 m_BaseLocation;
    f32 m_Phase;
    u32 m_Orientation;
};
