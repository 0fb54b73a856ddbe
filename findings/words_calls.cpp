// The words of call lines: names the catalogue lacks, lines without parentheses, argument counts,
// arguments that cannot be converted, and the forms of lines copied from forums and other tools
// (namespace prefixes, natives written as arguments, remarks after a call).
#include <algorithm>

#include "config/text.h"
#include "exec/out_arguments.h"
#include "findings/quote.h"
#include "findings/suggestions.h"
#include "findings/words.h"
#include "host/fixed_natives.h"
#include "natives/catalogue.h"
#include "natives/text.h"

namespace corvantide {

namespace {

// Compares against ASCII ranges, so the result does not depend on the locale, and a byte above 127
// is no name character even where char is signed.
bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A name as other tools write it: name characters, with "::" between a namespace and the name.
bool isQualifiedName(std::string_view text) {
  // Empty text is refused here, so a line or argument that starts with "(" is not taken for a call
  // of a nameless native.
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isNameChar(text[i])) continue;
    // A colon counts only as half of a pair, and the second one is skipped at once.
    // "PLAYER::PLAYER_ID" passes, "PLAYER:PLAYER_ID" does not.
    if (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      ++i;
      continue;
    }
    return false;
  }
  // A prefix with no name behind it ("PLAYER::") names nothing. The loop accepts the trailing
  // pair, so it has to be refused here.
  return !text.ends_with("::");
}

// "PLAYER::PLAYER_ID" without its namespace: "PLAYER_ID".
std::string_view withoutNamespace(std::string_view name) {
  // Searches from the end, so of several prefixes ("A::B::NAME") none stays. The result is a view
  // into `name` and lives no longer than its text.
  const auto at = name.rfind("::");
  return at == std::string_view::npos ? name : name.substr(at + 2);
}

// The word a call line writes for the result of a native the plugin asks before every call.
std::string_view contextWord(std::string_view name) {
  // The comparison is exact, in letter case too, and expects the namespace to be gone already;
  // both callers pass the name through withoutNamespace first. An empty result means the native
  // has no word in a call line.
  if (name == playerId.name) return "player";
  if (name == playerPedId.name) return "ped";
  if (name == getVehiclePedIsIn.name) return "vehicle";
  return {};
}

