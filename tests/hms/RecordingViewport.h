// A viewport that stands in for the renderer in tests: every operation the
// renderer implements appends one entry to a log (the operation, its key
// argument, the top records and the stack depths at the call), so that tests
// read what the frame pass asked for. It draws nothing.
//
// Beyond the log it does what the frame pass and the picker count on from a
// renderer: a device of a settable size (640 x 480) whose pixel rectangles
// are the normalised ones rounded to whole pixels; a scriptable BeginPortal
// that by default accepts, pushes the portal's plane as an extra clip plane
// when it asks for 3D clipping and a mirror's carrier corpus onto the
// excluded corpuses (EndPortal pops both); a device that comes back when
// told; the picker's reset at the start of a frame, its rectangle test per
// camera and overlay and its nearest-hit rule (OfferHit); overlays drawn in
// their fixed-ratio rectangles; a recording camera drawer; full-screen
// starts that answer what the test scripts (each start and stop logged with
// the selection, the window's full-screen flag following them); DeviceKind
// (up to a settable highest kind) and BitmapQuality kept by the viewport.
//
// Its RenderZone draws a zone as a renderer does: the static corpuses
// through RenderZoneStaticTree while AreStaticItemOptimized is on (switching
// it on builds the static tree of every zone of the last frame), the other
// corpuses through RenderCorpus, in bucket order. RenderTree and
// RenderTreeDirect log the tree with the top model record; a pickable tree
// given a hit distance (SetHitDistance) offers that hit for the corpus and
// pickable tree the drawing names as candidates.
//
// Header-only and unregistered (it answers CHmsViewport's class record), so
// that any test program can include it as "hms/RecordingViewport.h".
#pragma once

#include "hms/HmsCameraDrawer.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsPicker.h"
#include "hms/HmsPortal.h"
#include "hms/HmsViewport.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneOverlay.h"
#include "light/GxLightAccess.h"
#include "system/SystemWindow.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One logged call.
struct SHmsRecordedCall
{
    std::string m_Op;
    // The key argument: camera, zone, portal, tree, overlay or bitmap.
    const void* m_Object = nullptr;
    // A list argument (the visible overlays) and numeric arguments.
    std::vector<const void*> m_Objects;
    std::vector<f32> m_Values;
    // The record the call was given, or the top ones at the call.
    CHmsView m_View;
    CHmsFrustum m_Frustum;
    CHmsViewRect m_Rect;
    CHmsModelState m_Model;
    // Stack depths at the call: views, frustums, projections, rectangles, models.
    u32 m_Depths[5] = {};
    const CHmsZone* m_CurrentZone = nullptr;
    const CHmsCorpus* m_CurrentCorpus = nullptr;
    bool m_IsPickingPossible = false;
    // The renderer's portal state at the call.
    u32 m_ClipPlaneCount = 0;
    u32 m_ExcludedCount = 0;
};

using HmsCallLog = std::vector<SHmsRecordedCall>;

// What a camera drawer is asked: each call logged as "Drawer.<operation>";
// RenderCamera draws the camera through the viewport's frame pass.
class CHmsRecordingCameraDrawer : public CHmsCameraDrawer
{
public:
    CHmsRecordingCameraDrawer(CHmsViewport* viewport, CHmsCamera* camera, std::shared_ptr<HmsCallLog> log)
        : m_Viewport(viewport), m_Camera(camera), m_Log(std::move(log))
    {
    }

    void RenderCamera() override
    {
        Log("Drawer.RenderCamera", m_Camera, {});
        m_Viewport->RenderCamera(m_Camera);
    }
    void RenderSceneTo(CPlugBitmap* target, f32 value, bool flag1, bool flag2, bool flag3, u32 layerMask,
                       u32 layer) override
    {
        Log("Drawer.RenderSceneTo", target,
            {value, Real(flag1), Real(flag2), Real(flag3), static_cast<f32>(layerMask),
             static_cast<f32>(layer)});
    }
    void RenderTreeTo(CPlugBitmap* target, f32 value, CPlugTree* tree, bool clear, f32 value2, bool flag1,
                      bool flag2) override
    {
        Log("Drawer.RenderTreeTo", target, {value, Real(clear), value2, Real(flag1), Real(flag2)});
        m_Log->back().m_Objects.push_back(tree);
    }
    void DrawPass(CPlugBitmap* target, CPlugShader* shader) override
    {
        Log("Drawer.DrawPass", target, {});
        m_Log->back().m_Objects.push_back(shader);
    }
    void DrawToScreen(CPlugShader* shader) override { Log("Drawer.DrawToScreen", shader, {}); }
    void Blur(CPlugBitmap* image, CPlugBitmap* work, u32 taps, f32 ratio, f32 amplitude) override
    {
        Log("Drawer.Blur", image, {static_cast<f32>(taps), ratio, amplitude});
        m_Log->back().m_Objects.push_back(work);
    }

