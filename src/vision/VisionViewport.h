// CVisionViewport: the renderer's viewport over the managed scene's abstract
// one. It registers each resource the first time it is drawn (shaders,
// bitmaps, visuals, vertex- and pixel-shader files), keeps a device record
// for it, updates the record when the resource changes and forgets the
// resource when its last outside reference goes. The Direct3D viewport
// derives from it and fills the device side.
//
// A registered resource has the viewport among its dependants; its release
// reaches OnDependencyReleased, which queues it; the queues are drained at the
// next frame begin.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"
#include "hms/HmsViewport.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "vision/VisionLensFlare.h"

#include <unordered_map>
#include <vector>

class CPlugBitmap;
class CPlugShader;
class CPlugTree;
class CPlugVisual;
class CVisionShaderRecord;
class IVisionShaderFile;

// Replacements for what the viewport asks of the resource classes (none set:
// the shader class gives its first bitmap and takes the change mark, which
// comes back through its change hook; a node of another class has no bitmap
// and goes straight to OnShaderChanged).
struct SVisionResourceAccess
{
    // The bitmap of the shader's first bitmap address, or none.
    CPlugBitmap* (*m_ShaderFirstBitmap)(CMwNod* shader) = nullptr;
    // Marks the shader changed (its change hook then tells the viewports).
    void (*m_SetShaderDirty)(CMwNod* shader) = nullptr;
};

class CVisionViewport : public CHmsViewport
{
    MW_DECLARE_CLASS(CVisionViewport, 0x0C001000)

public:
    using ResourceList = std::vector<CMwNod*>;

    CVisionViewport();
    ~CVisionViewport() override;