// The catalogue name that `name` is in capitals, when the line wrote it in another letter case.
// (Native names are written in capitals; a name of other letters gets the nearest names of the
// checker instead. One look-up, where a search of the whole catalogue for every unknown name of a
// file would cost seconds on a file of many.)
std::optional<std::string_view> otherLetterCase(std::string_view name) {
  // Only a to z are changed; digits, underscores and other bytes stay, so the look-up asks for the
  // same name in capitals and nothing else.
  std::string upper(name);
  for (auto& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // A name already in capitals has no other letter case to offer, so the look-up is spared.
  if (upper == name) return std::nullopt;
  const auto found = names.find(upper);
  // Hands out the catalogue's own key, not `upper`, which is gone once this function returns. The
  // view holds as long as that catalogue entry does.
  return found == names.end() ? std::nullopt : std::optional<std::string_view>(found->first);
}

// The namespace prefix of `name` ("PLAYER::") when the name after it is a catalogue name.
std::string_view knownAfterNamespace(std::string_view name) {
  // The prefix returned includes its "::" and is a view into `name`, so a Fix can point at it and
  // delete exactly that piece. For "PLAYER::PLAYER_ID" it is "PLAYER::", given that the catalogue
  // holds PLAYER_ID.
  const auto at = name.rfind("::");
  if (at == std::string_view::npos || !isQualifiedName(name)) return {};
  return names.find(name.substr(at + 2)) != names.end() ? name.substr(0, at + 2)
                                                        : std::string_view{};
}

// The pieces are views into `argumentText`, which must outlive the vector. Callers compare the
// size of the result with the number of parameters, so the split has to be the same one
// callAsArgument counts its index by; both use forEachArgument.
std::vector<std::string_view> argumentsOf(std::string_view argumentText) {
  std::vector<std::string_view> args;
  forEachArgument(argumentText, [&](std::string_view arg) { args.push_back(arg); });
  return args;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "; write FIX" for a line that forumLineFix mends, or nothing.
std::string forumFixTail(std::string_view trimmedLine) {
  // Runs the whole mending of the line, and with it a parse and two look-ups, so it is called
  // while a message is being made, not to decide whether one is needed.
  const auto fix = forumLineFix(trimmedLine);
  return fix ? "; write " + escaped(*fix) : std::string();
}

// The first line and the detail for a native written as an argument. `does` says what the
// plugin does with the line.
Wording callAsArgumentWording(std::string_view trimmedLine, const CallAsArgument& nested,
                              Level level, std::string_view does, std::string detail) {
  // Without a word for the native there is no text to offer, so the player is told to write the
  // value itself. Otherwise the word goes straight into the first line: "write player".
  const auto fix = nested.word.empty() ? std::string("write its value instead")
                                       : "write " + std::string(nested.word);
  // The mended line is appended before the general sentence is put in front, so the detail reads:
  // why it cannot work, what the plugin made of the line, what to write. No Fix is set; the mended
  // line stands in the words alone.
  detail += forumFixTail(trimmedLine);
  if (nested.word.empty())
    detail = "a call line cannot pass one native's result to another; " + detail;
  return {level, nested.piece,
          nested.shown + " cannot be an argument: " + std::string(does) + "; " + fix,
          std::move(detail)};
}

bool isContextWord(std::string_view arg) { return contextSourceOf(arg).has_value(); }

}  // namespace

// --- Forms copied from forums and other tools ---

std::optional<CallAsArgument> callAsArgument(std::string_view argumentText) {
  std::optional<CallAsArgument> found;
  std::size_t index = 0;
  // The callback cannot end the walk, so later arguments are still visited and `found` keeps the
  // first match.
  forEachArgument(argumentText, [&](std::string_view arg) {
    // Counted before any return, so the index stays the argument's true position even when earlier
    // arguments are not calls.
    const auto at = index++;
    // Looks for "(" alone, because the arguments were cut at the line's first ")": PLAYER_ID()
    // arrives here as "PLAYER_ID(".
    const auto open = arg.find('(');
    if (found || open == std::string_view::npos) return;
    const auto name = trimBlanks(arg.substr(0, open));
    if (!isQualifiedName(name)) return;
    const auto bare = withoutNamespace(name);
    const auto word = contextWord(bare);
    // A name that is neither one of the three context natives nor in the catalogue is not reported
    // as a call. Text that merely contains a "(" then gets the ordinary words for its argument.
    if (word.empty() && names.find(bare) == names.end()) return;
    // "()" is shown when nothing follows the "(" in this piece, else "(...)". From
    // "GET_VEHICLE_PED_IS_IN(PLAYER_PED_ID(), false)" the piece is
    // "GET_VEHICLE_PED_IS_IN(PLAYER_PED_ID(", shown as "GET_VEHICLE_PED_IS_IN(...)". A namespace
    // prefix the player wrote is kept.
    found = CallAsArgument{
        at, arg, std::string(name) + (trimBlanks(arg.substr(open + 1)).empty() ? "()" : "(...)"),
        word};
  });
  return found;
}

// Copies the line to `out` one token at a time, then parses the copy as the plugin would and
// offers it only if it stands as a call. "PLAYER::SET_PLAYER_WANTED_LEVEL(PLAYER::PLAYER_ID(), 0,
// false); // x" becomes "SET_PLAYER_WANTED_LEVEL(player, 0, false)".
std::optional<std::string> forumLineFix(std::string_view line) {
  std::string out;
  int depth = 0;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    // Takes a whole run of name characters and colons at once, so a prefix can be dropped from it.
    // Numbers come this way too and are copied unchanged: "1.5" is "1", ".", "5".
    if (isNameChar(c) || c == ':') {
      auto end = i;
      while (end < line.size() && (isNameChar(line[end]) || line[end] == ':')) ++end;
      const auto name = withoutNamespace(line.substr(i, end - i));
      // Looks past blanks without consuming them, so "PLAYER_ID ()" is seen as a call, while for
      // any other name the blanks are still copied.
      auto next = end;
      while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
      const auto word = contextWord(name);
      // Needs depth above 0, so the native the line itself calls keeps its name even when it is
      // one of the three that have a word.
      if (depth > 0 && !word.empty() && next < line.size() && line[next] == '(') {
        // The native and its own arguments, to its matching ")", become the word.
        int inner = 0;
        // The first character is known to be "(", so the count starts at 1 and the loop ends
        // behind the matching ")". For "(PLAYER_PED_ID(), false)" it runs 1, 2, 1, 0, and the
        // inner call disappears with the outer one.
        do {
          inner += line[next] == '(' ? 1 : line[next] == ')' ? -1 : 0;
          ++next;
        } while (next < line.size() && inner > 0);
        // The text ended before the parentheses closed. Where the native's own arguments end is
        // then unknown, so no line is offered.
        if (inner != 0) return std::nullopt;
        out += word;
        i = next;
        continue;
      }
      out += name;
      i = end;
      continue;
    }
    out += c;
    ++i;
    if (c == '(') ++depth;
    // Depth returns to 0 at the ")" that matches the call's own "(", which need not be the first
    // ")" of the line. The character is already in `out`, so the copy ends with it.
    if (c == ')' && --depth == 0) break;  // the call ends here; what follows is left out
  }
  // Offered only where the plugin would run it as written.
  if (out == line) return std::nullopt;
  // Judges the copy, not the line. The call and its arguments are read from `out`, so `out` must
  // not change from here on.
  const auto call = parseCallLine(out, names);
  if (call.kind != CallLineKind::call) return std::nullopt;
  // Found by hash, since signatures are kept by hash and not by name. The missing entry is tested
  // first in the condition below, before its second part reads the entry.
  const auto signature = signatures.find(call.hash);
  const auto args = argumentsOf(call.argumentText);
  if (signature == signatures.end() || paramsOf(signature->second).params.size() != args.size())
    return std::nullopt;
  // A parenthesis left in an argument means another native's call is still nested there. It would
  // be cut at its ")" again, so the line is not worth offering.
  for (const auto arg : args)
    if (arg.find_first_of("()") != std::string_view::npos) return std::nullopt;
  return out;
}

