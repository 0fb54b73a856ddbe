// The guard around every native the plugin calls: a frame of its own, with a frame-based
// exception handler, between the plugin and the loader's nativeCall.
//
// Why a frame handler, and why this one:
// - A vectored handler runs before every frame handler of the thread, so it would take a fault
//   away from a native that handles its own (game code may catch an access violation inside a
//   native and go on), and it is process-wide: it sees every thread, fiber and plugin, and must
//   be installed and removed with care so that none is left pointing into an unloaded DLL. A
//   frame handler is called only for exceptions raised below its frame on this stack: the
//   native's own handlers first, then ours, then the loader's and whatever is above. Nothing is
//   installed, so nothing is left after unload, and the cost of a call is the extra frame
//   (x64 exception handling is table-based: no work on the way in).
// - MinGW-w64's g++ has no __try. Its <excpt.h> offers __try1(filter)/__except1 on x86-64, macros
//   that put a `.seh_handler` directive and two fixed labels into the enclosing compiled function
//   by inline assembly: one use per translation unit (the labels), a resume point the compiler
//   does not know can be jumped to (it may keep values in registers across it), and a clash with
//   the handler g++ gives a function with C++ cleanups. So the guarded call is a small function
//   of our own in assembly: its whole body is the call, its frame layout is known, and the
//   assembler records its unwind information and handler exactly (.seh_proc, .seh_handler).
//
// The handler (guardHandler) stops the faults listed in host::FaultKind, and only while the
// exception is being dispatched (not while frames are unwound): it tells the plugin at once
// (host::nativeFaulted writes the log line while the native's frames still stand), then unwinds
// to the resume point in the guard's frame with RtlUnwindEx, which runs the cleanups of the
// native's frames on the way, and the guard returns nullptr. A stack overflow is told and passed
// on. Every other exception code, and a fault raised while the plugin is telling one, goes on to
// the next handler untouched.
#include "platform/windows/native_guard.h"

#include <cstdint>

#include "host/host.h"
#include "platform/windows/win32.h"

extern "C" {
// The guard itself, in assembly below: calls `call` and returns its result; returns nullptr, from
// the resume point, when guardHandler unwound a fault to it.
PUINT64 corvantideGuardedCall(PUINT64 (*call)());
// The resume point inside it, after the call.
void corvantideGuardResume();
EXCEPTION_DISPOSITION corvantideGuardHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                             CONTEXT* context, DISPATCHER_CONTEXT* dispatch);
}

// 40 bytes: the 32 bytes of home space the callee may use, and 8 to keep the stack 16-aligned
// at the call (it is 8 off after our return address). The `nop` after the call keeps the return
// address, which the unwinder reads for our frame, out of the epilogue: an address followed by
// `add rsp; ret` would be taken for one.
asm(R"(
  .text
  .p2align 4
  .globl corvantideGuardedCall
  .def corvantideGuardedCall; .scl 2; .type 32; .endef
  .seh_proc corvantideGuardedCall
corvantideGuardedCall:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  call *%rcx
  .globl corvantideGuardResume
corvantideGuardResume:
  nop
  addq $40, %rsp
  ret
  .seh_handler corvantideGuardHandler, @except
  .seh_endproc
)");

namespace corvantide::win {

namespace {

// Set by the handler just before it unwinds to the resume point: the nullptr the guard then
// returns is a stopped fault, not a result.
bool stopped = false;
// Inside host::nativeFaulted: a fault there is not the native's, and goes on.
bool telling = false;
// A result slot for a loader that answers nullptr, which the plugin would take for a fault.
UINT64 emptySlot = 0;

host::FaultAccess accessOf(ULONG_PTR code) {
  switch (code) {
    case 0: return host::FaultAccess::read;
    case 1: return host::FaultAccess::write;
    case 8: return host::FaultAccess::execute;
    default: return host::FaultAccess::none;
  }
}

}  // namespace

bool faultOf(const EXCEPTION_RECORD& record, host::NativeFault& fault) {
  using host::FaultKind;
  switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION: fault.kind = FaultKind::accessViolation; break;
    case EXCEPTION_IN_PAGE_ERROR: fault.kind = FaultKind::inPageError; break;
    case EXCEPTION_ILLEGAL_INSTRUCTION: fault.kind = FaultKind::illegalInstruction; break;
    case EXCEPTION_PRIV_INSTRUCTION: fault.kind = FaultKind::privilegedInstruction; break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: fault.kind = FaultKind::integerDivideByZero; break;
    case EXCEPTION_INT_OVERFLOW: fault.kind = FaultKind::integerOverflow; break;
    case EXCEPTION_DATATYPE_MISALIGNMENT: fault.kind = FaultKind::misalignedData; break;
    case EXCEPTION_STACK_OVERFLOW: fault.kind = FaultKind::stackOverflow; break;
    default: return false;
  }
  fault.access = host::FaultAccess::none;
  fault.address = 0;
  if ((fault.kind == FaultKind::accessViolation || fault.kind == FaultKind::inPageError) &&
      record.NumberParameters >= 2) {
    fault.access = accessOf(record.ExceptionInformation[0]);
    fault.address = record.ExceptionInformation[1];
  }
  return true;
}

std::uint64_t* guardedCall(PUINT64 (*call)()) {
  PUINT64 result = corvantideGuardedCall(call);
  if (result != nullptr) [[likely]]
    return result;
  if (!stopped) return &emptySlot;
  stopped = false;
  return nullptr;
}

}  // namespace corvantide::win

extern "C" EXCEPTION_DISPOSITION corvantideGuardHandler(EXCEPTION_RECORD* record,
                                                        void* establisherFrame, CONTEXT*,
                                                        DISPATCHER_CONTEXT* dispatch) {
  using namespace corvantide;
  // Called again for our frame while an exception unwinds through it (a C++ exception caught
  // above, a longjmp): nothing to do then.
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 || win::telling)
    return ExceptionContinueSearch;
  host::NativeFault fault;
  if (!win::faultOf(*record, fault)) return ExceptionContinueSearch;
  win::telling = true;
  host::nativeFaulted(fault);
  win::telling = false;
  if (fault.kind == host::FaultKind::stackOverflow) return ExceptionContinueSearch;
  win::stopped = true;
  // Never returns: the native's frames are unwound (their cleanups run) and execution goes on at
  // the resume point, in our frame, with nullptr as the guard's result.
  RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(&corvantideGuardResume), record, nullptr,
              dispatch->ContextRecord, dispatch->HistoryTable);
  return ExceptionContinueSearch;
}