    CHmsCamera* GetCamera() const { return m_Camera; }

private:
    static f32 Real(bool flag) { return flag ? 1.f : 0.f; }
    void Log(const char* op, const void* object, std::vector<f32> values)
    {
        SHmsRecordedCall call;
        call.m_Op = op;
        call.m_Object = object;
        call.m_Values = std::move(values);
        m_Log->push_back(std::move(call));
    }

    CHmsViewport* m_Viewport;
    CHmsCamera* m_Camera;
    std::shared_ptr<HmsCallLog> m_Log;
};

class CHmsRecordingViewport : public CHmsViewport
{
public:
    CHmsRecordingViewport() { SetDeviceSize(640, 480); }

    // ---- Test controls ----
    void SetDeviceSize(u32 width, u32 height)
    {
        m_DeviceInfo.m_Width = width;
        m_DeviceInfo.m_Height = height;
    }
    // The answer of BeginPortal (accept by default): a fixed one or a function.
    void SetPortalAnswer(bool accept)
    {
        m_PortalAnswer = [accept](CHmsPortal*) { return accept; };
    }
    void SetPortalAnswer(std::function<bool(CHmsPortal*)> answer) { m_PortalAnswer = std::move(answer); }
    // Whether RestoreLostDevice gets the device back.
    void SetRestoreSucceeds(bool succeeds) { m_RestoreSucceeds = succeeds; }
    // Whether BeginFrame lets the frame be drawn.
    void SetBeginFrameAnswer(bool draw) { m_BeginFrameAnswer = draw; }
    // The answers of the next StartFullscreen calls, in order (1 once they
    // run out).
    std::vector<u32> m_StartFullscreenAnswers;
    // The highest DeviceKind a write accepts, and the BitmapQuality kept.
    u32 m_MaxDeviceKind = EDeviceKind_PC2;
    u32 m_BitmapQuality = 0;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        if (MwCurrentMemberId(path) == Member_BitmapQuality)
            return MwAnswerValue<u32>(path, out, m_BitmapQuality);
        return CHmsViewport::VirtualGet(path, out);
    }
    // DeviceKind and BitmapQuality writes are logged with their value.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        const u32 id = MwCurrentMemberId(path);
        if (id != Member_DeviceKind && id != Member_BitmapQuality)
            return CHmsViewport::VirtualSet(path, value);
        u32 word = 0;
        if (!MwTakeValue(path, value, word))
            return MwParam_NullOrRange;
        if (id == Member_DeviceKind)
        {
            if (word > m_MaxDeviceKind)
                return MwParam_NullOrRange;
            m_DeviceInfo.m_DeviceKind = word;
        }
        else
        {
            m_BitmapQuality = word;
        }
        Log(id == Member_DeviceKind ? "SetDeviceKind" : "SetBitmapQuality", nullptr).m_Values = {
            static_cast<f32>(word)};
        return MwParam_Ok;
    }

    // ---- The log ----
    const HmsCallLog& GetLog() const { return *m_Log; }
    void ClearLog() { m_Log->clear(); }
    // The operations logged, in order; with a filter, only those named.
    std::vector<std::string> Ops(const std::vector<std::string>& only = {}) const
    {
        std::vector<std::string> out;
        for (const SHmsRecordedCall& call : *m_Log)
            if (only.empty() || std::find(only.begin(), only.end(), call.m_Op) != only.end())
                out.push_back(call.m_Op);
        return out;
    }
    u32 Count(const std::string& op) const
    {
        return static_cast<u32>(std::count_if(m_Log->begin(), m_Log->end(),
                                              [&](const SHmsRecordedCall& call) { return call.m_Op == op; }));
    }
    // The n-th call of the operation (from 0), or none.
    const SHmsRecordedCall* Find(const std::string& op, u32 n = 0) const
    {
        for (const SHmsRecordedCall& call : *m_Log)
            if (call.m_Op == op && n-- == 0)
                return &call;
        return nullptr;
    }
    // The objects the operation was called with, in order.
    std::vector<const void*> ObjectsOf(const std::string& op) const
    {
        std::vector<const void*> out;
        for (const SHmsRecordedCall& call : *m_Log)
            if (call.m_Op == op)
                out.push_back(call.m_Object);
        return out;
    }

    // ---- Picking ----
    // Whether the current camera or overlay can pick, and the pick point in
    // its rectangle, the ray's origin and direction in camera space.
    bool m_IsPickInRect = false;
    GmVec2 m_PickPoint{0.f, 0.f};
    GmVec3 m_PickRayPos{0.f, 0.f, 0.f};
    GmVec3 m_PickRayDir{0.f, 0.f, 1.f};
    // A hit of the tree at the distance along the ray: it replaces the
    // picker's answer when picking is possible here and it is nearer than
    // the answer so far. True when it did.
    // The hit distance of a pickable tree: each draw of a tree inside it
    // offers a hit at that distance.
    void SetHitDistance(const CPlugTree* tree, f32 distance) { m_HitDistances.push_back({tree, distance}); }
    // Whether RenderZone draws the zone's corpuses (on by default).
    bool m_DrawsZoneContents = true;

    bool OfferHit(CPlugTree* tree, f32 distance, f32 depth, const GmIso4& hitTransform = GmIso4Identity)
    {
        CHmsPicker* picker = GetPicker();
        if (picker == nullptr || !m_IsPickInRect || m_IsPickingPossible == 0 ||
            !(distance < picker->m_PickZInCamera))
            return false;
        picker->m_Camera = GetCurrentCamera();
        picker->m_Overlay = m_CurrentOverlay;
        picker->m_RayPosInRect = m_PickPoint;
        picker->m_RayPosInCamera = m_PickRayPos;
        picker->m_RayDirInCamera = m_PickRayDir;
        picker->m_PickZInCamera = distance;
        picker->m_Depth = depth;
        picker->m_CorpusPicked = GetCandidateCorpus() != nullptr ? GetCandidateCorpus() : m_CurrentCorpus;
        picker->m_TreePicked = tree;
        picker->m_PickedLocation = hitTransform;
        const GmVec3 hit = m_PickRayPos + m_PickRayDir * distance;
        picker->m_PickPosInVisual = hit;
        picker->m_PickPosInCameraZone = hit;
        if (!GetViews().empty())
            picker->m_PickPosInCameraZone.SetTransformed(hit, GetViews().back().m_Location);
        return true;
    }

    // ---- Frame (not pure: logged for the order of a frame) ----
    void Init(CSystemWindow* window) override
    {
        CHmsViewport::Init(window);
        m_DeviceInfo.m_IsDeviceLost = false;
    }
    bool BeginFrame() override
    {
        if (CHmsPicker* picker = GetPicker())
            picker->ResetAnswer();
        m_IsPickInRect = false;
        Log("BeginFrame", nullptr);
        if (!m_BeginFrameAnswer)
            return false;
        return CHmsViewport::BeginFrame();
    }
    void EndFrame() override { Log("EndFrame", nullptr); }
    void OnWindowChanged() override { Log("OnWindowChanged", nullptr); }

    // ---- Settings and device ----
    void SetLighting(ELighting lighting) override
    {
        m_Lighting = lighting;
        Log("SetLighting", nullptr).m_Values = {static_cast<f32>(lighting)};
    }
    void SetStaticItemOptimized(bool optimized) override
    {
        const bool was = m_AreStaticItemOptimized != 0;
        m_AreStaticItemOptimized = optimized ? 1 : 0;
        Log("SetStaticItemOptimized", nullptr).m_Values = {optimized ? 1.f : 0.f};
        if (!was && optimized)
            for (CHmsZone* zone : m_ZoneVisits)
                zone->BuildStaticTree();
    }
    // Logged with the mode index, the depth (1: 32 bits), the multisample
    // index and the refresh index of the selection.
    u32 StartFullscreen() override
    {
        Log("StartFullscreen", nullptr).m_Values = {
            static_cast<f32>(m_FullScreenModeIndex), IsFullScreen32Bit() ? 1.f : 0.f,
            static_cast<f32>(m_FullScreenMultiSampleIndex), static_cast<f32>(GetFullScreenRefreshIndex())};
        u32 answer = 1;
        if (!m_StartFullscreenAnswers.empty())
        {
            answer = m_StartFullscreenAnswers.front();
            m_StartFullscreenAnswers.erase(m_StartFullscreenAnswers.begin());
        }
        if (answer != 0 && GetWindow() != nullptr)
            GetWindow()->m_IsFullScreen = 1;
        return answer;
    }
    void StopFullscreen() override
    {
        Log("StopFullscreen", nullptr);
        if (GetWindow() != nullptr)
            GetWindow()->m_IsFullScreen = 0;
    }
    void SetGamma(f32 brightness, f32 contrast, f32 gamma) override
    {
        m_FullScreenBrightness = brightness;
        m_FullScreenContrast = contrast;
        m_FullScreenGamma = gamma;
        Log("SetGamma", nullptr).m_Values = {brightness, contrast, gamma};
    }
    void PreloadTree(CPlugTree* tree) override { Log("PreloadTree", tree); }
    void PreloadCommit() override { Log("PreloadCommit", nullptr); }
    CHmsCameraDrawer* CreateCameraDrawer(CHmsCamera* camera) override
    {
        Log("CreateCameraDrawer", camera);
        return new CHmsRecordingCameraDrawer(this, camera, m_Log);
    }
    u32 RestoreLostDevice() override
    {
        Log("RestoreLostDevice", nullptr);
        if (!m_RestoreSucceeds)
            return 0;
        m_DeviceInfo.m_IsDeviceLost = false;
        return 1;
    }

    // ---- Drawing ----
    void RenderTree(CPlugTree* tree) override
    {
        Log("RenderTree", tree);
        OfferCandidateHit();
    }
    void RenderTreeDirect(CPlugTree* tree) override
    {
        Log("RenderTreeDirect", tree);
        OfferCandidateHit();
    }
    void BeginCamera(CHmsCamera* camera, SHmsClearRecord& clear) override
    {
        CHmsViewport::BeginCamera(camera, clear);
        Log("BeginCamera", camera);
        const CHmsViewRect* rect = GetTopViewRect();
        if (rect != nullptr)
            SetUpPicking(rect->m_X0, rect->m_Y0, rect->m_X1, rect->m_Y1, rect->m_Transform2D);
    }
    void RenderZone(CHmsZone* zone) override
    {
        Log("RenderZone", zone);
        if (!m_DrawsZoneContents)
            return;
        CFastBucketBuffer<CHmsCorpus*>& buckets = zone->GetCorpusBuckets();
        u32 bucket = EHmsCorpusCategory_Static;
        if (m_AreStaticItemOptimized != 0)
        {
            RenderZoneStaticTree();
            bucket = EHmsCorpusCategory_PortalCarrier;
        }
        // By index: a drawing callback may not change the zone, but the
        // buffer is read afresh each time all the same.
        for (; bucket < EHmsCorpusCategory_Count && bucket < buckets.GetBucketCount(); ++bucket)
            for (u32 i = 0; i < buckets.GetBucketSize(bucket); ++i)
                RenderCorpus(buckets.GetElement(bucket, i));
    }
    bool BeginPortal(CHmsPortal* portal) override
    {
        Log("BeginPortal", portal);
        const bool accept = m_PortalAnswer ? m_PortalAnswer(portal) : true;
        SPortalPush push;
        if (accept && portal->m_NeedClipping3D != 0)
        {
            const CHmsPortal* far = portal->GetLinkedPortal() != nullptr ? portal->GetLinkedPortal() : portal;
            GmPlane plane;
            far->GetPlaneInZone(plane);
            GetExtraClipPlanes().Add(plane);
            push.m_ClipPlane = true;
        }
        if (accept && portal->IsMirror())
        {
            GetExcludedCorpuses().Add(portal->GetCarrierCorpus());
            push.m_Excluded = true;
        }
        if (accept)
            m_PortalPushes.push_back(push);
        return accept;
    }
    void EndPortal(CHmsPortal* portal) override
    {
        Log("EndPortal", portal);
        if (m_PortalPushes.empty())
            return;
        const SPortalPush push = m_PortalPushes.back();
        m_PortalPushes.pop_back();
        if (push.m_ClipPlane)
            GetExtraClipPlanes().RemoveLast();
        if (push.m_Excluded)
            GetExcludedCorpuses().RemoveLast();
    }
    void EndZone(CHmsZone* zone) override { Log("EndZone", zone); }
    void EndCamera(CHmsCamera* camera) override { Log("EndCamera", camera); }
    void RenderOverlays(const CFastBuffer<CHmsZoneOverlay*>& overlays) override
    {
        SHmsRecordedCall& call = Log("RenderOverlays", nullptr);
        for (CHmsZoneOverlay* overlay : overlays)
            call.m_Objects.push_back(overlay);
        for (CHmsZoneOverlay* overlay : overlays)
        {
            m_CurrentOverlay = overlay;
            m_CurrentZone = overlay;
            f32 r[4];
            overlay->GetRectForRatio(GetWindowRatio(), r);
            CHmsViewRect rect;
            rect.m_X0 = r[0];
            rect.m_Y0 = r[1];
            rect.m_X1 = r[2];
            rect.m_Y1 = r[3];
            ComputeRectTransform(rect, r[0], r[1], r[2], r[3]);
            SetUpPicking(r[0], r[1], r[2], r[3], rect.m_Transform2D);
            Log("Overlay", overlay).m_Rect = rect;
        }
    }
    void UpdateView(CHmsView& view) override
    {
        view.m_Matrix.SetIso4Transposed(view.m_InverseLocation);
        view.m_IsChanged = true;
        Log("UpdateView", nullptr).m_View = view;
    }
    void UpdateProjection(CHmsProjectionMatrix& projection, const CHmsFrustum& frustum) override
    {
        projection.m_Matrix.SetProjection(frustum.m_Frustum, true);
        projection.m_Transposed.SetTranspose(projection.m_Matrix);
        projection.m_IsChanged = true;
        Log("UpdateProjection", nullptr).m_Frustum = frustum;
    }
    void UpdateModel(CHmsModelState& model) override
    {
        model.m_Matrix.SetIso4Transposed(model.m_WorldLocation);
        model.m_IsChanged = true;
        Log("UpdateModel", nullptr).m_Model = model;
    }
    // Pixels counted from the left and from the top, rounded to the nearest.
    void RectToPixels(CHmsViewRect& rect) override
    {
        const f32 w = static_cast<f32>(m_DeviceInfo.m_Width);
        const f32 h = static_cast<f32>(m_DeviceInfo.m_Height);
        const u32 left = ToPixel((rect.m_X0 + 1.f) * w / 2.f, w);
        const u32 right = ToPixel((rect.m_X1 + 1.f) * w / 2.f, w);
        const u32 top = ToPixel((1.f - rect.m_Y1) * h / 2.f, h);
        const u32 bottom = ToPixel((1.f - rect.m_Y0) * h / 2.f, h);
        rect.m_Left = left;
        rect.m_Top = top;
        rect.m_Width = right > left ? right - left : 0;
        rect.m_Height = bottom > top ? bottom - top : 0;
        rect.m_MinDepth = rect.m_ZMin;
        rect.m_MaxDepth = rect.m_ZMax;
        rect.m_IsChanged = true;
        Log("RectToPixels", nullptr).m_Rect = rect;
    }
    void PixelsToRect(CHmsViewRect& rect) override
    {
        const f32 w = static_cast<f32>(m_DeviceInfo.m_Width);
        const f32 h = static_cast<f32>(m_DeviceInfo.m_Height);
        rect.m_X0 = 2.f * static_cast<f32>(rect.m_Left) / w - 1.f;
        rect.m_X1 = 2.f * static_cast<f32>(rect.m_Left + rect.m_Width) / w - 1.f;
        rect.m_Y1 = 1.f - 2.f * static_cast<f32>(rect.m_Top) / h;
        rect.m_Y0 = 1.f - 2.f * static_cast<f32>(rect.m_Top + rect.m_Height) / h;
        Log("PixelsToRect", nullptr).m_Rect = rect;
    }