// --- Names ---

std::string didYouMean(const std::vector<std::string>& options) {
  if (options.empty()) return "";
  std::string out = "; did you mean ";
  for (std::size_t i = 0; i < options.size(); ++i) {
    // Tests for the last option, so three options are joined by ", " and then " or ", and two by "
    // or " alone.
    if (i > 0) out += i + 1 == options.size() ? " or " : ", ";
    out += escaped(options[i]);
  }
  return out + "?";
}

// The cases are tried in order and the first that fits returns: empty name, hash, empty catalogue,
// namespace prefix, letter case, nearest names. `nearest` is thus asked only when the exact
// look-ups have failed. Each Fix points into the line through `name`, so the line's text must
// outlive the Wording.
Wording unknownNativeMessage(std::string_view trimmedLine, const CallLine& line,
                             const std::function<std::vector<std::string>()>& nearest) {
  const auto name = line.name;
  // There is no name to point at, so the message points at the whole line.
  if (name.empty())
    return {Level::error,
            trimmedLine,
            "no native name before \"(\": the plugin skips this line; write the native's name "
            "before \"(\"",
            {}};
  const auto skips =
      "the catalogue has no native " + inQuotes(name) + ": the plugin skips this line";
  // Writes `known` in place of the name.
  const auto naming = [&](std::string_view known) {
    return Fix{name, std::string(known), "write " + escaped(known)};
  };
  // Tested before the empty catalogue, because the advice to write a name holds there too.
  if (name.starts_with("0x") || name.starts_with("0X")) {
    std::string fix = "write the native's name";
    std::optional<Fix> sure;
    // The catalogue is keyed by name, so finding a hash means walking it; the walk stops at the
    // first name with that hash. A hash that cannot be read, or that no entry has, leaves the
    // general advice and no Fix.
    if (const auto literal = readHashText(name); literal.status == HashTextStatus::ok)
      for (const auto& [known, hash] : names)
        if (hash == literal.value) {
          fix = "write " + escaped(known);
          sure = naming(known);
          break;
        }
    return {Level::error, name, skips + "; " + fix, "call lines name natives by name, not by hash",
            std::move(sure)};
  }
  if (names.empty())
    return {Level::error, name, skips,
            "the file has no catalogue entries, so no name is known; the default file carries "
            "6,673"};
  // The Fix replaces the prefix with empty text, which deletes it and leaves the known name. The
  // detail may also carry the mended line, where arguments need changing as well.
  if (const auto prefix = knownAfterNamespace(name); !prefix.empty())
    return {Level::error, name, skips + "; drop " + escaped(prefix),
            "native names are written without the namespace other tools put before them" +
                forumFixTail(trimmedLine),
            Fix{prefix, {}, "drop " + escaped(prefix)}};
  if (const auto known = otherLetterCase(name))
    return {Level::error, name, skips + "; write " + escaped(*known),
            "native names are case-sensitive", naming(*known)};
  // An empty function is allowed and gives no options; didYouMean then adds nothing and the
  // message ends after saying that the line is skipped.
  auto options = nearest ? nearest() : std::vector<std::string>{};
  // The nearest name is the one sure fix when it is nearer than every other offered (compared
  // without letter case, as the names are searched); among equals the player chooses.
  const auto distance = [&](std::string_view option) {
    // The bound is the sum of both lengths, which no edit distance can exceed, so the search never
    // gives up early and the two results can be compared.
    return editDistanceWithin(lowerCased(name), lowerCased(option), name.size() + option.size());
  };
  // Relies on the options coming best first: only the first two are compared. Distances 1 and 2
  // give a Fix, 1 and 1 give none. The test for a single option comes before options[1] is read.
  auto sure =
      !options.empty() && (options.size() == 1 || distance(options[0]) < distance(options[1]))
          ? std::optional<Fix>(naming(options.front()))
          : std::nullopt;
  return {Level::error, name, skips + didYouMean(options), {}, std::move(sure)};
}

