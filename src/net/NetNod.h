// CNetNod: the base of every network form.
//
// A form travels as a packet: a header word (protocol version 1 in bits 16 to
// 31, bit 0 the compressed flag), the form's class id and the form's body. A
// plain packet is
//     00 00 01 00 | class id | body
// and a compressed one
//     01 00 01 00 | u32 raw size | u32 packed size | LZO1X-1 of (class id | body)
// Every concrete form writes and reads its fields in its Archive, with no
// chunks.
//
// The reader makes only classes that are kinds of CNetNod (judged from the
// class registry before any factory runs), so a peer cannot make the program
// build any other class; it refuses oversized packets and short bodies and
// keeps the reason of its last refusal.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

#include <memory>
#include <vector>

class CClassicArchive;

// Largest packet a connection takes by default (bytes of the packet itself).
inline constexpr u32 NetDefaultPacketLimit = 256u * 1024u;

// Why ReadPacket gave no form.
enum class ENetPacketRefusal : u32
{
    None = 0,
    OtherVersion,
    BadCompressedBlock,
    UnknownClass, // no registered class, or one that is not a form
    RefusedClass, // a form the caller refuses
    ShortBody,
    Oversized,
};

// What ReadPacket accepts.
struct SNetPacketReadOptions
{
    // Largest packet, and largest raw size of a compressed one.
    u32 m_MaxSize = NetDefaultPacketLimit;
    // Class ids refused even though they are forms.
    const u32* m_RefusedIds = nullptr;
    u32 m_RefusedCount = 0;
};

class CNetNod : public CMwNod
{
    MW_DECLARE_CLASS(CNetNod, 0x12001000)
public:
    static constexpr u32 PacketHeader = 0x00010000;
    static constexpr u32 PacketCompressedFlag = 0x1;
    static constexpr u32 DumpLineLimit = 32;

    CNetNod() = default;
    ~CNetNod() override;

    // Forms write and read their fields directly.
    u32 Archive(CClassicArchive& ar) override = 0;

    // ---- Operations added to CMwNod's, in table order ----
    // True when the form must go over the stream.
    virtual bool IsReliable() const = 0;
    // True when the packet's body is compressed.
    virtual bool IsCompressed() const;

    // Writes the packet at the stream's position.
    void WritePacket(CClassicBufferMemory& stream);
    // The form of the packet at the start of the stream (reference count 0),
    // or null (GetLastRefusal says why).
    static CNetNod* ReadPacket(CClassicBufferMemory& stream, const SNetPacketReadOptions& options = {});
    static ENetPacketRefusal GetLastRefusal() { return s_LastRefusal; }
    // Appends a readable dump of the packet at the start of the stream.
    static void DumpPacket(const CClassicBufferMemory& stream, CFastString& text, u32 lineLimit);
    // True when a class id names a registered kind of CNetNod (logs nothing).
    static bool IsFormClass(u32 classId);
    // A byte block: u32 count, then the bytes. Reading checks the count
    // against the bytes left before anything is allocated (a short read).
    static void ArchiveByteBlock(CClassicArchive& ar, std::vector<u8>& bytes);

    // The packet this form was read from, when its receiver keeps them.
    CClassicBufferMemory* GetPacketBuffer() const { return m_PacketBuffer.get(); }
    void SetPacketBuffer(std::unique_ptr<CClassicBufferMemory> buffer) { m_PacketBuffer = std::move(buffer); }

private:
    std::unique_ptr<CClassicBufferMemory> m_PacketBuffer;
    static inline ENetPacketRefusal s_LastRefusal = ENetPacketRefusal::None;
};

// The registration of a class below CNetFormTimed: its record names its
// registered parent, while its kind test answers CNetNod too.
#define NET_DEFINE_FORM_OPS_(Class)                                                   \
    MW_DEFINE_CLASS_RECORD_OPS_(Class)                                                \
    bool Class::IsKindOf(u32 classId) const                                           \
    {                                                                                 \
        return Class::s_MwClassInfo.IsKindOf(classId) || classId == CNetNod::ClassId; \
    }

#define NET_REGISTER_TIMED_CLASS(Class, Parent)                                                          \
    CMwClassInfo Class::s_MwClassInfo(Class::ClassId, &Parent::s_MwClassInfo, #Class, &MwNewNod<Class>); \
    NET_DEFINE_FORM_OPS_(Class)

#define NET_REGISTER_TIMED_ABSTRACT(Class, Parent)                                              \
    CMwClassInfo Class::s_MwClassInfo(Class::ClassId, &Parent::s_MwClassInfo, #Class, nullptr); \
    NET_DEFINE_FORM_OPS_(Class)