private:
    struct SPortalPush
    {
        bool m_ClipPlane = false;
        bool m_Excluded = false;
    };

    void OfferCandidateHit()
    {
        CPlugTree* candidate = GetCandidateTree();
        for (const auto& [tree, distance] : m_HitDistances)
            if (candidate != nullptr && tree == candidate)
                OfferHit(candidate, distance, distance / 1000.f,
                         GetModels().empty() ? GmIso4Identity : GetModels().back().m_WorldLocation);
    }

    static u32 ToPixel(f32 value, f32 size)
    {
        return static_cast<u32>(std::lround(std::clamp(value, 0.f, size)));
    }

    SHmsRecordedCall& Log(const char* op, const void* object)
    {
        SHmsRecordedCall call;
        call.m_Op = op;
        call.m_Object = object;
        if (const CHmsView* view = GetViews().Top())
            call.m_View = *view;
        if (const CHmsFrustum* frustum = GetFrustums().Top())
            call.m_Frustum = *frustum;
        if (const CHmsViewRect* rect = GetViewRects().Top())
            call.m_Rect = *rect;
        if (const CHmsModelState* model = GetModels().Top())
            call.m_Model = *model;
        call.m_Depths[0] = GetViews().size();
        call.m_Depths[1] = GetFrustums().size();
        call.m_Depths[2] = GetProjections().size();
        call.m_Depths[3] = GetViewRects().size();
        call.m_Depths[4] = GetModels().size();
        call.m_CurrentZone = m_CurrentZone;
        call.m_CurrentCorpus = m_CurrentCorpus;
        call.m_IsPickingPossible = m_IsPickingPossible != 0;
        call.m_ClipPlaneCount = GetExtraClipPlanes().GetCount();
        call.m_ExcludedCount = GetExcludedCorpuses().GetCount();
        m_Log->push_back(std::move(call));
        return m_Log->back();
    }

    // The picker's test of a draw rectangle: strictly right of and above its
    // first corner, not beyond its second; then the point in the rectangle
    // and the ray of the top frustum through it.
    void SetUpPicking(f32 x0, f32 y0, f32 x1, f32 y1, const GmIso3& toRect)
    {
        m_IsPickInRect = false;
        const CHmsPicker* picker = GetPicker();
        if (picker == nullptr || picker->m_IsEnabled == 0)
            return;
        const GmVec2 input = picker->m_InputPosInViewport;
        if (!(x0 < input.x && input.x <= x1 && y0 < input.y && input.y <= y1))
            return;
        m_IsPickInRect = true;
        const f32* m = toRect.m_Rot.m;
        m_PickPoint = {m[0] * input.x + m[1] * input.y + toRect.m_Trans.x,
                       m[2] * input.x + m[3] * input.y + toRect.m_Trans.y};
        const GmFrustum* frustum = GetTopFrustum();
        if (frustum == nullptr)
            return;
        const GmVec2 p = m_PickPoint;
        if (frustum->IsOrtho())
        {
            const GmBox box = frustum->GetBox();
            m_PickRayPos = {box.m_Center.x + box.m_HalfSize.x * p.x, box.m_Center.y + box.m_HalfSize.y * p.y,
                            box.m_Center.z - box.m_HalfSize.z};
            m_PickRayDir = {0.f, 0.f, 1.f};
            return;
        }
        m_PickRayPos = {0.f, 0.f, 0.f};
        m_PickRayDir = {
            frustum->m_MinSlopeX + (frustum->m_MaxSlopeX - frustum->m_MinSlopeX) * (p.x + 1.f) / 2.f,
            frustum->m_MinSlopeY + (frustum->m_MaxSlopeY - frustum->m_MinSlopeY) * (p.y + 1.f) / 2.f, 1.f};
    }

    std::shared_ptr<HmsCallLog> m_Log = std::make_shared<HmsCallLog>();
    std::function<bool(CHmsPortal*)> m_PortalAnswer;
    std::vector<SPortalPush> m_PortalPushes;
    std::vector<std::pair<const CPlugTree*, f32>> m_HitDistances;
    bool m_RestoreSucceeds = true;
    bool m_BeginFrameAnswer = true;
};
