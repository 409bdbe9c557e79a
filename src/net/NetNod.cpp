/*
 * Frames network forms as packets and rebuilds forms from received packets. WritePacket writes the
 * header word, the class id and the form's Archive output, either plainly or with class id and
 * body packed in a compressed block. ReadPacket checks size, version and compressed size before
 * doing any work, checks the class id against the registry and the caller's refusal list before
 * any factory runs, then reads the body. It records why it returned null in the static
 * s_LastRefusal, which each call resets. DumpPacket writes a hex and character view for the log.
 */
#include "net/NetNod.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "net/NetFormTimed.h"
#include "net/NetSystem.h"

#include <cstdio>

MW_REGISTER_ABSTRACT(CNetNod, CMwNod)

namespace
{
// Reads up to four little-endian bytes, and missing bytes count as zero. For example, 00 00 01 00
// gives 0x00010000, which is version 1, plain.
u32 PeekU32(const u8* bytes, u32 size)
{
    u32 value = 0;
    for (u32 i = 0; i < 4 && i < size; ++i)
        value |= u32(bytes[i]) << (8 * i);
    return value;
}

bool IsRefused(const SNetPacketReadOptions& options, u32 classId)
{
    for (u32 i = 0; i < options.m_RefusedCount; ++i)
        if (options.m_RefusedIds[i] == classId)
            return true;
    return false;
}
} // namespace

CNetNod::~CNetNod() = default;

bool CNetNod::IsCompressed() const
{
    return false;
}

bool CNetNod::IsFormClass(u32 classId)
{
    // CNetFormTimed is checked as well because timed forms are registered under it rather than
    // under CNetNod.
    return IsClassKindOf(classId, CNetNod::ClassId) || IsClassKindOf(classId, CNetFormTimed::ClassId);
}

void CNetNod::ArchiveByteBlock(CClassicArchive& ar, std::vector<u8>& bytes)
{
    u32 count = static_cast<u32>(bytes.size());
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        // The count is checked against the unread bytes before resizing. A count of 0xFFFFFFFF
        // with 10 bytes left throws instead of allocating.
        if (count > ar.GetBuffer()->GetRemaining())
            throw CClassicBufferException();
        bytes.resize(count);
    }
    if (count != 0)
        ar.ArchiveData(bytes.data(), count);
}

void CNetNod::WritePacket(CClassicBufferMemory& stream)
{
    const bool compressed = IsCompressed();
    u32 header = PacketHeader | (compressed ? PacketCompressedFlag : 0);
    u32 classId = GetClassId();
    CClassicArchive ar;
    // In a plain packet the header, class id and body are written straight into the stream.
    if (!compressed)
    {
        ar.OpenWrite(&stream, false);
        ar.WriteNat32(&header);
        ar.WriteNat32(&classId);
        Archive(ar);
        ar.CloseWrite();
        return;
    }
    // In a compressed packet, the class id and body go into a separate image first. The header is
    // then written plainly, and the image follows as a compressed block.
    CClassicBufferMemory image;
    ar.OpenWrite(&image, true);
    ar.WriteNat32(&classId);
    Archive(ar);
    ar.CloseWrite();
    ar.OpenWrite(&stream, false);
    ar.WriteNat32(&header);
    ar.CloseWrite();
    stream.WriteCompressedBlock(image);
}

