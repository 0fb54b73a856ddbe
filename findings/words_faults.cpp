// The words of a fault inside a native: the log's line, the subtitle, the dry run's mark. Made in
// place, since the log's line is written at the fault, where nothing may be allocated.
#include "findings/words.h"

namespace corvantide {

namespace {

// Writes upper-case hex without leading zeros, four bits to a digit, from the top of the 64 bits
// down.
void appendHex(FixedText& out, std::uint64_t value) {
  out.append("0x");
  // The skipping of zeros stops at shift 0, so a value of 0 still gives 0x0. For 0x1F the shift
  // falls to 4, then 1 and F are written.
  int shift = 60;
  while (shift > 0 && ((value >> shift) & 0xFu) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out.push_back("0123456789ABCDEF"[(value >> shift) & 0xFu]);
}

void appendAccess(FixedText& out, const host::NativeFault& fault) {
  switch (fault.access) {
    case host::FaultAccess::read: out.append("reading at address "); break;
    case host::FaultAccess::write: out.append("writing at address "); break;
    case host::FaultAccess::execute: out.append("running code at address "); break;
    case host::FaultAccess::none: out.append("at address "); break;
  }
  appendHex(out, fault.address);
}

}  // namespace

// Gives a phrase that fits inside the parentheses writeFaultWords puts around it. Only the two
// memory faults carry an address; a kind outside the switch adds nothing.
void writeFaultWhat(FixedText& out, const host::NativeFault& fault) {
  switch (fault.kind) {
    case host::FaultKind::accessViolation: appendAccess(out, fault); return;
    case host::FaultKind::inPageError:
      out.append("a page that could not be read in, ");
      appendAccess(out, fault);
      return;
    case host::FaultKind::illegalInstruction: out.append("an illegal instruction"); return;
    case host::FaultKind::privilegedInstruction: out.append("a privileged instruction"); return;
    case host::FaultKind::integerDivideByZero: out.append("an integer division by zero"); return;
    case host::FaultKind::integerOverflow: out.append("an integer overflow"); return;
    case host::FaultKind::misalignedData: out.append("misaligned data"); return;
    case host::FaultKind::stackOverflow: out.append("a stack overflow"); return;
  }
}

void writeFaultWords(FixedText& out, std::string_view name, const host::NativeFault& fault,
                     bool listLine) {
  out.append(name);
  if (!listLine) out.append(", a call the plugin makes on its own,");
  out.append(" faulted inside the game (");
  writeFaultWhat(out, fault);
  out.append("): ");
  // Tested before listLine, since a stack overflow gets the same ending whoever made the call: to
  // say that the plugin stopped the call would be untrue of it.
  if (fault.kind == host::FaultKind::stackOverflow)
    out.append("the plugin cannot stop this fault, and the game may end here");
  else if (listLine)
    out.append(faultSetAsideWords);
  else
    out.append("the plugin stopped this call and ends this frame's work there");
}

void writeFaultSubtitle(FixedText& out, std::string_view name, std::string_view fileName,
                        std::size_t line, bool logged) {
  out.append("Corvantide stopped a fault in ");
  out.append(name);
  if (line > 0) {
    out.append(" (");
    out.append(fileName);
    out.append(" line ");
    appendNumber(out, line);
    out.append(")");
  } else {
    out.append(" (a call of its own)");
  }
  if (logged) out.append("; Corvantide.log says more");
}

// Only a count of 1 takes the singular. A count of 0 is written too, as "and 0 more faults", so a
// caller with nothing left over has to skip this call.
void writeFaultsNotShown(FixedText& out, std::size_t count) {
  out.append("and ");
  appendNumber(out, count);
  out.append(count == 1 ? " more fault after these (not shown)"
                        : " more faults after these (not shown)");
}

}  // namespace corvantide