Wording missingParenthesesMessage(std::string_view trimmedLine,
                                  std::optional<std::string_view> declared) {
  // With `declared` present the whole line is the native's name, so it can be put into the
  // suggested call as it stands.
  if (declared) {
    // Parameter text of blanks alone means no parameters. The complete call NAME() can then be
    // given; otherwise the detail shows what the native takes.
    const auto params = trimBlanks(*declared);
    const auto name = escaped(trimmedLine);
    if (params.empty())
      return {Level::error,
              trimmedLine,
              "missing \"(\" and \")\": the plugin skips this line; write " + name + "()",
              {}};
    return {Level::error, trimmedLine,
            "missing \"(\" and \")\": the plugin skips this line; write " + name + "(arguments)",
            name + " takes (" + escaped(params) + ")"};
  }
  // A line with neither parenthesis is told here as well, since the form NAME(arguments) shows
  // both.
  if (trimmedLine.find('(') == std::string_view::npos)
    return {Level::error,
            trimmedLine,
            "missing \"(\": the plugin skips this line; write a call as NAME(arguments)",
            {}};
  // Points at the end of the line with an empty view, so the column is where the ")" belongs.
  // substr at exactly size() is allowed and keeps the position, which a default view would lose.
  return {Level::error,
          trimmedLine.substr(trimmedLine.size()),
          "missing \")\": the plugin skips this line; end the arguments with \")\"",
          {}};
}

// --- Arguments ---

Wording argumentCountMessage(std::string_view trimmedLine, const CallLine& line,
                             const ParamList& declaredList, std::string_view declared) {
  const auto name = escaped(line.name);
  const auto args = argumentsOf(line.argumentText);
  const auto params = declaredList.params.size();
  // Comes before the plain count, because the nested call's ")" is what cut the arguments short.
  // "SET_PLAYER_WANTED_LEVEL(PLAYER_ID(), 0, false)" leaves one argument, "PLAYER_ID(", so a bare
  // "gives 1" would puzzle a player who wrote three.
  if (const auto nested = callAsArgument(line.argumentText))
    return callAsArgumentWording(trimmedLine, *nested, Level::error, "the plugin skips this call",
                                 "the plugin ends the arguments at the first \")\", so " + name +
                                     " gets " + std::to_string(args.size()) + " of its " +
                                     std::to_string(params));
  // Remembered for the detail: an empty piece is hard to see in the line, yet it is in the count.
  const bool anyEmpty = std::any_of(args.begin(), args.end(), [](auto a) { return a.empty(); });
  auto text =
      name + " takes " +
      (params == 0 ? std::string("no arguments") : plural(params, "argument", "arguments")) +
      " but this line gives " + std::to_string(args.size()) + ": the plugin skips this call; ";
  // Expects the counts to differ, as the last branch takes whatever is not fewer. No Fix is given,
  // since the count does not say which argument is missing or too many.
  if (params == 0)
    text += "write " + name + "()";
  else if (args.size() < params)
    text += params == 1 ? "give its argument" : "give all " + std::to_string(params);
  else
    text += "give only " + std::to_string(params);
  std::string detail;
  // "NAME( )" looks like a call without arguments but gives one empty one. Showing the catalogue
  // entry would not explain that, so the blank is named instead.
  if (params == 0 && args.size() == 1 && anyEmpty)
    detail = "a blank between the parentheses counts as an empty argument";
  else
    detail = "its catalogue entry: " + name + "(" + escaped(trimBlanks(declared)) + ")" +
             (anyEmpty ? "; an empty piece between commas counts as an argument" : "");
  return {Level::error, line.name, std::move(text), std::move(detail)};
}