CNetNod* CNetNod::ReadPacket(CClassicBufferMemory& stream, const SNetPacketReadOptions& options)
{
    // The refusal is reset on every call, so GetLastRefusal describes only the most recent read.
    s_LastRefusal = ENetPacketRefusal::None;
    const u32 size = stream.GetSize();
    stream.SetPosition(0);
    if (size < 4)
    {
        s_LastRefusal = ENetPacketRefusal::ShortBody;
        return nullptr;
    }
    if (size > options.m_MaxSize)
    {
        s_LastRefusal = ENetPacketRefusal::Oversized;
        return nullptr;
    }
    const u32 header = PeekU32(stream.GetData(), size);
    // Only version 1 is accepted; the flag bits in the low half are not checked here.
    if ((header >> 16) != 1)
    {
        // A peer can send these at will: one dump a second at most.
        static CNetReportThrottle s_OtherVersionDumps;
        if (s_OtherVersionDumps.Allow())
        {
            LogLine.Clear();
            DumpPacket(stream, LogLine, DumpLineLimit);
            LogLine.Append("\r\n");
            LogWriteToFile();
        }
        s_LastRefusal = ENetPacketRefusal::OtherVersion;
        return nullptr;
    }
    stream.SetPosition(4);

    std::unique_ptr<CClassicBufferMemory> image;
    CClassicBufferMemory* body = &stream;
    if (header & PacketCompressedFlag)
    {
        // The declared raw size, the u32 just after the header, is checked before decompressing,
        // so an oversized packet is refused before anything is unpacked.
        if (stream.GetRemaining() >= 4 && PeekU32(stream.GetData() + 4, 4) > options.m_MaxSize)
        {
            s_LastRefusal = ENetPacketRefusal::Oversized;
            return nullptr;
        }
        image.reset(stream.ReadCompressedBlock(options.m_MaxSize));
        if (!image)
        {
            s_LastRefusal = ENetPacketRefusal::BadCompressedBlock;
            return nullptr;
        }
        body = image.get();
    }

    CClassicArchive ar;
    ar.OpenRead(body, false);
    std::unique_ptr<CNetNod> form;
    try
    {
        u32 classId = 0;
        // Reading past the end of the body throws, and the handler below reports it as ShortBody.
        ar.ReadNat32(&classId);
        // Judged on the registry before any factory runs.
        if (!IsFormClass(classId))
            s_LastRefusal = ENetPacketRefusal::UnknownClass;
        else if (IsRefused(options, classId))
            s_LastRefusal = ENetPacketRefusal::RefusedClass;
        else
        {
            // NewNodFromClassId can still return null for a class without a factory, such as an
            // abstract form. That case also counts as UnknownClass.
            form.reset(static_cast<CNetNod*>(NewNodFromClassId(classId)));
            if (!form)
                s_LastRefusal = ENetPacketRefusal::UnknownClass;
            else
                form->Archive(ar);
        }
    }
    catch (const CClassicBufferException&)
    {
        // A partly read form is deleted rather than returned.
        form.reset();
        s_LastRefusal = ENetPacketRefusal::ShortBody;
    }
    ar.CloseRead();
    if (s_LastRefusal != ENetPacketRefusal::None)
        return nullptr;
    // The caller takes ownership of the form and receives it with a reference count of 0.
    return form.release();
}

void CNetNod::DumpPacket(const CClassicBufferMemory& stream, CFastString& text, u32 lineLimit)
{
    const u32 size = stream.GetSize();
    const u8* bytes = stream.GetData();
    const u32 header = PeekU32(bytes, size);
    text << "Packet dump (size = " << size << ")"
         << "\r\n";
    text << "   >> Version = " << (header >> 16) << ", Flags = " << (header & 0xFFFFu) << "("
         << ((header & PacketCompressedFlag) ? "compressed" : "uncompressed") << ")\r\n";

    // Each line shows 16 bytes, rounded up. For example, 20 bytes give 2 lines, the second with 4
    // bytes and 12 blank cells. At most lineLimit lines are written.
    const u32 lineCount = (size + 15) / 16;
    for (u32 line = 0; line < lineCount && line < lineLimit; ++line)
    {
        // Lines are separated by CRLF, with none after the last line.
        if (line != 0)
            text.Append("\r\n");
        const u32 offset = line * 16;
        char cell[8];
        // The offset is shown as four hex digits and wraps at 0x10000.
        std::snprintf(cell, sizeof(cell), "%04X", offset & 0xFFFFu);
        text.Append(cell);
        text.Append(" :   ");
        for (u32 i = 0; i < 16; ++i)
        {
            if (i != 0)
                text.AppendChar(' ');
            if (offset + i < size)
            {
                std::snprintf(cell, sizeof(cell), "%02X", bytes[offset + i]);
                text.Append(cell);
            }
            else
                text.Append("  ");
        }
        text.Append("    ");
        for (u32 i = 0; i < 16; ++i)
        {
            if (offset + i >= size)
                text.AppendChar(' ');
            else
            {
                const u8 b = bytes[offset + i];
                // Bytes from 0x20 to 0x7D are shown as they are; every other byte is shown as the
                // byte 0xB7.
                text.AppendChar(b >= 0x20 && b <= 0x7D ? static_cast<char>(b) : static_cast<char>(0xB7));
            }
        }
    }
}
