/*
 * Tests the exception report: the name table of GetExceptionCodeName, and the block that
 * ReportException writes to both the log file and stderr. It also tests the frame-pointer walk of
 * PrintCallStack and where it stops on broken chains. On x86-64, fatal signals are translated into
 * codes, records and register contexts. In child processes a real fault goes through
 * InstallExceptionTranslator, gets reported, and kills the child with its signal. The output
 * fixture opens a fresh log file per test and captures stderr, so both outputs are compared with
 * exact text.
 */
#include "foundation/base/ExceptionReport.h"
#include "TestReadFile.h"
#include "foundation/base/Log.h"
#include "platform/FatalSignal.h"
#include "platform/Faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
std::string TempLogPath(const char* tag)
{
    // The process id keeps test processes running side by side from sharing a log file.
    return testing::TempDir() + "salvorin_exception_" + tag + "_" + std::to_string(getpid()) + ".txt";
}

// A report test: a fresh log file and the debug output (stderr) captured.
class ExceptionReportOutput : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenLogFile(m_LogPath.c_str(), false));
        testing::internal::CaptureStderr();
        m_Capturing = true;
    }

    void TearDown() override
    {
        // If a test never called Take, the capture is still stopped here, so it does not run on
        // into the next test.
        if (m_Capturing)
            testing::internal::GetCapturedStderr();
        CloseLogFile();
        std::remove(m_LogPath.c_str());
    }

    // Stops the capture; the debug output and log file written so far.
    void Take(std::string& debugOutput, std::string& logFile)
    {
        // Marks the capture as ended so TearDown does not stop it a second time.
        m_Capturing = false;
        debugOutput = testing::internal::GetCapturedStderr();
        logFile = ReadWholeFile(m_LogPath);
    }

    std::string m_LogPath = TempLogPath("report");
    bool m_Capturing = false;
};

CMwExceptionContext SampleContext()
{
    CMwExceptionContext context;
    context.m_Rax = 0x1;
    context.m_Rbx = 0x12345678;
    context.m_Rcx = 0xFFFFFFFF;
    context.m_Rdx = 0x123456789ABC;
    context.m_Rdi = 0xA;
    context.m_Rsi = 0xB0;
    context.m_Rbp = 0; // no frame to walk
    context.m_Rsp = 0x7FFD1234ABC0;
    context.m_Rip = 0x401A2B;
    return context;
}

// Registers are printed under 32-bit names in uppercase hex of at least 8 digits, with wider
// values such as edx and esp shown in full.
const char kSampleRegisters[] =
    "\r\n\teax=0x00000001   ebx=0x12345678   ecx=0xFFFFFFFF   edx=0x123456789ABC"
    "\r\n\tedi=0x0000000A   esi=0x000000B0   ebp=0x00000000   esp=0x7FFD1234ABC0   eip=0x00401A2B";
} // namespace

TEST(ExceptionCodeNames, EveryCodeOfTheTableHasItsName)
{
    const std::pair<u32, const char*> names[] = {
        {0x80000002, "Datatype misalignment"},
        {0x80000003, "Breakpoint was encountered"},
        {0x80000004, "Single step"},
        {0xC0000005, "Access violation"},
        {0xC0000006, "Page error"},
        {0xC000001D, "Illegal instruction"},
        {0xC0000025, "Noncontinuable exception"},
        {0xC0000026, "Invalid disposition"},
        {0xC000008C, "Array bounds exceeded"},
        {0xC000008D, "Float: Denormal operand"},
        {0xC000008E, "Float: Divide by zero"},
        {0xC000008F, "Float: Inexact result"},
        {0xC0000090, "Float: Invalid operation"},
        {0xC0000091, "Float: Overflow"},
        {0xC0000092, "Float: Stack check"},
        {0xC0000093, "Float: Underflow"},
        {0xC0000094, "Integer: Divide by zero"},
        {0xC0000095, "Integer: Overflow"},
        {0xC0000096, "Private Instruction"},
        {0xC00000FD, "Stack overflow"},
    };
    for (const auto& [code, name] : names)
    {
        ASSERT_NE(GetExceptionCodeName(code), nullptr) << std::hex << code;
        EXPECT_STREQ(GetExceptionCodeName(code), name);
    }
    // Code 0 and a code missing from the table both have no name.
    EXPECT_EQ(GetExceptionCodeName(0), nullptr);
    EXPECT_EQ(GetExceptionCodeName(0xC0000007), nullptr);
}