// The pieces are fitted into sentences by conversionMessage: `problem` and `takes` follow a noun,
// `fix` is a command. New wording has to keep that grammar.
ArgumentWords conversionWords(std::string_view arg, ParamType type, Pointee pointee,
                              const ConversionError& error) {
  // Splits each case in two: the value was readable but too large or small, or it could not be
  // read at all.
  const bool range = error.status == ReadStatus::outOfRange;
  const auto outForm = [&](std::string problem, std::string fix) {
    return ArgumentWords{std::move(problem), std::move(fix),
                         "is a pointer: it takes & (an empty place, all zeros) or & and a value"};
  };
  // The place of the error decides first. An error behind "&" is told by what the pointer points
  // at, and the parameter's own type matters only for a plain argument.
  switch (error.place) {
    case ErrorPlace::outTooMany:
      return {"is one & too many",
              "give one call at most " + std::to_string(maxOutCells) + " & arguments",
              "comes after the " + std::to_string(maxOutCells) + " & arguments one call may have"};
    case ErrorPlace::outTakesNoValue:
      return outForm("has a value after &, which this pointer does not take", "write & alone");
    case ErrorPlace::outValue:
      switch (pointee) {
        case Pointee::floatValue:
          return outForm(
              range ? "has a number after & that is out of range" : "has no number after &",
              "write & alone, or & and a number such as &1.5");
        case Pointee::boolValue:
          return outForm(range ? "has a number after & that is out of range"
                               : "has neither true, false nor a number after &",
                         "write &, &true or &false");
        case Pointee::hashValue:
          return outForm(range ? "has more than 8 hexadecimal digits after &0x"
                               : "has no hexadecimal digit after &0x",
                         "write & alone, & and a name, or &0x and up to 8 digits");
        // Also takes the pointees without a case of their own, so they are described as handles.
        case Pointee::handle:
        default:
          return outForm(range ? "has a number after & larger than any handle"
                               : "has neither ped, player, vehicle nor a number after &",
                         "write &, &ped, &player, &vehicle or & and a number");
      }
    case ErrorPlace::argument:
    default: break;
  }
  // A plain value for a pointer. The fix is taken word for word from outFormWords, because
  // conversionMessage compares the two texts to decide whether it can offer a Fix.
  if (pointee != Pointee::none)
    return outForm("is no address for a pointer", outFormWords(arg, pointee).fix);
  const auto empty = arg.empty();
  switch (type) {
    case ParamType::BOOL: {
      // Common words for yes and no get one definite answer: "On" becomes "on" and yields "write
      // true". Other text is offered both choices.
      const auto lower = lowerCased(arg);
      const bool yes = lower == "yes" || lower == "y" || lower == "on" || lower == "enabled";
      const bool no = lower == "no" || lower == "n" || lower == "off" || lower == "disabled";
      return {empty   ? "is empty"
              : range ? "is a number out of range"
                      : "is not true or false",
              yes  ? "write true"
              : no ? "write false"
                   : "write true or false",
              "takes true or false, in any letter case, or a whole number"};
    }
    case ParamType::ENTITY:
      return {empty   ? "is empty"
              : range ? "is larger than any handle"
                      : "is neither ped, player, vehicle nor a number",
              range ? "write a number up to 4294967295" : "write ped, player, vehicle or a number",
              "takes ped, player, vehicle or a number"};
    case ParamType::FLOAT:
      return {empty   ? "is empty"
              : range ? "is out of the range of numbers"
                      : "is not a number",
              "write a number such as 1.5", "takes a number, with \".\" before any decimals"};
    // There are no words for empty text or a plain name here, only for a bad 0x form, since other
    // text is taken as a name and hashed.
    case ParamType::HASH:
      return {range ? "has more than 8 hexadecimal digits after 0x"
                    : "has no hexadecimal digit after 0x",
              range ? "write at most 8 digits after 0x" : "write 0x and digits, or a name",
              "takes a name, which the plugin hashes, or 0x and up to 8 hexadecimal digits"};
    case ParamType::INT:
    default:
      return {empty   ? "is empty"
              : range ? "is out of the range of whole numbers"
                      : "is not a whole number",
              range ? "write a whole number from -2147483648 to 2147483647"
                    : "write a whole number such as 3",
              "takes a whole number"};
  }
}

