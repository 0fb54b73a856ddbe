#pragma once
// The arguments of a call that the plugin pushes, but reads otherwise than they look: a number
// where the native wants an address, a decimal read as a whole number, a number hashed as a name,
// quote marks kept in a text... The call runs (or runs up to an argument that stops it); these
// are warnings. Each is decided from what the preparation pushes (exec/prepared.h), cheaply and
// without memory, and worded only when a report keeps it: a load judges every call of a file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "exec/prepared.h"
#include "findings/words.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"

namespace corvantide {

enum class ArgumentFinding : std::uint8_t {
  none,
  callAsArgument,    // "PLAYER_ID()" as an argument: the plugin cuts it at its ")"
  textOutForm,       // "&" before a text: passed as the text
  quotedText,        // a text in quote marks: the marks are passed with it
  handleIgnored,     // a Ped, Player or Vehicle parameter always gets the player's own
  numberForPointer,  // a plain number where the native wants an address
  hashOutForm,       // "&" before a hash of a parameter that is no pointer: hashed with it
  numberReadInPart,  // a decimal or hexadecimal number read as a decimal whole number, in part
  emptyHash,         // nothing given to a hash: 0
  numberAsHashName,  // digits given to a hash, hashed as the name they spell
  quotedHash,        // a hash name in quote marks: hashed with them
  outCountTooLarge,  // "&N" asking a native to fill more entries than its place holds
};

// One argument as the preparation pushed it.
struct PushedArgument {
  std::string_view text;  // as the reader cut it
  std::size_t index = 0;  // from 0
  ParamType type = ParamType::INT;
  Pointee pointee = Pointee::none;
  NativeHash hash = 0;  // of the call's native
  PreparedArgument pushed;
  bool nested = false;  // this argument is the first written as a call (callAsArgument)
};

// What is read otherwise than it looks in one pushed argument; none when it is read as written.
// Asks for no memory.
ArgumentFinding judgeArgument(const PushedArgument& argument);

// The warning for a finding other than none. `trimmedLine` is the call's line and `line` its
// reading (the words point into it), `declaration` the parameter's declaration ("int hour"; empty:
// none known).
Wording argumentFindingWords(ArgumentFinding finding, const PushedArgument& argument,
                             std::string_view trimmedLine, const CallLine& line,
                             std::string_view declaration);

// Calls f(PushedArgument) for each argument that `call` (of `list`, read from the call line
// `line`, whose parameter kinds are `params`) pushes, in order, with its text from `args` (the
// arguments as the reader cut them: any range of texts).
// `nestedIndex` is the argument written as a call, if any (callAsArgument).
template <class Args, class F>
void forEachPushedArgument(const Args& args, const CallLine& line, const ParamList& params,
                           const PreparedList& list, const PreparedCall& call,
                           std::optional<std::size_t> nestedIndex, F&& f) {
  std::size_t index = 0;
  for (const auto& text : args) {
    if (index >= call.pushCount || index >= params.params.size()) break;
    PushedArgument argument;
    argument.text = text;
    argument.index = index;
    argument.type = params.params[index];
    argument.pointee = pointeeOf(params, index);
    argument.hash = line.hash;
    argument.pushed = list.arguments[call.firstArgument + index];
    argument.nested = nestedIndex && *nestedIndex == index;
    f(argument);
    ++index;
  }
}

}  // namespace corvantide
