/*
 * Reads or writes the handshake form's body: the version, then the code, then a payload chosen by
 * the code. A state reply's byte count is checked against the bytes left before the state buffer
 * grows.
 */
#include "net/NetFormConnectionAdmin.h"

#include "foundation/base/ClassicArchive.h"

MW_REGISTER_CLASS(CNetFormConnectionAdmin, CNetNod)

u32 CNetFormConnectionAdmin::Archive(CClassicArchive& ar)
{
    ar.ArchiveNat32(&m_Version);
    // On writing, a join answer with a foreign version still writes its code, but the check in its
    // case then leaves out the answer fields. Example: version 0 with code 1 writes 0, then 1,
    // then nothing more. On reading, any version other than 1 ends the body.
    if (ar.IsWriting() ? (m_Version != ProtocolVersion && m_Code != Code_JoinAnswer)
                       : m_Version != ProtocolVersion)
        return 0;
    ar.ArchiveNat32(&m_Code);
    switch (m_Code)
    {
    case Code_JoinRequest:
        m_ClientInfo.Archive(ar);
        break;
    case Code_JoinAnswer:
        if (m_Version == ProtocolVersion)
        {
            ar.ArchiveBool(&m_Accepted);
            ar.ArchiveString(&m_Reason);
            ar.ArchiveNat32(&m_ClientId);
        }
        break;
    case Code_Probe:
    case Code_ProbeAnswer:
        ar.ArchiveNat32(&m_ClientId);
        break;
    case Code_Joined:
        ar.ArchiveBool(&m_UdpOk);
        break;
    case Code_StateRequest:
        ar.ArchiveNat32(&m_Time);
        break;
    case Code_StateReply:
    {
        ar.ArchiveNat32(&m_Time);
        // On reading, 0 is only a placeholder that the next call overwrites with the count from
        // the body.
        u32 count = ar.IsWriting() ? m_State.GetSize() : 0;
        ar.ArchiveNat32(&count);
        if (ar.IsWriting())
        {
            if (count != 0)
                ar.ArchiveData(m_State.GetData(), count);
            break;
        }
        // Checked against the bytes left before anything grows.
        if (count > ar.GetBuffer()->GetRemaining())
            throw CClassicBufferException();
        // The old state is cleared even when the new count is 0, so an empty reply leaves an empty
        // buffer.
        m_State.Clear();
        if (count != 0)
        {
            if (!m_State.Reserve(count))
                throw CClassicBufferException();
            m_State.SetSize(count);
            ar.ArchiveData(m_State.GetData(), count);
        }
        // The buffer is left rewound for whoever reads the state next.
        m_State.Rewind();
        break;
    }
    // Codes 7 and above carry nothing after the code.
    default:
        break;
    }
    return 0;
}