std::string stopContext(ListId target) {
  // The loop list gets its own sentence because the loss repeats each frame, not just when a list
  // is run.
  if (target.loop)
    return "the plugin makes neither this call nor the calls after it in [HASH_LOOP], every "
           "frame";
  return "the plugin makes neither this call nor the calls after it in " + listName(target) +
         ", each time the list runs";
}

// Gives no Fix and finds no fault with this line: what needs changing is line `stopLine`, and this
// message leads the player there.
Wording afterStopMessage(std::string_view trimmedLine, std::size_t stopLine, ListId target) {
  return {Level::error, trimmedLine,
          "this call is never made: " + listName(target) + " stops at line " +
              std::to_string(stopLine) + ", before it; fix that line",
          "a call whose argument cannot be read ends its section there, each time it runs"};
}

Wording conversionMessage(std::string_view trimmedLine, const CallLine& line,
                          const ParamList& params, std::size_t index, std::string_view declaration,
                          const ConversionError& error, ListId target) {
  const auto args = argumentsOf(line.argumentText);
  // An index beyond the arguments gives an empty view instead of reading past the vector; it is
  // then worded as an empty argument.
  const auto arg = index < args.size() ? args[index] : std::string_view{};
  const auto stops = listName(target) + " stops here";
  // The index must match. callAsArgument reports the first nested call of the line, which does not
  // explain a failure in some other argument.
  if (const auto nested = callAsArgument(line.argumentText); nested && nested->index == index)
    return callAsArgumentWording(
        trimmedLine, *nested, Level::error, stops,
        "the plugin reads " + inQuotes(arg) + " as this argument; " + stopContext(target));
  // Without a parameter at this index the argument is described as a whole number, so the message
  // can still be made.
  const auto type = index < params.params.size() ? params.params[index] : ParamType::INT;
  const auto pointee = pointeeOf(params, index);
  const auto words = conversionWords(arg, type, pointee, error);
  const auto param = declaration.empty() ? std::string("its parameter") : inQuotes(declaration);
  std::string detail = param + " " + words.takes;
  // These hints explain plain arguments. An error behind "&" is already told in terms of its
  // pointee.
  if (error.place == ErrorPlace::argument) {
    if (isContextWord(arg) && type != ParamType::ENTITY && pointee != Pointee::handle)
      detail +=
          "; ped, player and vehicle stand for handles only where the parameter is an "
          "Entity, Ped, Player or Vehicle";
    // Tests the start of the declaration, so "char* name" matches and "const char* name" does not.
    // The "&" explanation is left out for char*, which is described as a number.
    if (lowerCased(declaration).starts_with("char*"))
      detail += "; a parameter declared char* takes a number (only const char* takes text)";
    else if (pointee != Pointee::none)
      detail += "; " + outFormWords(arg, pointee).gives;
    if (isOutArgumentText(arg) && pointee == Pointee::none)
      detail += "; & forms are only for pointer parameters";
  }
  // A pointer given no "&" form: the form the words name is the one sure fix.
  std::optional<Fix> sure;
  // The texts are equal only when conversionWords took its fix from outFormWords. An error behind
  // "&" says "write & alone" or lists several forms, so there is no single replacement and no Fix.
  if (pointee != Pointee::none)
    if (auto form = outFormWords(arg, pointee); form.fix == words.fix)
      sure = Fix{arg, std::move(form.replacement), std::move(form.fix)};
  // Counts the argument from 1 for the player, and points at the argument itself, not at the line
  // or the name.
  return {Level::error, arg,
          "argument " + std::to_string(index + 1) + " " + inQuotes(arg) + " of " +
              escaped(line.name) + " " + words.problem + ": " + stops + "; " + words.fix,
          detail + "; " + stopContext(target), std::move(sure)};
}

