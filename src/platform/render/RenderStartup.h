// The start-up entry of the render layer: makes the Direct3D object of the
// backend in use: the OpenGL backend when a display and a context with what
// it needs can be had and SALVORIN_HEADLESS is not set, else the recording
// backend answering the start-up profile (kind 2 unless set otherwise).
#pragma once

#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderProfile.h"

#include <cstdint>
#include <string>

// The Direct3D object; null when sdkVersion is not RenderSdkVersion (220).
CRenderRef<CRenderSystem> RenderCreateSystem(uint32_t sdkVersion);

// The OpenGL backend's Direct3D object; null, with the reason, without a
// display or a context that offers what the backend uses.
CRenderRef<CRecordingSystem> RenderCreateGlSystem(std::string& why);
// Bytes the OpenGL backend reports as video and texture memory (OpenGL has
// no query for them); 256 MiB unless set.
void SetRenderGlMemoryBudget(uint64_t bytes);

// A recording Direct3D object answering profile (for tests).
CRenderRef<CRecordingSystem> RenderCreateRecordingSystem(const SRenderProfile& profile);

// The profile RenderCreateSystem answers from now on.
void SetRenderStartupProfile(const SRenderProfile& profile);
// The last recording object RenderCreateSystem made while it lives (null
// otherwise): lets a test reach the recording backend behind the renderer.
CRecordingSystem* GetRenderStartupSystem();