    void Init(CSystemWindow* window) override;
    // The resource work of the frame begin, the picker reset and the frame
    // count, then the base frame begin.
    bool BeginFrame() override;
    // Makes the camera current and, for an enabled picker whose input lies
    // strictly inside the top rectangle, the pick point and the ray.
    void BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear) override;
    // 1 when the pick point lies strictly inside the screen rectangle of the
    // visual's bounding box under the current model-view, else 0.
    u32 PickTestBox(CPlugVisual* visual);
    // Keeps the tree in the picker when the ray hits the visual nearer than
    // the best hit so far. useViewInverse: the visual lies in zone space.
    void PickTestTree(CMwNod* tree, CPlugVisual* visual, CPlugShader* shader, bool useViewInverse);
    // Fades the current zone's lens flares in or out by the frame time and
    // keeps only those seen this frame.
    void UpdateLensFlares(std::vector<SVisionLensFlare>& flares);
    // The skinning scratch visual (made on first use) holding the visual's
    // vertices skinned by the current corpus's bones, with the visual's
    // bounding box; it borrows the visual's indices until the next copy.
    // None without a visual.
    CPlugVisualIndexedTriangles* MakeSkinnedCopy(CPlugVisualIndexedTriangles* visual);
    void OnDependencyReleased(CMwNod* nod) override;

    // ---- Operations in slot order ----
    // Releases one use of the shader's record and unlinks it, then removes
    // the shader (1) or answers 0 when it is not registered.
    virtual u32 ShaderRemove(CMwNod* shader, u32 collect, u32 deviceOnly);
    virtual u32 BitmapAdd(CPlugBitmap* bitmap);
    virtual void BitmapUpdate(CPlugBitmap* bitmap);
    virtual u32 BitmapRemove(CPlugBitmap* bitmap, u32 collect, u32 deviceOnly);
    virtual u32 GetBitmapVideoBytes(CPlugBitmap* bitmap);
    virtual u32 VisualAdd(CMwNod* visual, u32 flag1, u32 flag2);
    virtual u32 VisualRemove(CMwNod* visual, u32 collect, u32 deviceOnly);
    virtual u32 VertexShaderAdd(CMwNod* file);
    virtual u32 VertexShaderRemove(CMwNod* file, u32 collect, u32 deviceOnly);
    virtual u32 VertexShaderCompile(IVisionShaderFile* file, s32* errorLine, CFastString* errorText);
    virtual u32 PixelShaderAdd(CMwNod* file);
    virtual u32 PixelShaderRemove(CMwNod* file, u32 collect, u32 deviceOnly);
    virtual u32 PixelShaderCompile(IVisionShaderFile* file, s32* errorLine, CFastString* errorText);
    virtual u32 CreateDevice();
    virtual void ReleaseDevice();
    virtual CVisionShaderRecord* NewShaderRecord() = 0;
    virtual f32 ReadDepthAt(f32 x, f32 y) = 0;

    // ---- Preloading ----
    // Registers what the frame's zones will draw before their first frame:
    // 0 with the device lost, else each zone of the frame is preloaded and 1.
    virtual u32 PreloadZones();
    // The trees of the zone's corpuses, then the commit.
    void PreloadZone(CHmsZone* zone);
    // The device records of the tree and its children; nothing here.
    void PreloadTree(CPlugTree* tree) override;
    // Sends what the preloading left pending. Nothing waits in this
    // renderer: the texture keeper uploads each texture as its bitmap
    // registers, and visuals fill their buffers when first drawn.
    void PreloadCommit() override;

    // ---- Registration ----
    // The shader's record, made (use count 1) and the shader registered on
    // its first use.
    CVisionShaderRecord* GetShaderRecord(CMwNod* shader, void* parameter);
    CVisionShaderRecord* FindShaderRecord(CMwNod* shader) const;
    // One use less; the record is deleted at 0.
    void ReleaseUse(CVisionShaderRecord* record);
    void OnShaderChanged(CMwNod* shader);
    void OnBitmapChanged(CPlugBitmap* bitmap);
    // Marks the shader changed through the shader class (or straight to OnShaderChanged).
    void MarkShaderChanged(CMwNod* shader);
    // The bitmap of the shader's first bitmap address, or none.
    static CPlugBitmap* ShaderFirstBitmap(CMwNod* shader);

    void DrainReleaseQueues();
    bool HasReleasePending() const;
    void RemoveAllResources(u32 deviceOnly);
    void ProcessDirtyShaders();
    // The resource part of the frame begin: drain, bitmap updates, shaders.
    void BeginFrameResources();

    static SVisionResourceAccess s_ResourceAccess;
    // The record count at the last sort, shared by every viewport.
    static u32 s_LastSortedRecordCount;

    ResourceList m_Shaders;
    ResourceList m_Bitmaps;
    ResourceList m_Visuals;
    ResourceList m_VertexShaderFiles;
    ResourceList m_PixelShaderFiles;
    std::vector<CVisionShaderRecord*> m_ShaderRecords;
    ResourceList m_DirtyShaders;
    ResourceList m_DirtyBitmaps;
    ResourceList m_ReleasedShaders;
    ResourceList m_ReleasedBitmaps;
    ResourceList m_ReleasedVisuals;
    ResourceList m_ReleasedVertexShaderFiles;
    ResourceList m_ReleasedPixelShaderFiles;
    u32 m_FrameCount = 0;
    // The last frame's duration and their sum since the viewport was made.
    f32 m_FrameSeconds = 0.f;
    f32 m_AccumulatedTime = 0.f;

    // ---- Pick state of the current camera ----
    GmVec2 m_PickPoint{0.f, 0.f}; // in the camera's rectangle
    GmVec3 m_PickRayPos{0.f, 0.f, 0.f};
    GmVec3 m_PickRayDir{0.f, 0.f, 0.f};
    bool m_IsPickInRect = false;

    // ---- Skinning ----
    CMwNodRef<CPlugVisualIndexedTriangles> m_SkinnedCopy;
    // The bone matrices of the last copy, shared by every viewport.
    static std::vector<GmIso4> s_BoneMatrices;

protected:
    // Appends to a registration list and becomes the resource's dependant.
    void Register(ResourceList& list, CMwNod* resource);
    // Takes the resource out of the list (the last moving into its place) and
    // drops the dependency, collecting it when asked; 0 when absent.
    u32 Unregister(ResourceList& list, CMwNod* resource, u32 collect);

    // The shader-to-record links (kept beside the shaders).
    std::unordered_map<CMwNod*, CVisionShaderRecord*> m_ShaderRecordLinks;
};

// x' = m00 x + m01 y, y' = m10 x + m11 y (the four floats row by row); the
// caller adds the translation.
GmVec2 Mat2MulVec2(const f32* m, const GmVec2& v);

// The position of a node in a list, or -1.
s32 VisionFindResource(const CVisionViewport::ResourceList& list, const CMwNod* nod);
