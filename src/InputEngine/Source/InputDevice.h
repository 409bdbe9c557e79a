// CInputDevice: one input device of a port, described in a common form: a
// table of inputs, each with a type code, an instance number, a kind and a
// name. A plain class owned by its port (not a node).
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwId.h"

enum EInputDeviceKind : u32
{
    EInputDeviceKind_Pad = 0,
    EInputDeviceKind_Keyboard = 1,
    EInputDeviceKind_Mouse = 2,
};

// Kinds of input actions and of device inputs.
enum EInputKind : u32
{
    EInputKind_Button = 0,
    EInputKind_Axis = 1,
    EInputKind_Pov = 2,
    EInputKind_Internal = 3,
};

enum EInputType : u32
{
    EInputType_XAxis = 0,
    EInputType_YAxis = 1,
    EInputType_ZAxis = 2,
    EInputType_XRotation = 3,
    EInputType_YRotation = 4,
    EInputType_ZRotation = 5,
    EInputType_Slider = 6,
    EInputType_Pov = 7,
    EInputType_Button = 8,
    EInputType_Key = 9,
};

class CInputDevice
{
public:
    virtual ~CInputDevice() = default;
    virtual u32 GetKind() const = 0;
    virtual u32 GetInputCount() const = 0;
    // Nothing is written for an index not below GetInputCount.
    virtual void GetInputInfo(u32 input, u32& type, u32& instance, u32& kind, CFastString& name) const = 0;
    // The input index, or -1.
    virtual s32 FindInput(u32 type, u32 instance) const = 0;
    virtual const CFastString& GetProductName() const = 0;
    virtual const CFastString& GetInstanceName() const = 0;
    virtual MwId GetName() const = 0;
    virtual MwId GetId() const = 0;
    virtual bool Acquire() = 0;
    virtual void Poll() = 0;
    // The input reported at a data offset; 0 when none matches.
    virtual u32 FindInputById(u32 offset) const = 0;
    // The device must be polled (its needs-polling flag).
    virtual bool NeedsPolling() const { return false; }
};