TEST_F(ExceptionReportOutput, BlockGoesToLogFileAndDebugOutputWithEveryRegister)
{
    CMwExceptionRecord record;
    record.m_Code = MwExceptionCode::IntegerDivideByZero;
    record.m_Address = 0x401A2B;
    const CMwExceptionContext context = SampleContext();
    // The code is passed apart from the record, whose address becomes the second line.
    ReportException(MwExceptionCode::IntegerDivideByZero, &record, &context);

    std::string err, log;
    Take(err, log);
    std::ostringstream lines;
    lines << "Win32 Exception : Integer: Divide by zero"
             "\r\n\t=>Occured at address 0x00401A2B"
          << kSampleRegisters << "\r\n";
    const std::string expected = lines.str();
    EXPECT_EQ(log, expected);
    EXPECT_EQ(err, expected);
}

TEST_F(ExceptionReportOutput, UnknownCodeIsNamedAsSignedDecimal)
{
    const CMwExceptionContext context = SampleContext();
    // 0xE06D7363 read as a signed 32-bit value is 3765269347 - 4294967296 = -529697949. A null
    // record and a null context print address 0 and all-zero registers.
    ReportException(0xE06D7363, nullptr, &context);
    ReportException(7, nullptr, nullptr);

    std::string err, log;
    Take(err, log);
    std::ostringstream lines;
    lines << "Win32 Exception : Unknown exception code: -529697949"
             "\r\n\t=>Occured at address 0x00000000"
          << kSampleRegisters << "\r\n"
          << "Win32 Exception : Unknown exception code: 7"
             "\r\n\t=>Occured at address 0x00000000"
             "\r\n\teax=0x00000000   ebx=0x00000000   ecx=0x00000000   edx=0x00000000"
             "\r\n\tedi=0x00000000   esi=0x00000000   ebp=0x00000000   esp=0x00000000   eip=0x00000000\r\n";
    const std::string expected = lines.str();
    EXPECT_EQ(log, expected);
    EXPECT_EQ(err, expected);
}

