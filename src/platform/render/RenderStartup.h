// The start-up entry of the render layer: makes the Direct3D object of the
// backend in use. Here it is always the recording backend, answering the
// start-up profile (kind 2 unless set otherwise).
#pragma once

#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderProfile.h"

#include <cstdint>

// The Direct3D object; null when sdkVersion is not RenderSdkVersion (220).
CRenderRef<CRenderSystem> RenderCreateSystem(uint32_t sdkVersion);

// A recording Direct3D object answering profile (for tests).
CRenderRef<CRecordingSystem> RenderCreateRecordingSystem(const SRenderProfile& profile);

// The profile RenderCreateSystem answers from now on.
void SetRenderStartupProfile(const SRenderProfile& profile);
// The last object RenderCreateSystem made while it lives (null otherwise):
// lets a test reach the recording backend behind the renderer.
CRecordingSystem* GetRenderStartupSystem();
