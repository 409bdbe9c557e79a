// SDx8DrawTraceEntry: one step of the viewport's drawing as its draw trace
// keeps it (only while a test switches the trace on): what was done, with
// which shader record and pass, for which tree or draw record.
#pragma once

#include "foundation/base/MwTypes.h"

class CDx8ShaderRecord;

enum class EDx8DrawOp : u32
{
    Draw,
    BeginPass,
    DrawPass,
    EndPass,
    ShadowReceiver,
    ProjectorReceiver,
    FogPlane,
    Tree,
    Other,
};

struct SDx8DrawTraceEntry
{
    EDx8DrawOp m_Op = EDx8DrawOp::Other;
    const CDx8ShaderRecord* m_Record = nullptr;
    s32 m_Pass = -1;
    const void* m_Target = nullptr;
};