TEST_F(ExceptionReportOutput, AccessViolationLineNeedsTwoParameters)
{
    struct Case
    {
        u32 m_Code;
        u32 m_Count;
        uptr m_Write;
        uptr m_Address;
        const char* m_Line; // null: no line
    };
    // The access line needs AccessViolation and a count of at least 2. Any nonzero first
    // parameter, such as 7, counts as a write, and the second parameter is printed in full even
    // beyond 32 bits.
    const Case cases[] = {
        {MwExceptionCode::AccessViolation, 2, 1, 0,
         "\tThe thread tried to write to the invalid address (data) 0x00000000"},
        {MwExceptionCode::AccessViolation, 2, 0, 0xBAD,
         "\tThe thread tried to read from the invalid address (data) 0x00000BAD"},
        {MwExceptionCode::AccessViolation, 2, 7, 0xFFFF800012345678,
         "\tThe thread tried to write to the invalid address (data) 0xFFFF800012345678"},
        // A record that claims more parameters than it holds reads only its own two.
        {MwExceptionCode::AccessViolation, 15, 0, 0x10,
         "\tThe thread tried to read from the invalid address (data) 0x00000010"},
        {MwExceptionCode::AccessViolation, 1, 1, 0, nullptr},
        {MwExceptionCode::InPageError, 2, 1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        CMwExceptionRecord record;
        record.m_Code = c.m_Code;
        record.m_ParameterCount = c.m_Count;
        record.m_Parameters[0] = c.m_Write;
        record.m_Parameters[1] = c.m_Address;
        ReportException(c.m_Code, &record, nullptr);
    }

    std::string err, log;
    Take(err, log);
    EXPECT_EQ(err, log);
    // One block per case: its second line is the address, the next the access or the registers.
    size_t from = 0;
    for (const Case& c : cases)
    {
        // Each block's address line is found in turn; the line after it is the access line or,
        // when there is none, the first register line.
        const size_t at = log.find("\r\n\t=>Occured at address 0x00000000\r\n", from);
        ASSERT_NE(at, std::string::npos);
        const size_t next = at + std::strlen("\r\n\t=>Occured at address 0x00000000\r\n");
        const std::string line = log.substr(next, log.find("\r\n", next) - next);
        EXPECT_EQ(line, c.m_Line ? c.m_Line
                                 : "\teax=0x00000000   ebx=0x00000000   ecx=0x00000000   edx=0x00000000");
        from = next;
    }
}

TEST_F(ExceptionReportOutput, StackWalkFollowsSavedFramePointers)
{
    // A frame chain laid out as the compiler does: saved frame pointer, then return address.
    uptr frames[10][2];
    // Each frame holds a saved frame pointer and a return address, 0x1000 to 0xA000, chained to
    // the next frame and ending in 0.
    for (int i = 0; i < 10; ++i)
    {
        frames[i][0] = i + 1 < 10 ? reinterpret_cast<uptr>(frames[i + 1]) : 0;
        frames[i][1] = 0x1000 * (i + 1);
    }
    // The second argument sends to the log file and the third to stderr, as the log-only and
    // stderr-only tests show.
    PrintCallStack(frames[0], true, true);

    std::string err, log;
    Take(err, log);
    std::string expected; // at most 8 frames
    for (int i = 1; i <= 8; ++i)
    {
        char line[64];
        std::snprintf(line, sizeof(line), "\tCalled from address 0x%08X\r\n", 0x1000 * i);
        expected += line;
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(err, expected);
}

TEST_F(ExceptionReportOutput, CorruptedFrameChainEndsTheWalkQuietly)
{
    static uptr s_NotOnTheStack[2] = {0, 0x7777};
    uptr frames[4][2];
    const uptr below = reinterpret_cast<uptr>(frames[0]);
    // Each value replaces frame 2's saved pointer. The walk goes on only to an aligned pointer
    // above the current frame that lies in the stack, so each case prints frames 0 to 2 and then
    // stops.
    const uptr breaks[] = {
        0,                                       // end of chain
        below,                                   // back down the stack
        reinterpret_cast<uptr>(frames[2]),       // the frame itself (a loop)
        reinterpret_cast<uptr>(frames[3]) + 1,   // misaligned
        reinterpret_cast<uptr>(s_NotOnTheStack), // outside the stack
        0xDEADBEEFDEADBEE8,                      // nowhere
    };
    for (uptr broken : breaks)
    {
        frames[0][0] = reinterpret_cast<uptr>(frames[1]);
        frames[0][1] = 0xA1;
        frames[1][0] = reinterpret_cast<uptr>(frames[2]);
        frames[1][1] = 0xA2;
        frames[2][0] = broken;
        frames[2][1] = 0xA3;
        frames[3][0] = reinterpret_cast<uptr>(frames[0]);
        frames[3][1] = 0xA4;
        PrintCallStack(frames[0], true, false);
    }
    // A start outside the stack, or none, reads nothing.
    PrintCallStack(s_NotOnTheStack, true, true);
    PrintCallStack(nullptr, true, true);

    std::string err, log;
    Take(err, log);
    std::string expected;
    for (size_t i = 0; i < std::size(breaks); ++i)
        expected += "\tCalled from address 0x000000A1\r\n\tCalled from address 0x000000A2\r\n"
                    "\tCalled from address 0x000000A3\r\n";
    EXPECT_EQ(log, expected);
    // stderr stays empty because every walk here either asked for the log only or printed nothing.
    EXPECT_EQ(err, "");
}

namespace
{
// Kept out of line so it has a frame of its own, and its return address lies in the test body.
__attribute__((noinline)) uptr WalkFromHere()
{
    PrintCallStack(__builtin_frame_address(0), false, true);
    return reinterpret_cast<uptr>(__builtin_return_address(0));
}
} // namespace

TEST_F(ExceptionReportOutput, RealWalkStartsWithTheCallersReturnAddress)
{
    const uptr returnAddress = WalkFromHere();
    std::string err, log;
    Take(err, log);
    char first[64];
    // The format matches the report's own, so the first line can be compared as text.
    std::snprintf(first, sizeof(first), "\tCalled from address 0x%08lX\r\n",
                  static_cast<unsigned long>(returnAddress));
    // err must begin with this line.
    EXPECT_EQ(err.rfind(first, 0), 0u) << err;
    EXPECT_GE(std::count(err.begin(), err.end(), '\n'), 2); // the walk went on into the callers
    EXPECT_EQ(log, "");                                     // not asked for the log
}

#if defined(__x86_64__)
// Built for x86-64 only, because the registers are read through REG_ indices of gregs.
TEST(ExceptionTranslateSignal, SignalsMapToTheCodesOfTheReport)
{
    constexpr uptr kStackPointer = 0x7FFD00010000;
    struct Case
    {
        int m_Signal;
        int m_SigCode;
        uptr m_DataAddress;
        u64 m_PageFaultError;
        u32 m_Code;
        u32 m_Parameters; // 0 or 2
        uptr m_Write;
    };
    // Bit 0x2 of the page-fault error sets the write flag, so 0x6 and 0x2 give 1 and 0x4 gives 0.
    // A SEGV_MAPERR 8 bytes below the stack pointer becomes StackOverflow.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0x6, MwExceptionCode::AccessViolation, 2, 1},
        {SIGSEGV, SEGV_ACCERR, 0x1234, 0x4, MwExceptionCode::AccessViolation, 2, 0},
        {SIGSEGV, SEGV_MAPERR, kStackPointer - 8, 0x6, MwExceptionCode::StackOverflow, 2, 1},
        {SIGSEGV, SI_USER, 0, 0, MwExceptionCode::AccessViolation, 0, 0},
        {SIGSEGV, SI_KERNEL, 0, 0, MwExceptionCode::AccessViolation, 0, 0},
        {SIGBUS, BUS_ADRALN, 0x1001, 0, MwExceptionCode::DatatypeMisalignment, 2, 0},
        {SIGBUS, BUS_ADRERR, 0x2000, 0x2, MwExceptionCode::InPageError, 2, 1},
        {SIGFPE, FPE_INTDIV, 0, 0, MwExceptionCode::IntegerDivideByZero, 0, 0},
        {SIGFPE, FPE_INTOVF, 0, 0, MwExceptionCode::IntegerOverflow, 0, 0},
        {SIGFPE, FPE_FLTDIV, 0, 0, MwExceptionCode::FloatDivideByZero, 0, 0},
        {SIGFPE, FPE_FLTOVF, 0, 0, MwExceptionCode::FloatOverflow, 0, 0},
        {SIGFPE, FPE_FLTUND, 0, 0, MwExceptionCode::FloatUnderflow, 0, 0},
        {SIGFPE, FPE_FLTRES, 0, 0, MwExceptionCode::FloatInexactResult, 0, 0},
        {SIGFPE, FPE_FLTINV, 0, 0, MwExceptionCode::FloatInvalidOperation, 0, 0},
        {SIGFPE, FPE_FLTSUB, 0, 0, MwExceptionCode::ArrayBoundsExceeded, 0, 0},
        {SIGILL, ILL_ILLOPC, 0, 0, MwExceptionCode::IllegalInstruction, 0, 0},
        {SIGILL, ILL_PRVOPC, 0, 0, MwExceptionCode::PrivilegedInstruction, 0, 0},
        // A fatal signal sent by another process, with no code of its own.
        {SIGFPE, SI_USER, 0, 0, static_cast<u32>(SIGFPE), 0, 0},
    };
    for (const Case& c : cases)
    {
        siginfo_t info;
        std::memset(&info, 0, sizeof(info));
        info.si_signo = c.m_Signal;
        info.si_code = c.m_SigCode;
        info.si_addr = reinterpret_cast<void*>(c.m_DataAddress);
        ucontext_t uc;
        std::memset(&uc, 0, sizeof(uc));
        greg_t* regs = uc.uc_mcontext.gregs;
        // Each register gets its own value, so fields mixed up in the context would not compare
        // equal.
        const greg_t values[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
        const int order[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RDI, REG_RSI, REG_RBP};
        for (int i = 0; i < 7; ++i)
            regs[order[i]] = values[i];
        regs[REG_RSP] = static_cast<greg_t>(kStackPointer);
        regs[REG_RIP] = 0x401000;
        regs[REG_ERR] = static_cast<greg_t>(c.m_PageFaultError);

        u32 code = 0;
        CMwExceptionRecord record;
        CMwExceptionContext context;
        // The signal data is first read into the platform's form, then translated into code,
        // record and context.
        TranslateFault(PlatformReadFatalSignal(info, &uc), code, record, context);
        SCOPED_TRACE(testing::Message() << "signal " << c.m_Signal << " code " << c.m_SigCode);
        EXPECT_EQ(code, c.m_Code);
        // The record's address is always the faulting instruction, rip, not the data address.
        EXPECT_EQ(record.m_Address, 0x401000u); // the faulting instruction
        ASSERT_EQ(record.m_ParameterCount, c.m_Parameters);
        if (c.m_Parameters == 2)
        {
            EXPECT_EQ(record.m_Parameters[0], c.m_Write);
            EXPECT_EQ(record.m_Parameters[1], c.m_DataAddress);
        }
        const u64 got[] = {context.m_Rax, context.m_Rbx, context.m_Rcx, context.m_Rdx,
                           context.m_Rdi, context.m_Rsi, context.m_Rbp};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], static_cast<u64>(values[i])) << i;
        EXPECT_EQ(context.m_Rsp, kStackPointer);
        EXPECT_EQ(context.m_Rip, 0x401000u);
    }
}
#endif

