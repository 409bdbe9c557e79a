// The exception report: when the processor or the system stops the program
// (an access violation, a division by zero, a stack overflow...), a text
// block naming the exception, its address and the registers goes to the log
// file and the debug output, followed by a short walk of the call stack.
//
// Linux has no structured exceptions: InstallExceptionTranslator hangs the
// report off the platform's fatal-signal hook (platform/FatalSignal.h), which
// hands it the fault as plain values and ends the process with the signal
// afterwards. The report turns the fault into an exception code, record and
// context (TranslateFault) and writes them with async-signal-safe calls only
// (a fixed buffer, the platform's signal-safe writes to the log file and to
// stderr).
//
// The handler finds the log file through the log object: it reads whether a
// file is open and its name (plain memory reads, no calls) and appends to it
// through a handle of its own.
//
// Text layout, one block (lines separated by "\r\n"):
//     Win32 Exception : Access violation
//         =>Occured at address 0x0040112A
//         The thread tried to write to the invalid address (data) 0x00000000
//         eax=0x...   ebx=0x...   ecx=0x...   edx=0x...
//         edi=0x...   esi=0x...   ebp=0x...   esp=0x...   eip=0x...
// then one "\tCalled from address 0x..." line per frame. Numbers are upper-case
// hexadecimal of at least 8 digits (64-bit values print all their digits).
#pragma once

#include "foundation/base/MwTypes.h"

struct SPlatformFault;

// Exception codes that the report names.
namespace MwExceptionCode
{
inline constexpr u32 DatatypeMisalignment = 0x80000002u;
inline constexpr u32 Breakpoint = 0x80000003u;
inline constexpr u32 SingleStep = 0x80000004u;
inline constexpr u32 AccessViolation = 0xC0000005u;
inline constexpr u32 InPageError = 0xC0000006u;
inline constexpr u32 IllegalInstruction = 0xC000001Du;
inline constexpr u32 NoncontinuableException = 0xC0000025u;
inline constexpr u32 InvalidDisposition = 0xC0000026u;
inline constexpr u32 ArrayBoundsExceeded = 0xC000008Cu;
inline constexpr u32 FloatDenormalOperand = 0xC000008Du;
inline constexpr u32 FloatDivideByZero = 0xC000008Eu;
inline constexpr u32 FloatInexactResult = 0xC000008Fu;
inline constexpr u32 FloatInvalidOperation = 0xC0000090u;
inline constexpr u32 FloatOverflow = 0xC0000091u;
inline constexpr u32 FloatStackCheck = 0xC0000092u;
inline constexpr u32 FloatUnderflow = 0xC0000093u;
inline constexpr u32 IntegerDivideByZero = 0xC0000094u;
inline constexpr u32 IntegerOverflow = 0xC0000095u;
inline constexpr u32 PrivilegedInstruction = 0xC0000096u;
inline constexpr u32 StackOverflow = 0xC00000FDu;
} // namespace MwExceptionCode

// What happened: the code, the address of the faulting instruction and the
// code's parameters (for an access violation: 1 for a write or 0 for a read,
// then the data address).
struct CMwExceptionRecord
{
    static constexpr u32 MaxParameters = 2;

    u32 m_Code = 0;
    uptr m_Address = 0;
    u32 m_ParameterCount = 0; // may claim more than MaxParameters: only those are read
    uptr m_Parameters[MaxParameters] = {};
};

// The processor registers at the exception (x86-64; all 0 elsewhere).
struct CMwExceptionContext
{
    u64 m_Rax = 0;
    u64 m_Rbx = 0;
    u64 m_Rcx = 0;
    u64 m_Rdx = 0;
    u64 m_Rdi = 0;
    u64 m_Rsi = 0;
    u64 m_Rbp = 0;
    u64 m_Rsp = 0;
    u64 m_Rip = 0;
};

// The name of an exception code, or null for a code the report does not know.
const char* GetExceptionCodeName(u32 code);

// Installs the report on the fatal signals, with an alternate signal stack
// for the calling thread, and records that thread's stack so the handler can
// walk it. Call it on each thread whose faults should be reported (the program
// entry calls it on the main thread). False when a signal could not be hooked.
bool InstallExceptionTranslator();

// Turns a fault read from a fatal signal into the report's code, record and
// context. A fault of no known kind (a signal sent by a process, other signals
// than the four fatal ones) gives a code that is not in the table: the signal
// number.
void TranslateFault(const SPlatformFault& fault, u32& code, CMwExceptionRecord& record,
                    CMwExceptionContext& context);

// Writes the report: the block to the log file only (LogWriteToFile) and to
// the debug output, then the stack walk from the context's frame pointer.
// A null record or context reads as an empty one. Returns normally.
void ReportException(u32 code, const CMwExceptionRecord* record, const CMwExceptionContext* context);

// Walks at most 8 frames from framePointer (saved frame pointer, then return
// address, as -fno-omit-frame-pointer lays them out), writing one
// "\tCalled from address 0x..." line per frame to the log file only (toLog)
// and to the debug output (toDebugOutput). A frame is taken only when it lies
// inside the calling thread's stack, is aligned and lies above the last one,
// so a corrupted chain ends the walk quietly.
void PrintCallStack(const void* framePointer, bool toLog, bool toDebugOutput);
