// The engine log's lines flushed while a capture lives, for tests that check
// what was logged.
#pragma once

#include "foundation/base/Log.h"

#include <ostream>
#include <sstream>
#include <string>

class CLogCapture
{
public:
    CLogCapture() : m_Old(GetLog().GetOutput()) { GetLog().SetOutput(&m_Text); }
    ~CLogCapture() { GetLog().SetOutput(m_Old); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;
    std::string Text() const { return m_Text.str(); }

private:
    std::ostream* m_Old;
    std::ostringstream m_Text;
};

// The text the log's collector holds.
inline std::string LogText()
{
    const auto text = GetLog().GetCollector().GetText();
    return std::string(text.GetText(), text.GetLength());
}