// Faults in a child process: the translator reports and the child dies of the signal.
namespace
{
using TestFaults::RecurseForever;
using TestFaults::WriteToNull;

// No stderr capture here, because EXPECT_EXIT matches the child's stderr itself.
class ExceptionReportFatal : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(OpenLogFile(m_LogPath.c_str(), false)); }

    void TearDown() override
    {
        CloseLogFile();
        std::remove(m_LogPath.c_str());
    }

    std::string m_LogPath = TempLogPath("fatal");
};
} // namespace

TEST_F(ExceptionReportFatal, WriteToAddressZeroReportsAccessViolationAndDiesOfTheSignal)
{
    // The report must end with at least one call line, and the child must then die of SIGSEGV
    // itself rather than exit.
    EXPECT_EXIT(
        {
            InstallExceptionTranslator();
            WriteToNull();
        },
        testing::KilledBySignal(SIGSEGV),
        "Win32 Exception : Access violation\r\n\t=>Occured at address 0x[0-9A-F]{8,16}\r\n"
        "\tThe thread tried to write to the invalid address \\(data\\) 0x00000000\r\n"
        "\teax=0x[0-9A-F]{8,16}   ebx=0x[0-9A-F]{8,16}   ecx=0x[0-9A-F]{8,16}   edx=0x[0-9A-F]{8,16}\r\n"
        "\tedi=0x[0-9A-F]{8,16}   esi=0x[0-9A-F]{8,16}   ebp=0x[0-9A-F]{8,16}   esp=0x[0-9A-F]{8,16}   "
        "eip=0x[0-9A-F]{8,16}\r\n"
        "\tCalled from address 0x[0-9A-F]{8,16}\r\n");

    // The child appended the same block to the log file.
    const std::string log = ReadWholeFile(m_LogPath);
    // The log file, opened in SetUp before the child starts, is read by the parent after the child
    // has died.
    EXPECT_EQ(log.rfind("Win32 Exception : Access violation\r\n\t=>Occured at address 0x", 0), 0u) << log;
    EXPECT_NE(
        log.find("\r\n\tThe thread tried to write to the invalid address (data) 0x00000000\r\n\teax=0x"),
        std::string::npos);
    EXPECT_NE(log.find("\r\n\tCalled from address 0x"), std::string::npos);
}

TEST_F(ExceptionReportFatal, RunningOutOfStackReportsStackOverflow)
{
    // Endless recursion faults just below the stack pointer, which the translation reports as a
    // stack overflow.
    EXPECT_EXIT(
        {
            InstallExceptionTranslator();
            RecurseForever(0);
        },
        testing::KilledBySignal(SIGSEGV), "Win32 Exception : Stack overflow\r\n\t=>Occured at address 0x");
    EXPECT_EQ(ReadWholeFile(m_LogPath).rfind("Win32 Exception : Stack overflow\r\n", 0), 0u);
}
