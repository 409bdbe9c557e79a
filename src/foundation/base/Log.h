// The text log. Every report of the engine is written as one line through the
// global log line:
//
//     LogLine.Clear();
//     LogLine.AppendFormat("Could not open %s\r\n", name);
//     LogFlush();
//
// A flush hands the line to the log's output stream (by default the in-memory
// line collector) and, while the file echo counter is raised, to the log file
// as well. LogWriteToFile sends the line to the log file alone. Nothing here
// writes to stdout or to the debug output.
//
// Single-threaded: the log line, the log and its collector are global and
// unguarded; every writer runs on the main thread. Static initialisers of
// other files must not log (the log line may not be constructed yet).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

class CLog;

// Collects the characters written to its stream into complete lines: the
// characters of the line being received wait in pending; at each LF they are
// appended (LF included) to the text. Zero characters are ignored.
//
// The text is bounded: when a new line would take it past the limit, whole
// oldest lines are dropped first. A single line longer than the limit keeps
// only its last limit bytes.
//
// A line costs the same however much is collected: dropped lines only move
// the start of the text forward in its buffer, and the buffer is compacted
// once the dropped part outweighs the text (so each byte is moved at most
// once more on average).
class CLogStreamBuf : public std::streambuf
{
public:
    static constexpr u32 DefaultTextLimit = 1024u * 1024u;

    CLogStreamBuf();
    CLogStreamBuf(const CLogStreamBuf&) = delete;
    CLogStreamBuf& operator=(const CLogStreamBuf&) = delete;

    // Every complete line received so far (or the newest ones, up to the
    // limit), zero-terminated; valid until the collector next changes.
    class CText
    {
    public:
        CText(const char* text, u32 length) : m_Text(text), m_Length(length) {}
        const char* GetText() const { return m_Text; }
        u32 GetLength() const { return m_Length; }

    private:
        const char* m_Text;
        u32 m_Length;
    };
    CText GetText() const
    {
        return CText(m_Buffer.data() + m_Start, static_cast<u32>(m_Buffer.size()) - m_Start);
    }
    // Characters of the line not yet ended by an LF.
    u32 GetPendingCount() const { return m_Pending.GetCount(); }

    // Forgets the text and the pending characters, and lets the stream be read again.
    void Reset();
    // Bytes the text may hold (at least 1); trims the text at once when it is over.
    void SetTextLimit(u32 limit);
    u32 GetTextLimit() const { return m_TextLimit; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    // Reading delivers the text collected up to the first read, then the end.
    int_type underflow() override;

private:
    void Receive(char c);
    void AppendLine(const char* line, u32 length);

    CFastBuffer<char> m_Pending;
    // The text is m_Buffer from m_Start on; before it lie dropped lines.
    std::string m_Buffer;
    u32 m_Start;
    u32 m_TextLimit;
    bool m_ReadStarted;
    std::string m_ReadSnapshot;
};

// Told of flushes (at most every half second unless forced).
using LogCallback = void (*)(void* context, CLog* log);
// The time in seconds, for the callback's throttle.
using LogClock = f32 (*)(void* context);

class CLog
{
public:
    CLog();
    virtual ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // The current output stream (null: flushed lines go nowhere but the file echo).
    std::ostream* GetOutput() const { return m_Output; }
    void SetOutput(std::ostream* output) { m_Output = output; }
    // The log's own stream over its line collector, the output at construction.
    std::ostream& GetCollectorStream() { return m_CollectorStream; }
    CLogStreamBuf& GetCollector() { return m_Collector; }

    // Installs the flush callback and its clock; a null context removes it.
    void SetCallback(void* context, LogCallback callback, LogClock clock);

    // Writes the log line to the output stream, gives the callback its chance
    // (throttled unless forced), then echoes the line to the log file while
    // the echo counter is raised.
    void Flush(const CFastString& line, bool forced);
    // Writes the line to the log file alone, when one is open.
    void WriteToFile(const CFastString& line);

    // Opens name for writing (truncated, binary), replacing any open log file,
    // and makes it the output stream as well when makeCurrent is set.
    // False, with no log file open, when the file cannot be opened.
    bool OpenFile(const char* name, bool makeCurrent);
    // Closes the log file; if it was the output stream, there is none until one is set.
    void CloseFile();
    bool IsFileOpen() const { return m_File != nullptr; }
    const CFastString& GetFileName() const { return m_FileName; }

private:
    void CallBack(bool forced);
    void DestroyFile();

    std::ostream* m_Output;
    void* m_CallbackContext;
    LogCallback m_Callback;
    LogClock m_Clock;
    std::ofstream* m_File;
    CFastString m_FileName;

    CLogStreamBuf m_Collector;
    std::ostream m_CollectorStream;
};

// The line being written.
extern CFastString LogLine;
// While not 0, every flushed line is written to the log file as well.
extern s32 LogFileEchoCount;
// Clock value of the last callback made by an ordinary flush.
extern f32 LogLastCallbackTime;

// The single log object.
CLog& GetLog();

void LogFlush();
void LogFlushForced();
void LogWriteToFile();
bool OpenLogFile(const char* name, bool makeCurrent);
void CloseLogFile();

// Raise around a group of lines that must reach the log file too; lower after.
inline void LogFileEchoRaise()
{
    ++LogFileEchoCount;
}
inline void LogFileEchoLower()
{
    --LogFileEchoCount;
}
