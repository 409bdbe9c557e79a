// CHmsForceFieldUniform: the same force everywhere while switched on
// (gravity by default). Its chunk holds the field value.
#pragma once

#include "hms/HmsForceField.h"

class CHmsForceFieldUniform : public CHmsForceField
{
    MW_DECLARE_CLASS(CHmsForceFieldUniform, 0x06016000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CHmsForceField, {ClassId, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_FieldValue = ClassId,
        Chunk_FieldValue = ClassId,
    };

    CHmsForceFieldUniform();
    ~CHmsForceFieldUniform() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // FieldValue while switched on; false while switched off.
    bool GetForce(const GmVec3& position, GmVec3& force) override;

    GmVec3 m_FieldValue{0.0f, -9.81f, 0.0f};
};