OutFormWords outFormWords(std::string_view arg, Pointee pointee) {
  // Only a handle pointer keeps the player's value behind "&". An empty argument, or one that
  // already is an "&" form, gets the bare "&".
  if (pointee == Pointee::handle && !arg.empty() && !isOutArgumentText(arg)) {
    // Built a part at a time: MinGW's g++ warns falsely about "&" + std::string.
    std::string withValue(1, '&');
    withValue += arg;
    // The form is tried out before it is advised: if "&" and this text would not convert either,
    // the function falls through to the bare "&".
    if (const auto converted = convertOutArgument(withValue, pointee); !converted.error) {
      const auto lower = lowerCased(arg);
      // ped, player and vehicle are told in words and so never reach cellValue, which is handed an
      // empty PlayerContext here. Any other value is shown as the number its conversion gives.
      const auto holding = lower == "ped"      ? std::string("your character")
                           : lower == "player" ? std::string("your player")
                           : lower == "vehicle"
                               ? std::string("your character's vehicle")
                               : std::to_string(cellValue(converted.fill, PlayerContext{}));
      return {"write " + escaped(withValue),
              escaped(withValue) + " gives the native the address of a place holding " + holding,
              withValue};
    }
  }
  return {"write &", "& gives the native the address of an empty place (all zeros)", "&"};
}

namespace {
// The finding shared by the checker's warning and a fault's likely cause.
constexpr std::string_view noAddress = " is no address";
}  // namespace

Wording noAddressMessage(std::string_view what, std::string_view param, std::string_view arg,
                         std::uint64_t slot, Pointee pointee) {
  // Not const, because the replacement is moved into the Fix. The fix text is copied, as both the
  // first line and the label need it.
  auto form = outFormWords(arg, pointee);
  return {Level::warning, arg,
          std::string(what) + std::string(noAddress) + ": the native faults on " +
              std::to_string(slot) + ", and the plugin stops the fault and sets the line aside; " +
              form.fix,
          std::string(param) +
              " is a pointer: the native reads or writes memory at the number it gets; the line "
              "stays set aside until the file is loaded again; " +
              form.gives,
          Fix{arg, std::move(form.replacement), form.fix}};
}

std::string noAddressCause(std::size_t index, std::string_view arg, Pointee pointee) {
  // Takes its advice from outFormWords as noAddressMessage does, so the log and the checker tell
  // the player to write the same form.
  return "argument " + std::to_string(index + 1) + " " + inQuotes(arg) + std::string(noAddress) +
         "; " + outFormWords(arg, pointee).fix;
}

// --- Remarks and what follows a call ---

bool callLineMayHaveExtra(std::string_view trimmedLine) {
  const auto open = trimmedLine.find('(');
  const auto close = trimmedLine.find(')');
  // Relies on npos being the largest value: a ")" without any "(" counts as standing before it.
  // The npos test in the second part is needed because npos + 1 wraps to 0. "F(1)" has close 3 and
  // size 4, so nothing follows; "F(1);" has something.
  return close < open || (close != std::string_view::npos && close + 1 < trimmedLine.size());
}

std::optional<Wording> callLineExtraMessage(std::string_view untrimmed,
                                            std::string_view trimmedLine, const CallLine& line,
                                            ListId target) {
  // The cheap test of the parentheses comes before any text is made, so a line that is only its
  // call costs two searches.
  if (line.kind != CallLineKind::call || !callLineMayHaveExtra(trimmedLine)) return std::nullopt;
  // Tested before the text after ")" is looked at, because an entry's "=0x..." would otherwise be
  // reported as ignored text. An entry with a bad hash counts too, since it runs as a call all the
  // same.
  if (const auto entry = parseCatalogueLine(untrimmed).kind;
      entry == CatalogueLineKind::entry || entry == CatalogueLineKind::badHash)
    return Wording{Level::note, trimmedLine,
                   "the plugin also runs this catalogue entry as a call of " + escaped(line.name) +
                       ", as it stands in " + listName(target) + "; move it under another header",
                   "it reads the arguments (" + escaped(line.argumentText) +
                       "); the catalogue is read in every section"};
  const auto open = trimmedLine.find('(');
  const auto close = trimmedLine.find(')');
  // From here on `close` is a real position with text behind it: callLineMayHaveExtra was true,
  // and this return takes its other case.
  if (close < open)
    return Wording{Level::note,
                   trimmedLine.substr(close),
                   "the first \")\" stands before the \"(\": the plugin reads the arguments to the "
                   "end of the line; remove that \")\"",
                   {}};
  const auto rest = trimBlanks(trimmedLine.substr(close + 1));
  // After a nested call the rest is the remainder of the player's own arguments, such as ", 0,
  // false)". Calling it ignored text would tell the same mistake twice.
  if (rest.empty() || callAsArgument(line.argumentText)) return std::nullopt;
  const auto reads = ": the plugin reads a call line only up to its first \")\"";
  // Must come before the remark test, as ";" also starts a remark and "F(1); G(2)" would pass for
  // one.
  if (rest.starts_with(';')) {
    // A second call after the ";" is lost with it.
    const auto after = trimBlanks(rest.substr(1));
    // Warns only if the text reads as a call of a known native. "F(1);" and "F(1); old note" go on
    // to the remark test and stay without a message.
    if (const auto second = parseCallLine(after, names); second.kind == CallLineKind::call)
      return Wording{Level::warning,
                     after,
                     "a second call on this line is ignored" + std::string(reads) + "; put " +
                         escaped(second.name) + "(...) on a line of its own",
                     {}};
  }
  // A remark after the call is what it looks like.
  if (looksLikeRemark(rest)) return std::nullopt;
  return Wording{Level::note, rest, inQuotes(rest) + " after the first \")\" is ignored" + reads,
                 "parentheses are not matched, so an argument cannot contain \")\""};
}

