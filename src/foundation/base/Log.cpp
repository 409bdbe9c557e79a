#include "foundation/base/Log.h"

#include <cstring>

CFastString LogLine;
s32 LogFileEchoCount = 0;
f32 LogLastCallbackTime = 0.0f;

// ---------------------------------------------------------------------------
// CLogStreamBuf

CLogStreamBuf::CLogStreamBuf() : m_Start(0), m_TextLimit(DefaultTextLimit), m_ReadStarted(false) {}

void CLogStreamBuf::Reset()
{
    m_Pending.SetCount(0);
    m_Buffer.clear();
    m_Start = 0;
    m_ReadStarted = false;
    m_ReadSnapshot.clear();
    setg(nullptr, nullptr, nullptr);
}

void CLogStreamBuf::SetTextLimit(u32 limit)
{
    m_TextLimit = limit ? limit : 1;
    if (GetText().GetLength() > m_TextLimit)
        AppendLine("", 0);
}

CLogStreamBuf::int_type CLogStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    Receive(traits_type::to_char_type(c));
    return c;
}

std::streamsize CLogStreamBuf::xsputn(const char* s, std::streamsize n)
{
    for (std::streamsize i = 0; i < n; ++i)
        Receive(s[i]);
    return n;
}

CLogStreamBuf::int_type CLogStreamBuf::underflow()
{
    if (!m_ReadStarted)
    {
        // The reader sees the text as it stands at its first read; the text
        // itself keeps moving (appends may reallocate or compact it), so read a copy.
        m_ReadStarted = true;
        const CText text = GetText();
        m_ReadSnapshot.assign(text.GetText(), text.GetLength());
        char* begin = m_ReadSnapshot.data();
        setg(begin, begin, begin + m_ReadSnapshot.size());
    }
    if (gptr() != nullptr && gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    return traits_type::eof();
}

void CLogStreamBuf::Receive(char c)
{
    if (c == '\0')
        return;
    m_Pending.Add(c);
    if (c == '\n')
    {
        AppendLine(m_Pending.GetData(), m_Pending.GetCount());
        m_Pending.SetCount(0);
    }
}

// Appends one complete line, first dropping whole oldest lines so that the
// text stays within its limit.
void CLogStreamBuf::AppendLine(const char* line, u32 length)
{
    if (length >= m_TextLimit)
    {
        m_Buffer.assign(line + (length - m_TextLimit), m_TextLimit);
        m_Start = 0;
        return;
    }

    const u32 textLength = static_cast<u32>(m_Buffer.size()) - m_Start;
    if (textLength + length > m_TextLimit)
    {
        // Drop at least `excess` bytes, cutting just after a line end.
        const u32 excess = textLength + length - m_TextLimit;
        const char* text = m_Buffer.data() + m_Start;
        const void* lineEnd =
            excess <= textLength ? std::memchr(text + excess - 1, '\n', textLength - (excess - 1)) : nullptr;
        if (lineEnd == nullptr)
            m_Start = static_cast<u32>(m_Buffer.size());
        else
            m_Start += static_cast<u32>(static_cast<const char*>(lineEnd) - text) + 1;
    }

    // Compact once the dropped lines outweigh the text: the move is paid for
    // by the bytes dropped since the last one.
    constexpr u32 MinimumCompaction = 4096;
    if (m_Start >= MinimumCompaction && m_Start >= m_Buffer.size() - m_Start)
    {
        m_Buffer.erase(0, m_Start);
        m_Start = 0;
    }
    if (m_Start == m_Buffer.size())
    {
        m_Buffer.clear();
        m_Start = 0;
    }
    m_Buffer.append(line, length);
}

// ---------------------------------------------------------------------------
// CLog

CLog::CLog()
    : m_Output(nullptr), m_CallbackContext(nullptr), m_Callback(nullptr), m_Clock(nullptr), m_File(nullptr),
      m_CollectorStream(&m_Collector)
{
    m_Output = &m_CollectorStream;
}

CLog::~CLog()
{
    DestroyFile();
}

void CLog::SetCallback(void* context, LogCallback callback, LogClock clock)
{
    m_CallbackContext = context;
    m_Callback = callback;
    m_Clock = clock;
}

void CLog::Flush(const CFastString& line, bool forced)
{
    if (m_Output != nullptr)
    {
        m_Output->write(line.GetText(), line.GetLength());
        m_Output->flush();
        CallBack(forced);
    }
    // A log file that is the output stream already has the line.
    if (LogFileEchoCount != 0 && m_File != nullptr && m_Output != m_File)
    {
        m_File->write(line.GetText(), line.GetLength());
        m_File->flush();
    }
}

void CLog::WriteToFile(const CFastString& line)
{
    if (m_File == nullptr)
        return;
    m_File->write(line.GetText(), line.GetLength());
    m_File->flush();
}

void CLog::CallBack(bool forced)
{
    if (m_CallbackContext == nullptr)
        return;
    if (!forced)
    {
        if (m_Clock == nullptr)
            return;
        const f32 now = m_Clock(m_CallbackContext);
        // Also false when the difference is not a number.
        if (!(now - LogLastCallbackTime >= 0.5f))
            return;
        LogLastCallbackTime = now;
    }
    if (m_Callback != nullptr)
        m_Callback(m_CallbackContext, this);
}

bool CLog::OpenFile(const char* name, bool makeCurrent)
{
    m_FileName.Set(name);
    DestroyFile();
    if (name == nullptr || name[0] == '\0')
        return false;

    std::ofstream* file = new std::ofstream(name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file->is_open())
    {
        delete file;
        return false;
    }
    m_File = file;
    if (makeCurrent)
        m_Output = m_File;
    return true;
}

void CLog::CloseFile()
{
    DestroyFile();
}

void CLog::DestroyFile()
{
    if (m_File == nullptr)
        return;
    // The output must not be left pointing at a destroyed stream.
    if (m_Output == m_File)
        m_Output = nullptr;
    delete m_File;
    m_File = nullptr;
}

// ---------------------------------------------------------------------------
// Globals

CLog& GetLog()
{
    static CLog s_Log;
    return s_Log;
}

void LogFlush()
{
    GetLog().Flush(LogLine, false);
}

void LogFlushForced()
{
    GetLog().Flush(LogLine, true);
}

void LogWriteToFile()
{
    GetLog().WriteToFile(LogLine);
}

bool OpenLogFile(const char* name, bool makeCurrent)
{
    return GetLog().OpenFile(name, makeCurrent);
}

void CloseLogFile()
{
    GetLog().CloseFile();
}