// The filters come first, then the catalogue reading decides. The last case asks for a readable 0x
// hash, so that the line it suggests is complete: "NAME = 0x12" becomes "NAME()=0x12". It is left
// out in [Settings], where such a line is an unknown key with a message of its own.
std::optional<Wording> lineOutsideCallSectionsMessage(std::string_view line,
                                                      std::string_view trimmedLine,
                                                      std::string_view header, bool inSettings,
                                                      const CallLine& call,
                                                      const CatalogueLine& entry) {
  if (trimmedLine.empty() || trimmedLine.starts_with('[') || looksLikeRemark(trimmedLine) ||
      isSettingLine(line) || entry.kind == CatalogueLineKind::entry ||
      entry.kind == CatalogueLineKind::badHash)
    return std::nullopt;
  if (entry.kind == CatalogueLineKind::noEquals) {
    // An error, as a call that would work elsewhere is lost here. An unknown name below is only a
    // warning, since the line may never have been meant as a call.
    if (call.kind == CallLineKind::call)
      return Wording{Level::error, call.name,
                     "this call of " + escaped(call.name) + " stands " + whereWords(header) +
                         ": the plugin skips it; move it under [HASH_LOOP] or [HASH_ONCE_B1] to "
                         "[HASH_ONCE_A10]",
                     "the plugin runs call lines only under [HASH_LOOP] and [HASH_ONCE_B1] to "
                     "[HASH_ONCE_A10]"};
    if (call.kind == CallLineKind::unknownName)
      return Wording{Level::warning, trimmedLine,
                     "this line is neither a call nor a catalogue entry here: the plugin skips it",
                     "it stands " + whereWords(header) +
                         ", which is no call section, and it has no \"=\" as a catalogue entry "
                         "has"};
    // Text without "=" that is not shaped like a call is left alone outside the call sections.
    return std::nullopt;
  }
  // "NAME=0x..." without a parameter list, outside [Settings].
  if (entry.kind == CatalogueLineKind::noParentheses && !inSettings &&
      (entry.hashText.starts_with("0x") || entry.hashText.starts_with("0X")) &&
      readHashText(entry.hashText).status == HashTextStatus::ok)
    return Wording{Level::warning, trimmedLine,
                   "this catalogue entry has no parameter list: the plugin skips it; write " +
                       escaped(trimBlanks(trimmedLine.substr(0, trimmedLine.find('=')))) +
                       "()=" + escaped(entry.hashText),
                   "a catalogue entry is NAME(type name, ...)=0xHASH, with () for a native "
                   "without parameters"};
  return std::nullopt;
}

std::optional<Wording> loneCarriageReturnMessage(std::string_view line) {
  // Expects the line without its line end; the "\r" of a Windows line end would otherwise be
  // reported.
  const auto cr = line.find('\r');
  if (cr == std::string_view::npos) return std::nullopt;
  // The view runs from the carriage return to the end of the line; its start gives the column
  // where the two lines were joined.
  return Wording{Level::warning, line.substr(cr),
                 "a line ends here in a carriage return alone: the plugin joins it with the next; "
                 "save the file with Windows line ends",
                 "the plugin ends a line at a line feed only (old Mac files end lines otherwise)"};
}

}  // namespace corvantide
