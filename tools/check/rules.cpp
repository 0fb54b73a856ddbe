/*
 * Reads a configuration text with the plugin's own readers and reports to a ReportSink what the
 * plugin will skip or misread. Checker::run loads the text into the plugin's shared tables, tests
 * the encoding and the bytes, then walks the lines twice: the catalogue pass records entries and
 * setting lines for the whole file, so that the line pass can look ahead and back. Diagnostics
 * wait in two lists and reach the sink merged by line; repeats and the summary follow last.
 * Because the tables are global, two checks must not run at the same time in one process.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_map>

#include "runtime/loader.h"
#include "config/settings.h"
#include "config/text.h"
#include "exec/conversion.h"
#include "exec/out_arguments.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"
#include "natives/file_walk.h"
#include "tools/check/checker.h"
#include "tools/check/layout.h"
#include "tools/check/messages.h"
#include "tools/check/suggestions.h"
#include "tools/common/quote.h"

namespace corvantide::check {

namespace {

// The on/off key a one-letter name gets when the layout has no key that types the letter: the
// layout answers -1, whose low byte the plugin keeps. No key ever reports it.
constexpr std::uint32_t noLayoutKey = 0xFF;

// Lines that a player writes as remarks. The plugin has no remark syntax: such a line is skipped
// because it is nothing else, which is what its writer wants, so it gets no diagnostic.
bool looksLikeRemark(std::string_view trimmed) {
  // Callers pass text with its blanks trimmed, so an indented remark counts too; only the
  // beginning of the text is looked at.
  return trimmed.starts_with(';') || trimmed.starts_with('#') || trimmed.starts_with("//");
}

// One readable entry as the catalogue pass keeps it. The views point into the checked text, so an
// entry is good only while that text lives. Lines and columns count from 1.
struct CatalogueEntry {
  std::size_t line = 0;
  std::size_t column = 1;  // of the name
  std::string_view name;
  std::string_view paramText;
  NativeHash hash = 0;
};

// Makes one check of one text: construct it, call run once, drop it. The counters, the recorded
// entries and the order numbers are not reset, so a second run on the same object would mix both
// results. The text is held as a view, and the map keys and setting lines are views too, so the
// caller's text must outlive the object.
class Checker {
 public:
  Checker(std::string_view text, ReportSink& sink, std::size_t shown)
      : text_(text), sink_(sink), shown_(shown) {}

  // load comes first because the later passes read what it fills, and because the summary then has
  // its key and counts even when the encoding or byte test ends the check early. finish runs on
  // either path, so the sink gets a summary for a UTF-16 file too.
  void run() {
    load();
    // Nothing else in a UTF-16 file, or in one that is not text, means anything.
    if (checkEncoding() && checkText()) {
      checkCatalogue();
      checkLines();
    }
    finish();
  }

 private:
  // --- Collecting diagnostics ---

  std::size_t columnOf(std::string_view line, std::string_view at) const {
    // Columns are byte positions from 1, found by pointer distance, so `at` must be a piece of
    // `line` and not a copy of it. For a line of two blanks and "[x]", the trimmed view starts at
    // distance 2 and gets column 3. The pointers are compared as integers, since the order of
    // pointers into different objects is unspecified.
    const auto lineStart = reinterpret_cast<std::uintptr_t>(line.data());
    const auto position = reinterpret_cast<std::uintptr_t>(at.data());
    // A null view or one from another string gives column 1 instead of a meaningless distance. The
    // end of the line itself is allowed, so a message about missing text can point just past the
    // last character.
    if (at.data() == nullptr || position < lineStart || position > lineStart + line.size())
      return 1;
    return position - lineStart + 1;
  }

  // Adds a diagnostic; `anchor` is the line it is sorted by (a note sorts with what it explains).
  // Its kind is the rule that made it, told by the line of the call (`site`): past the first
  // shownPerKind of a kind in one list, a diagnostic is only counted, and so is a note that
  // explains one of those.
  void add(Severity severity, std::size_t line, std::size_t column, std::string message,
           std::size_t anchor, unsigned site = __builtin_LINE()) {
    // The totals grow before the limit is looked at, so the summary also counts diagnostics that
    // are not shown.
    switch (severity) {
      case Severity::error: ++summary_.errors; break;
      case Severity::warning: ++summary_.warnings; break;
      case Severity::note: ++summary_.notes; break;
    }
    // A note placed at another line belongs to the diagnostic made just before it. If that one was
    // only counted, the note would explain something the reader cannot see, so it is dropped as
    // well and does not enter the repeats. Notes about their own line have line == anchor and take
    // the normal path.
    const bool explainsHidden =
        severity == Severity::note && line != anchor && hiddenAnchor_ && *hiddenAnchor_ == anchor;
    if (explainsHidden) return;
    // The key holds the source line of the rule in its high 32 bits and the list in its low 32, so
    // a rule has a separate allowance in each list. That is why the wrappers below pass `site` on:
    // otherwise all that comes through a wrapper would share the wrapper's own line and count as
    // one kind.
    auto& kind = kinds_[std::uint64_t{site} << 32 | currentList_];
    // With shown_ at 3, the first three of a kind go on. The fourth makes hidden 1 and fixes the
    // kind's place among the repeats; the fifth only raises hidden to 2.
    if (kind.shown == shown_) {
      if (kind.hidden++ == 0) kind.order = repeatsOrder_++;
      hiddenAnchor_ = anchor;
      return;
    }
    ++kind.shown;
    kind.severity = severity;
    kind.line = line;
    kind.column = column;
    // A shown diagnostic ends the hiding: a note that comes next explains this one.
    hiddenAnchor_.reset();
    auto& into = inCataloguePass_ ? catalogue_ : pending_;
    into.push_back({{severity, line, column, std::move(message)}, anchor, order_++});
    // pendingLowest_ is the smallest anchor waiting in pending_. It lets flushBefore leave at
    // once, without sorting, on a line that has nothing due.
    if (!inCataloguePass_) pendingLowest_ = std::min(pendingLowest_, anchor);
  }
  // Places the diagnostic by a piece of the line instead of a column number. The line is its own
  // anchor.
  void add(Severity severity, std::size_t line, std::string_view lineText, std::string_view at,
           std::string message, unsigned site = __builtin_LINE()) {
    add(severity, line, columnOf(lineText, at), std::move(message), line, site);
  }
  // A note at another line, shown right after the diagnostic of `anchor`.
  void noteAt(std::size_t line, std::size_t column, std::string message, std::size_t anchor,
              unsigned site = __builtin_LINE()) {
    add(Severity::note, line, column, std::move(message), anchor, site);
  }

  // Hands the sink every diagnostic anchored before line `limit`, in line order; the catalogue
  // pass's diagnostics (all made before the line pass) merge in by line.
  void flushBefore(std::size_t limit) {
    const bool catalogueDue = next_ < catalogue_.size() && catalogue_[next_].anchor < limit;
    if (!catalogueDue && pendingLowest_ >= limit) return;
    // Equal anchors fall back to the order in which the diagnostics were made. So a diagnostic
    // stays ahead of the notes that explain it, and for one line the catalogue pass comes before
    // the line pass.
    const auto byPlace = [](const Placed& x, const Placed& y) {
      return x.anchor != y.anchor ? x.anchor < y.anchor : x.order < y.order;
    };
    std::stable_sort(pending_.begin(), pending_.end(), byPlace);
    std::size_t taken = 0;
    // Merges two sorted lists. The limit is tested on the head of both, so whatever is anchored at
    // `limit` or later stays for a later call.
    while (true) {
      const bool fromCatalogue = next_ < catalogue_.size() && catalogue_[next_].anchor < limit;
      const bool fromPending = taken < pending_.size() && pending_[taken].anchor < limit;
      if (!fromCatalogue && !fromPending) break;
      if (fromCatalogue && (!fromPending || byPlace(catalogue_[next_], pending_[taken])))
        sink_.diagnostic(catalogue_[next_++].diagnostic);
      else
        sink_.diagnostic(pending_[taken++].diagnostic);
    }
    // What was handed on leaves pending_. The rest can be lines that wait for an open dead
    // section, so the lowest anchor has to be found again.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    pendingLowest_ = noLine;
    for (const auto& placed : pending_) pendingLowest_ = std::min(pendingLowest_, placed.anchor);
    if (next_ == catalogue_.size()) {
      catalogue_.clear();
      next_ = 0;
    }
  }

  // --- Loading, as the loader does, with the plugin's readers ---

  void load() {
    // These calls fill the plugin's global tables, the same ones that settings, names and
    // signatures refer to further down. The old state has to go first: without fresh Settings, a
    // text that sets no key could report the key of the text checked before it.
    emptyConfiguration();
    settings = Settings{};
    const auto key = resolveKeyName(readSettings(text_));
    summary_.keyCode = virtualKeyOf(key);
    summary_.keyFromLayout = key.usedLayout;
    summary_.startsEnabled = settings.defaultEnabled;
    readNativeCatalogue(text_);
    readCallSections(text_);
    summary_.natives = names.size();
    forEachCallList(
        [&](ListId id, const CallList& list) { summary_.calls[listIndex(id)] = list.size(); });
    forEachLine(text_, [&](std::string_view) { ++summary_.lines; });
  }

  // --- The file as a whole ---

  // Returns false when the file is not 8-bit text at all.
  bool checkEncoding() {
    // Looks only at the first two bytes: FF FE and FE FF are the byte-order marks of UTF-16. A
    // UTF-16 text without a mark passes here, but when it is mostly ASCII about every second byte
    // is NUL, and checkText then reports it.
    if (text_.starts_with("\xFF\xFE") || text_.starts_with("\xFE\xFF")) {
      add(Severity::error, 1, 1,
          "the file is saved as UTF-16 (Unicode): the plugin reads plain 8-bit text and finds "
          "nothing it can use; save it as ANSI or as UTF-8 without byte-order mark",
          1);
      return false;
    }
    if (!text_.starts_with("\xEF\xBB\xBF")) return true;
    std::string message =
        "the file begins with a UTF-8 byte-order mark, which the plugin does not skip: it reads "
        "those three bytes as the start of line 1";
    // Finds the header that the three mark bytes spoil. substr(3) is in range because the prefix
    // matched. If "[Settings]" follows the mark, the message quotes that header and says that the
    // lines under it are lost.
    std::string_view first = text_.substr(3);
    first = first.substr(0, first.find('\n'));
    if (first.starts_with('[')) {
      const auto header = trimBlanks(first.substr(0, first.find(']') + 1));
      message += ", so " + inQuotes(header) +
                 " there is no header to it and the lines under it belong to no section";
    }
    add(Severity::warning, 1, 1,
        message + "; save the file as ANSI or as UTF-8 without byte-order mark", 1);
    // The check goes on, because the text is still 8-bit and the lines further down are read as
    // usual.
    return true;
  }

  // Returns false when the file is not text: NUL bytes (a file damaged by a crash) or other
  // control bytes in numbers no text file has. A few NUL bytes in a text get one error.
  bool checkText() {
    std::size_t nuls = 0;
    std::size_t controls = 0;
    std::size_t firstAt = std::string_view::npos;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text_[i]);
      // Bytes from 0x20 up count as text except 0x7F, so the bytes of UTF-8 and ANSI letters above
      // 0x7F pass. A NUL raises both counters: the share of control bytes decides whether this is
      // text at all, and the NULs alone decide whether a text is damaged.
      if (byte >= 0x20 && byte != 0x7F) continue;
      if (byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') continue;
      if (byte == 0) ++nuls;
      ++controls;
      if (firstAt == std::string_view::npos && byte == 0) firstAt = i;
    }
    // Typed text has next to no control bytes; random bytes have about one in nine.
    const bool notText = controls > 0 && controls >= text_.size() / 20;
    // The limit is one control byte in twenty: a file of 1000 bytes stops being text at 50. Below
    // 20 bytes the division gives 0, which is why notText also asks for at least one control byte.
    // A few control bytes with no NUL among them pass without a message.
    if (!notText && nuls == 0) return true;
    // The place reported is the first NUL. With no NUL in the file, this search takes the first
    // other control byte. It does find one, since coming here without a NUL means notText, which
    // needs controls above 0.
    if (firstAt == std::string_view::npos)
      for (firstAt = 0; firstAt < text_.size(); ++firstAt) {
        const auto byte = static_cast<unsigned char>(text_[firstAt]);
        if ((byte < 0x20 &&
             std::string_view("\t\n\r\v\f").find(text_[firstAt]) == std::string_view::npos) ||
            byte == 0x7F)
          break;
      }
    const auto before = text_.substr(0, firstAt);
    const std::size_t line =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const auto lineStart = before.rfind('\n');
    const std::size_t column =
        firstAt - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    if (notText) {
      add(Severity::error, line, column,
          "this is not a text file: " + plural(controls, "byte", "bytes") + " of its " +
              std::to_string(text_.size()) + " are NUL or other control bytes (" +
              plural(nuls, "NUL byte", "NUL bytes") +
              "; the first here); a file damaged by a crash can hold nothing but NUL bytes. The "
              "plugin finds nothing it can use in it: rename it and start the game to have the "
              "default file written, or put back your copy",
          line);
      return false;
    }
    add(Severity::error, line, column,
        "the file holds " + plural(nuls, "NUL byte", "NUL bytes") +
            " (the first here), which no text editor writes: was it damaged by a crash? The "
            "plugin reads them as characters of the line they stand in; remove them",
        line);
    return true;
  }

  // --- The catalogue: every entry-shaped line, whatever section it stands in ---

  void checkCatalogue() {
    // While this flag is set, add puts diagnostics into catalogue_. currentList_ is still 0 here,
    // so the limit per kind holds for the catalogue as a whole, whichever section an entry stands
    // in.
    inCataloguePass_ = true;
    walkConfigFile(text_, names, [&](const WalkedLine& walked) {
      const auto number = walked.number;
      const auto line = walked.line;
      const auto& parsed = walked.catalogue;
      // Setting lines are collected in this pass because finishSettingLine must know, at a line,
      // whether a later one sets the same thing.
      if (walked.settings.kind == SettingsLineKind::modActivateKey)
        keyLines_.push_back({number, line, walked.settings.key});
      else if (walked.settings.kind == SettingsLineKind::defaultEnabled)
        enabledLines_.push_back({number, line, walked.settings.key});
      if (parsed.kind == CatalogueLineKind::badHash) {
        // emplace keeps the first unreadable line of a name, and checkUnknownName points to it
        // when a call uses that name. The line does not reach lastByName_, so later entries are
        // not compared with it.
        badHashLine_.emplace(parsed.name, std::pair{number, columnOf(line, parsed.name)});
        const char* why = parsed.hash.status == HashTextStatus::outOfRange
                              ? "is longer than 64 bits (16 hexadecimal digits)"
                              : "does not begin with a hexadecimal number";
        add(Severity::warning, number, line, parsed.hashText,
            "the hash " + inQuotes(parsed.hashText) + " of " + tools::escaped(parsed.name) + " " +
                why +
                ": the plugin skips this catalogue entry; write the hash as 0x followed by up to "
                "16 hexadecimal digits");
        return;
      }
      if (parsed.kind != CatalogueLineKind::entry) return;
      const CatalogueEntry entry{number, columnOf(line, parsed.name), parsed.name, parsed.paramText,
                                 parsed.hash.value};
      checkHashText(line, entry, parsed.hashText);
      checkDeclarations(line, entry);
      checkRedefinition(line, entry);
      // The entry is recorded after its checks. checkRedefinition looks for the previous holder of
      // the name and of the hash, and would otherwise find this very entry.
      lastByName_[entry.name] = entry;
      lastByHash_[entry.hash] = entry;
    });
    inCataloguePass_ = false;
    // flushBefore walks catalogue_ by index from front to back, so the list must be in order of
    // place before the line pass starts.
    std::stable_sort(catalogue_.begin(), catalogue_.end(), [](const auto& x, const auto& y) {
      return x.anchor != y.anchor ? x.anchor < y.anchor : x.order < y.order;
    });
  }

  // A hash the plugin reads only in part, or reads as 0: it calls what it read.
  void checkHashText(std::string_view line, const CatalogueEntry& entry, std::string_view text) {
    // The length the plugin reads: blanks, a sign, "0x" when a digit follows, hex digits.
    std::size_t end = 0;
    while (end < text.size() && isCSpace(text[end])) ++end;
    // Follows the characters by hand to learn where reading stops, which the parsed value does not
    // tell. "0x12G4" ends at index 4, before the G. In "0xZZ" no digit follows the x, so the
    // prefix is not skipped, the 0 is the only digit and end is 1.
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    if (end + 2 < text.size() && text[end] == '0' &&
        (text[end + 1] == 'x' || text[end + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[end + 2])))
      end += 2;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    const auto name = tools::escaped(entry.name);
    const auto rule =
        "the plugin reads hexadecimal digits up to the first other character and ignores the rest";
    const auto fix = "; write the hash as 0x followed by up to 16 hexadecimal digits";
    // Three results get a message: text left over with a value of 0, text left over with another
    // value, and a hash read whole that is 0. The middle one points at the leftover text, the
    // other two at the whole hash. A hash read whole with another value is fine.
    if (end < text.size() && entry.hash == 0) {
      add(Severity::warning, entry.line, line, text,
          "the hash " + inQuotes(text) + " of " + name + " is read as 0 (" + rule + ", here from " +
              inQuotes(text.substr(end, 1)) + "), so calls to " + name +
              " call 0x0, which is no native" + fix);
    } else if (end < text.size()) {
      add(Severity::warning, entry.line, line, text.substr(end),
          "the hash " + inQuotes(text) + " of " + name + " is read only up to " +
              inQuotes(text.substr(end, 1)) + ", as " + hex(entry.hash) + ": " + rule +
              ", so calls to " + name + " call " + hex(entry.hash) + fix);
    } else if (entry.hash == 0) {
      add(Severity::warning, entry.line, line, text,
          "the hash of " + name + " is 0, which is no native: calls to " + name + " call 0x0" +
              fix);
    }
  }

  // A tab between a parameter's type and name makes the whole declaration one type word.
  void checkDeclarations(std::string_view line, const CatalogueEntry& entry) {
    forEachParamDeclaration(entry.paramText, [&](std::string_view declaration) {
      // For a declaration of "float", a tab and "x" there is no space, so word is the whole
      // declaration and contains the tab. A tab that stands after the first space is not in the
      // type word and ends the check here.
      const auto word = declaration.substr(0, declaration.find(' '));
      if (word.find('\t') == std::string_view::npos) return;
      std::string withSpaces(declaration);
      std::replace(withSpaces.begin(), withSpaces.end(), '\t', ' ');
      // Only a tab that changes the type deserves a warning: the same text with spaces has to give
      // another parameter type.
      if (paramTypeOf(withSpaces) == paramTypeOf(declaration)) return;
      add(Severity::warning, entry.line, line, declaration,
          "a tab separates the type from the name in " + inQuotes(declaration) +
              ": the plugin ends the type word at a space only, so it reads this parameter as "
              "an int; put a space after the type");
    });
  }

  // Reduces a parameter list to its types through the plugin's own reader, so two lists are
  // compared by what it finds in them and not by their text.
  static std::vector<ParamType> kindsOf(std::string_view paramText) {
    std::vector<ParamType> kinds;
    readParamList(paramText, kinds);
    return kinds;
  }

  void checkRedefinition(std::string_view line, const CatalogueEntry& entry) {
    // A name seen before is judged in this block alone, which returns on both of its paths. One
    // entry therefore gets a message about its name or one about its hash, not both.
    if (const auto found = lastByName_.find(entry.name); found != lastByName_.end()) {
      const auto& previous = found->second;
      const bool sameHash = previous.hash == entry.hash;
      const bool sameKinds = kindsOf(previous.paramText) == kindsOf(entry.paramText);
      if (sameHash && sameKinds) {
        add(Severity::note, entry.line, line, entry.name,
            tools::escaped(entry.name) +
                " is listed again with the same hash and parameter kinds "
                "(first at line " +
                std::to_string(previous.line) + "); this copy changes nothing");
        return;
      }
      std::string message = tools::escaped(entry.name) + " is defined again (before at line " +
                            std::to_string(previous.line) + "); the last entry wins, so calls to " +
                            tools::escaped(entry.name) + " use this line's ";
      // If the hash stayed the same, the parameter types must differ, or the note above would have
      // returned. A changed hash is the thing named even when the parameters changed with it.
      message += sameHash ? "parameters (" + tools::escaped(trimBlanks(entry.paramText)) + ")"
                          : "hash " + hex(entry.hash);
      add(Severity::warning, entry.line, line, entry.name, message);
      noteAt(previous.line, previous.column,
             "the earlier entry for " + tools::escaped(entry.name) + " is here", entry.line);
      return;
    }
    if (const auto found = lastByHash_.find(entry.hash); found != lastByHash_.end()) {
      // lastByHash_ gives the latest entry for the hash, under whatever name. The at() below
      // cannot throw: an entry goes into lastByName_ and lastByHash_ together, and neither map
      // loses entries.
      const auto& previous = found->second;
      if (kindsOf(previous.paramText) == kindsOf(entry.paramText)) return;  // a harmless alias
      // Only a name that still calls this hash is affected.
      if (lastByName_.at(previous.name).hash != entry.hash) return;
      // The warning points at the hash and not at the name. CatalogueEntry does not keep that
      // piece of text, so the line is parsed again to get it.
      add(Severity::warning, entry.line, line, parseCatalogueLine(line).hashText,
          "the hash " + hex(entry.hash) + " is also defined for " + tools::escaped(previous.name) +
              " at line " + std::to_string(previous.line) +
              "; the plugin keeps one parameter list per hash, the last, so calls to " +
              tools::escaped(previous.name) + " now take (" +
              tools::escaped(trimBlanks(entry.paramText)) + ") from this line");
      noteAt(previous.line, previous.column,
             "the earlier entry for hash " + hex(entry.hash) + " is here", entry.line);
    }
  }

  // --- Settings and sections, line by line ---

  void checkLines() {
    if (names.empty())
      add(Severity::warning, 0, 0,
          "the file has no catalogue entries, so the plugin knows no native and runs no call; "
          "the default file carries 6,673 (rename this file and start the game to have it "
          "written)",
          0);
    walkConfigFile(text_, names, [&](const WalkedLine& walked) {
      const auto number = walked.number;
      const auto line = walked.line;
      // Every line before this one is done, but for the header of a section still being read.
      flushBefore(dead_.active ? std::min(dead_.line, number) : number);
      // Adding 1 to the index keeps 0 for lines outside call sections, so a rule's allowance there
      // stays apart from the one it has in the first list.
      currentList_ = walked.target ? static_cast<std::uint32_t>(listIndex(*walked.target)) + 1 : 0;
      if (const auto cr = line.find('\r'); cr != std::string_view::npos)
        add(Severity::warning, number, columnOf(line, line.substr(cr)),
            "a carriage return without a line feed after it: the plugin does not end a line "
            "there, so the text on both sides of it is one line to it (was the file saved with "
            "old Mac line ends?)",
            number);
      // The line goes through both sets of rules, because the plugin's settings reader and its
      // call-section reader do not agree on headers: the settings reader wants the bracket at the
      // very start of the line.
      checkSettingsLine(walked);
      checkSectionLine(walked);
      finishSettingLine(number);
    });
    currentList_ = 0;
    // A dead section that runs to the end of the file meets no further header to close it, so it
    // is closed here, before finish hands on what is left.
    finishDeadSection();
    if (suggester_.exhausted())
      add(Severity::note, 0, 0,
          "the closest catalogue names are suggested for the first " +
              std::to_string(NameSuggester::maxSearches) +
              " different unknown names only; later ones are reported without suggestions",
          0);
  }

  // -- The settings pass --

  struct SettingLine {
    std::size_t line = 0;
    // The full line, kept so that columnOf can later measure the key or the value against it.
    std::string_view text;
    std::string_view key;
  };

  void checkSettingsLine(const WalkedLine& walked) {
    const auto number = walked.number;
    const auto line = walked.line;
    const auto trimmed = walked.trimmed;
    const auto& parsed = walked.settings;
    // Cases that return are done with the line. Those that break go on to the test for an indented
    // header below the switch, which concerns lines that this parser did not take as headers.
    switch (parsed.kind) {
      case SettingsLineKind::header:
        if (parsed.opensSettings && trimmed != "[Settings]")
          add(Severity::note, number, line, line,
              "the plugin takes this line as a [Settings] header because it contains "
              "\"[Settings]\"");
        else if (!parsed.opensSettings && lowerCased(line).find("[settings]") != std::string::npos)
          add(Severity::warning, number, line, line,
              inQuotes(trimmed) +
                  " is not the settings header: letter case matters, write [Settings]; the "
                  "plugin ignores the settings under this one");
        return;
      case SettingsLineKind::modActivateKey: checkKeyName(number, line, parsed); return;
      case SettingsLineKind::defaultEnabled: checkEnabledValue(number, line, parsed.value); return;
      case SettingsLineKind::unknownKey: checkUnknownKey(number, line, parsed.key); return;
      case SettingsLineKind::noEquals:
        // Blank lines and remarks need no message, and a line with "(" is left to the section
        // rules, which know calls. A line that opens with a bracket gets no complaint about its
        // "=" either, because the test after the switch looks at it as an indented header.
        if (trimmed.empty() || looksLikeRemark(trimmed) ||
            trimmed.find('(') != std::string_view::npos)
          break;
        if (!trimmed.starts_with('['))
          add(Severity::warning, number, line, trimmed,
              "this line of [Settings] has no \"=\": the plugin skips it; settings are written "
              "key=value, such as modactivatekey=F5");
        break;
      case SettingsLineKind::outsideSettings: {
        // Parses the line again as if it stood in [Settings]. Only the two known settings count as
        // misplaced, so a catalogue entry, which also has an "=", gets no message here.
        const auto asSetting = parseSettingsLine(line, true);
        if (asSetting.kind != SettingsLineKind::modActivateKey &&
            asSetting.kind != SettingsLineKind::defaultEnabled)
          break;
        add(Severity::warning, number, line, asSetting.key,
            tools::escaped(asSetting.key) + " is not in a [Settings] section (it stands " +
                where(walked) +
                "): the plugin ignores it; put it under a [Settings] header at the "
                "start of a line");
        break;
      }
      case SettingsLineKind::empty:
      default: break;
    }
    // A header with blanks before it is no header to the settings pass.
    if (!trimmed.starts_with('[') || line.starts_with('[')) return;
    // Parses the trimmed text to see which header it was meant to be. An indented [Settings] loses
    // the settings below it, hence a warning. Another indented header inside [Settings] only lets
    // that section run on, hence a note.
    const bool opens = parseSettingsLine(trimmed, false).opensSettings;
    if (opens && !walked.inSettings)
      add(Severity::warning, number, line, trimmed,
          "this [Settings] header is indented: the plugin takes a settings header only with "
          "\"[\" at the very start of the line, so it ignores the settings under it; remove the "
          "blanks before it");
    else if (!opens && walked.inSettings)
      add(Severity::note, number, line, trimmed,
          "this header is indented, so the plugin's settings pass does not see it: to it, the "
          "[Settings] section above goes on below this line");
  }

  // Where the current line stands, for messages.
  static std::string where(const WalkedLine& walked) {
    // A null data pointer, and not merely an empty view, means that no header has come yet.
    if (walked.sectionHeader.data() == nullptr) return "before the first section header";
    return "in " + inQuotes(walked.sectionHeader);
  }

  // After the other diagnostics of a setting's line: a setting that a later line sets again has
  // no effect, and the last on/off key, when a letter, says which layout it assumed.
  void finishSettingLine(std::size_t number) {
    for (auto* lines : {&keyLines_, &enabledLines_}) {
      auto& seen = lines == &keyLines_ ? keySeen_ : enabledSeen_;
      if (seen >= lines->size() || (*lines)[seen].line != number) continue;
      const auto& here = (*lines)[seen++];
      if (seen < lines->size()) {
        const auto& next = (*lines)[seen];
        add(Severity::warning, here.line, columnOf(here.text, here.key),
            tools::escaped(next.key) + " is set again at line " + std::to_string(next.line) +
                "; the last one wins, so this line has no effect",
            here.line);
      } else if (lines == &keyLines_) {
        finishSetting(here);
      }
    }
  }

  // A letter key's code comes from the keyboard layout; say which one the checker assumed, and
  // when that layout has no key for the letter (code 0xFF, which no key reports), that the
  // plugin can never be switched on.
  void finishSetting(const SettingLine& last) {
    // A key found without the layout leaves nothing to explain.
    if (!summary_.keyFromLayout) return;
    // The value is read again from the kept line. Passing true tells the parser that the line
    // stands in [Settings], as it did when it was collected.
    const auto value = parseSettingsLine(last.text, true).value;
    const std::string layout(layoutWords());
    if (summary_.keyCode == noLayoutKey) {
      add(Severity::warning, last.line, last.text, value,
          inQuotes(value) + " has no key in " + layout + ", so the on/off key is " +
              hex(summary_.keyCode) +
              ", which no key reports: the plugin can never be switched on; use F1 to F12 or "
              "a digit");
      return;
    }
    add(Severity::note, last.line, last.text, value,
        "a letter key is looked up in the keyboard layout of the machine the game runs on; "
        "with " +
            layout + ", " + inQuotes(value) + " is the " + keyLabel(summary_.keyCode) + " key (" +
            hex(summary_.keyCode) + "), which this check assumes");
  }

  void checkKeyName(std::size_t number, std::string_view line, const SettingsLine& parsed) {
    const auto value = parsed.value;
    // An empty value has no place of its own to point at, so the text after "=" is used. It also
    // shows whether a ";" swallowed the name: in "modactivatekey=;F5" that text is ";F5".
    if (value.empty()) {
      const auto afterEquals = trimBlanks(line.substr(line.find('=') + 1));
      add(Severity::warning, number, line, afterEquals,
          afterEquals.starts_with(';')
              ? "the \";\" starts a remark, so the key name is empty and the on/off key is F5"
              : "the key name is empty, so the on/off key is F5");
      return;
    }
    if (readKeyName(value)) return;
    std::string hint = "use F1 to F12 (with a capital F), one letter or one digit";
    std::string compact;
    for (const char c : value)
      if (!isCSpace(c)) compact.push_back(c);
    // For a rejected "f 5", compact is "f5" and the hint names F5. "F05" has its capital already
    // and gets the hint on leading zeros. The size test is needed because a lone letter has
    // nothing after it that is not a digit and would match as well.
    if (compact.size() >= 2 && compact[0] == 'f' &&
        compact.find_first_not_of("0123456789", 1) == std::string::npos)
      hint = "function keys are written with a capital F: F" + compact.substr(1);
    else if (compact.size() >= 2 && compact[0] == 'F' &&
             compact.find_first_not_of("0123456789", 1) == std::string::npos)
      hint = "the function keys are F1 to F12, written without leading zeros";
    add(Severity::warning, number, line, value,
        inQuotes(value) + " is not a key name the plugin knows, so the on/off key is F5; " + hint);
  }

  void checkEnabledValue(std::size_t number, std::string_view line, std::string_view value) {
    // Nothing needs saying when the value means what it seems to mean, which holds for "true" and
    // "false" in any letter case.
    if (settingIsTrue(value) || equalsLowerCased(value, "false")) return;
    const auto lower = lowerCased(value);
    static constexpr std::string_view looksOn[] = {"1",       "yes",    "y", "on",
                                                   "enabled", "enable", "t", "active"};
    static constexpr std::string_view looksOff[] = {"0", "no", "n", "off", "disabled", "disable"};
    const auto in = [&](const auto& words) {
      return std::find(std::begin(words), std::end(words), lower) != std::end(words);
    };
    // An empty value is placed at the whole setting, since an empty view may carry no usable
    // position.
    const auto at = value.empty() ? trimBlanks(line) : value;
    // "off" has the effect its writer expects and gets a note. "yes" has the opposite effect and
    // gets a warning that ends in "write true". A word from neither list, such as "maybe", gets
    // "write true or false".
    if (in(looksOff)) {
      add(Severity::note, number, line, at,
          inQuotes(value) + " means off, as every value but \"true\" does");
      return;
    }
    add(Severity::warning, number, line, at,
        (value.empty() ? std::string("an empty value") : inQuotes(value)) +
            " means off: only \"true\" (in any letter case) starts the plugin switched on" +
            (in(looksOn) ? "; write true" : "; write true or false"));
  }

  void checkUnknownKey(std::size_t number, std::string_view line, std::string_view key) {
    // A catalogue entry inside [Settings] looks like an unknown key, because it has an "=" too.
    // The catalogue pass reads entries in whatever section they stand and has already reported on
    // this one if needed.
    const auto entry = parseCatalogueLine(line).kind;
    if (entry == CatalogueLineKind::entry || entry == CatalogueLineKind::badHash) return;
    if (key.empty()) {
      add(Severity::warning, number, line, trimBlanks(line),
          "this line has no key before \"=\": the plugin skips it");
      return;
    }
    // "Mod_Activate-Key" is squeezed to "modactivatekey" and matches at once. Other spellings may
    // be up to 3 edits away from a known key; beyond that the message gives no suggestion.
    std::string squeezed;
    for (const char c : key)
      if (c != ' ' && c != '\t' && c != '_' && c != '-') squeezed += asciiLower(c);
    std::string hint;
    for (const std::string_view known : {"modactivatekey", "defaultenabled"}) {
      if (squeezed == known || editDistanceWithin(squeezed, known, 3) <= 3)
        hint = "; keys are lower case, in one word: did you mean " + std::string(known) + "?";
    }
    add(Severity::warning, number, line, key,
        "unknown setting " + inQuotes(key) +
            ": the plugin knows only modactivatekey and defaultenabled and skips this line" + hint);
  }

  // -- The call-section reader's view --

  void checkSectionLine(const WalkedLine& walked) {
    // The order matters. A header is handled even inside a dead section, because it ends that
    // section, and a line with a target never reaches the later branches. Lines of a dead section
    // are counted and not reported one by one; remarks, catalogue entries and settings stay out of
    // the count, since they are no lost calls.
    if (walked.trimmed.empty()) return;
    if (walked.isHeader)
      checkHeader(walked);
    else if (walked.target)
      checkCallLine(walked);
    else if (!dead_.active)
      checkLineOutsideCallSections(walked);
    else if (!looksLikeRemark(walked.trimmed) && !isCatalogueEntry(walked) &&
             !isSettingLine(walked.line))
      ++dead_.lines;
  }

  // An entry with an unreadable hash counts too: it was meant as an entry and has its own warning
  // from the catalogue pass.
  static bool isCatalogueEntry(const WalkedLine& walked) {
    const auto kind = walked.catalogue.kind;
    return kind == CatalogueLineKind::entry || kind == CatalogueLineKind::badHash;
  }

  // Parsed as if in [Settings], so a setting is recognised wherever it stands. The messages about
  // its place come from checkSettingsLine.
  static bool isSettingLine(std::string_view line) {
    const auto kind = parseSettingsLine(line, true).kind;
    return kind == SettingsLineKind::modActivateKey || kind == SettingsLineKind::defaultEnabled;
  }

  // A header meant as a call section that selects no list, and the call lines under it.
  struct DeadSection {
    bool active = false;
    std::size_t line = 0;
    std::size_t column = 0;
    std::string reason;
    std::size_t lines = 0;
  };

  void finishDeadSection() {
    if (!dead_.active) return;
    // Without call lines under it a bad header loses nothing, so it is a warning and not an error.
    if (dead_.lines > 0)
      add(Severity::error, dead_.line, dead_.column,
          dead_.reason + "; the " + plural(dead_.lines, "call line", "call lines") + " under it " +
              (dead_.lines == 1 ? "is" : "are") + " never run",
          dead_.line);
    else
      add(Severity::warning, dead_.line, dead_.column, dead_.reason, dead_.line);
    dead_ = {};
  }

  void checkHeader(const WalkedLine& walked) {
    // The section above is closed first, whether the new header is good or not. dead_ has room for
    // one section, and a bad header overwrites it further down.
    finishDeadSection();
    const auto number = walked.number;
    const auto line = walked.line;
    const auto trimmed = walked.trimmed;
    const auto& header = walked.header;
    if (walked.target) {
      const auto name = listName(*walked.target);
      if (trimmed != name)
        add(Severity::note, number, line, trimmed, "the plugin reads this header as " + name);
      // emplace leaves the map as it is when the list already has a header, so first->second is
      // the line of the earliest one.
      if (const auto [first, isNew] = firstHeader_.emplace(listIndex(*walked.target), number);
          !isNew)
        add(Severity::note, number, line, trimmed,
            name + " appears again (first at line " + std::to_string(first->second) +
                "): its calls are added after those of the earlier section");
      return;
    }
    std::string reason;
    // The prefix "[HASH_ONCE_" is 11 characters long, so "[HASH_ONCE_b1]" leaves "b1]". The min
    // keeps substr from throwing on a shorter header, which is possible because this runs before
    // the kind is known.
    const auto afterPrefix = trimmed.substr(std::min(trimmed.size(), std::size_t{11}));
    switch (header.kind) {
      // A lower-case b, y, x or a gets the corrected header spelled out: in ASCII 'b' minus 32 is
      // 'B', and the rest is kept, which turns "b1]" into "[HASH_ONCE_B1]". Another character is
      // reported as no button at all.
      case SectionKind::onceNoButton:
        if (afterPrefix.empty() || afterPrefix.front() == ']')
          reason = inQuotes(trimmed) + " has no button letter after \"[HASH_ONCE_\"";
        else if (std::string_view("byxa").find(afterPrefix.front()) != std::string_view::npos)
          reason = "the button letter " + inQuotes(afterPrefix.substr(0, 1)) +
                   " must be upper case: write [HASH_ONCE_" +
                   std::string(1, static_cast<char>(afterPrefix.front() - 32)) +
                   tools::escaped(afterPrefix.substr(1));
        else
          reason = inQuotes(afterPrefix.substr(0, 1)) +
                   " is no button: the buttons are B, Y, X "
                   "and A, as in [HASH_ONCE_B1]";
        break;
      case SectionKind::onceBadLevel:
        reason = inQuotes(trimmed) +
                 " has no usable level after its button letter: write a level "
                 "from 1 to 10, as in [HASH_ONCE_" +
                 std::string(1, buttonLetter(header.button)) + "1]";
        break;
      // A once header that selects a list has returned above, so here the level could be read but
      // lies outside 1 to 10.
      case SectionKind::once:
        reason = "level " + std::to_string(header.level) + " of " + inQuotes(trimmed) +
                 " is outside 1 to 10, so this section feeds no list";
        break;
      case SectionKind::loop:
      case SectionKind::none:
      default: {
        // Drops blanks and letter case to see what was meant: "[Hash_Loop ]" becomes
        // "[hash_loop]". A header that resembles neither form leaves reason empty. Then no dead
        // section opens, and the lines under it are judged by checkLineOutsideCallSections.
        std::string squeezed;
        for (const char c : trimmed)
          if (c != ' ' && c != '\t') squeezed += asciiLower(c);
        if (squeezed.starts_with("[hash_loop"))
          reason = inQuotes(trimmed) +
                   " does not select the loop list: the header must be exactly "
                   "[HASH_LOOP], in upper case, with nothing else on the line";
        else if (squeezed.starts_with("[hash_once"))
          reason = inQuotes(trimmed) +
                   " does not select a once list: once headers begin with "
                   "\"[HASH_ONCE_\" exactly (upper case, no blanks), as in [HASH_ONCE_B1]";
        break;
      }
    }
    if (!reason.empty()) dead_ = {true, number, columnOf(line, trimmed), std::move(reason), 0};
  }

  void checkLineOutsideCallSections(const WalkedLine& walked) {
    const auto number = walked.number;
    const auto line = walked.line;
    const auto trimmed = walked.trimmed;
    if (looksLikeRemark(trimmed) || isSettingLine(line)) return;
    const auto& entry = walked.catalogue;
    if (entry.kind == CatalogueLineKind::entry || entry.kind == CatalogueLineKind::badHash) return;
    // A line without "=" can be a misplaced call or stray text. With a known native name it is an
    // error, since a call is lost. With an unknown name it is a warning. A line that lacks the
    // form of a call gets no message.
    if (entry.kind == CatalogueLineKind::noEquals) {
      const auto& call = walked.call;
      if (call.kind == CallLineKind::call)
        add(Severity::error, number, line, call.name,
            "this call of " + tools::escaped(call.name) + " stands " + where(walked) +
                ", which is not a call section: the plugin runs call lines only under "
                "[HASH_LOOP] and [HASH_ONCE_B1] to [HASH_ONCE_A10], and skips this one");
      else if (call.kind == CallLineKind::unknownName)
        add(Severity::warning, number, line, trimmed,
            "the plugin skips this line: it has no \"=\", so it is no catalogue entry, and it "
            "stands " +
                where(walked) + ", which is not a call section");
      return;
    }
    // "NAME=0x..." without a parameter list, outside [Settings].
    if (entry.kind == CatalogueLineKind::noParentheses && !walked.inSettings &&
        (entry.hashText.starts_with("0x") || entry.hashText.starts_with("0X")) &&
        readHashText(entry.hashText).status == HashTextStatus::ok)
      add(Severity::warning, number, line, trimmed,
          "this looks like a catalogue entry but has no parameter list in parentheses: the "
          "plugin skips it; write it as NAME(type name, ...)=0xHASH, or NAME()=0xHASH");
  }

  // -- One line in a section that feeds a list --

  void checkCallLine(const WalkedLine& walked) {
    const auto number = walked.number;
    const auto line = walked.line;
    const auto trimmed = walked.trimmed;
    const auto target = *walked.target;
    // A setting in a call section is a matter for checkSettingsLine, so it is not reported a
    // second time as a broken call.
    if (looksLikeRemark(trimmed) || isSettingLine(line)) return;
    const auto& call = walked.call;
    const auto open = trimmed.find('(');
    const auto close = trimmed.find(')');
    switch (call.kind) {
      // The call reader gives one kind for several mistakes, and the two positions tell them
      // apart. A known name with no parenthesis at all gets the full call spelled out from its
      // declaration. Otherwise a missing "(" is named first, and when there is a "(", it is the
      // ")" that is missing.
      case CallLineKind::noParentheses: {
        if (open == std::string_view::npos && close == std::string_view::npos &&
            names.find(trimmed) != names.end()) {
          add(Severity::error, number, line, trimmed,
              "missing \"(\" and \")\": the plugin skips this line; write " +
                  tools::escaped(trimmed) + "(" +
                  tools::escaped(declaredParams(names.find(trimmed)->second)) +
                  ") with its arguments");
        } else if (open == std::string_view::npos) {
          add(Severity::error, number, line, trimmed,
              "missing \"(\": the plugin skips this line; a call is written NAME(arguments)");
        } else {
          // The empty piece at the end of trimmed still has a position, so the column falls just
          // past the last character, where the ")" belongs.
          add(Severity::error, number, columnOf(line, trimmed.substr(trimmed.size())),
              "missing \")\": the plugin skips this line", number);
        }
        return;
      }
      case CallLineKind::unknownName: checkUnknownName(number, line, trimmed, call); return;
      case CallLineKind::call: break;
    }
    const bool entry = isCatalogueEntry(walked);
    // An entry has parentheses as a call has, so the call reader accepts it when its name is
    // known. checkArguments then judges its parameter text as arguments, as the plugin will.
    if (entry)
      add(Severity::note, number, line, trimmed,
          "this catalogue entry stands in " + listName(target) +
              ", so the plugin also reads it as a call of " + tools::escaped(call.name) +
              " with the arguments (" + tools::escaped(call.argumentText) +
              "); catalogue entries belong in a section that is not a call section");
    checkArguments(number, line, call, target);
    // With ")" before "(", the text after the ")" is not a leftover but holds the call's
    // arguments, so rest stays empty and the other note applies. An entry is left out of the
    // second note because its "=" and hash always follow the ")".
    const auto rest = close < open ? std::string_view{} : trimBlanks(trimmed.substr(close + 1));
    if (close < open)
      add(Severity::note, number, line, trimmed.substr(close),
          "the first \")\" stands before the \"(\": the plugin then takes the arguments up to "
          "the end of the line");
    else if (!rest.empty() && !looksLikeRemark(rest) && !entry)
      add(Severity::note, number, line, rest,
          "the plugin ignores the text after the first \")\"; parentheses are not matched, so "
          "an argument cannot contain \")\"");
  }

  void checkUnknownName(std::size_t number, std::string_view line, std::string_view trimmed,
                        const CallLine& call) {
    if (call.name.empty()) {
      add(Severity::error, number, line, trimmed,
          "no native name before \"(\": the plugin skips this line");
      return;
    }
    std::string message = "unknown native " + inQuotes(call.name) + ": the plugin skips this line";
    const auto literal = readHashText(call.name);
    if (call.name.starts_with("0x") || call.name.starts_with("0X")) {
      message += "; call lines name natives by name, not by hash";
      if (literal.status == HashTextStatus::ok) {
        // names is keyed by name, so a hash has to be searched for through the whole table. When
        // several names share the hash, the first one met is offered.
        for (const auto& [known, hash] : names)
          if (hash == literal.value) {
            message += ": write " + tools::escaped(known);
            break;
          }
      }
    } else if (names.empty()) {
      message += " (the file has no catalogue entries)";
    } else {
      auto options = suggester_.suggest(call.name);
      // If the best suggestion differs from the written name only in letter case, the message says
      // so, since the two look alike to a reader.
      if (!options.empty() && equalsLowerCased(options.front(), lowerCased(call.name)))
        message += "; names are case-sensitive";
      message += didYouMean(options);
    }
    add(Severity::error, number, line, call.name, message);
    // The note points at the entry but is anchored at the call's line. So it is listed right after
    // this error, and it is dropped with the error when that is only counted.
    if (const auto bad = badHashLine_.find(call.name); bad != badHashLine_.end())
      noteAt(bad->second.first, bad->second.second,
             tools::escaped(call.name) + " is declared here, but its hash cannot be read", number);
  }

  // The parameter text of the entry whose parameter list the plugin keeps for a hash.
  std::string declaredParams(NativeHash hash) const {
    // Goes by the hash and not by the name: when two names share a hash, a call of either one must
    // fit the list of the last entry, which may stand under the other name.
    const auto found = lastByHash_.find(hash);
    return found == lastByHash_.end() ? std::string()
                                      : std::string(trimBlanks(found->second.paramText));
  }

  // What a conversion error costs in the list `target`.
  static std::string runContext(ListId target) {
    if (target.loop)
      return "the call is never made, and the calls after it in [HASH_LOOP] are dropped every "
             "frame";
    return "the call is never made, and the calls after it in " + listName(target) +
           " are dropped each time the list runs";
  }

  void checkArguments(std::size_t number, std::string_view line, const CallLine& call,
                      ListId target) {
    const auto signature = signatures.find(call.hash);
    if (signature == signatures.end()) return;  // every entry gives both; kept for safety
    const auto& params = signature->second.params;
    std::vector<std::string_view> args;
    forEachArgument(call.argumentText, [&](std::string_view arg) { args.push_back(arg); });
    const auto declared = tools::escaped(declaredParams(call.hash));
    const auto name = tools::escaped(call.name);
    // The plugin skips a call with a wrong number of arguments as a whole, so the single values
    // are not looked at.
    if (args.size() != params.size()) {
      std::string message =
          name + " takes " +
          (params.empty()
               ? std::string("no arguments")
               : plural(params.size(), "argument", "arguments") + " (" + declared + ")") +
          " but this line gives " + std::to_string(args.size()) + ": the plugin skips this call";
      // An empty piece counts as an argument, so a native without parameters can be refused for
      // one argument that is hard to see. That case gets its own advice.
      if (params.empty() && args.size() == 1 && args.front().empty())
        message += "; write " + name + "() with nothing between the parentheses";
      else if (std::any_of(args.begin(), args.end(), [](auto arg) { return arg.empty(); }))
        message += " (an empty piece between commas counts as an argument)";
      add(Severity::error, number, line, call.name, message);
      return;
    }
    // The types to convert to come from the signature. The declarations are the text of the entry,
    // needed for the wording and to see a "*". An index with no declaration gives an empty view,
    // which the messages call "its parameter".
    std::vector<std::string_view> declarations;
    const auto found = lastByHash_.find(call.hash);
    if (found != lastByHash_.end())
      forEachParamDeclaration(found->second.paramText,
                              [&](std::string_view d) { declarations.push_back(d); });
    std::size_t cells = 0;  // "&" arguments so far: each takes one of the plugin's cells
    for (std::size_t i = 0; i < args.size(); ++i) {
      const auto declaration = i < declarations.size() ? declarations[i] : std::string_view{};
      const auto pointee = pointeeOf(signature->second, i);
      // The tests in front of cells++ decide what is counted: only "&" forms given to pointer
      // parameters use a cell. The count is compared before it grows, so with room for n cells the
      // first n such arguments see 0 to n - 1 and pass, and the next one sees n and is the error.
      if (pointee != Pointee::none && isOutArgumentText(args[i]) && cells++ == maxOutCells) {
        add(Severity::error, number, line, args[i],
            "argument " + std::to_string(i + 1) + " " + inQuotes(args[i]) + " of " + name +
                " cannot be converted (\"" + tooManyOutArguments.what() +
                "\"): " + runContext(target));
        return;
      }
      if (!checkArgument(number, line, name, i + 1, args[i], params[i], pointee, declaration,
                         target))
        return;
    }
  }

  // Returns false when the call fails there (the later arguments are then never converted).
  bool checkArgument(std::size_t number, std::string_view line, const std::string& name,
                     std::size_t position, std::string_view arg, ParamType type, Pointee pointee,
                     std::string_view declaration, ListId target) {
    const auto what = "argument " + std::to_string(position) + " " + inQuotes(arg) + " of " + name;
    const auto param = declaration.empty() ? std::string("its parameter") : inQuotes(declaration);
    // This is the "*" in the declaration, while pointee is what the plugin makes of the parameter.
    // The two can differ, so a parameter can be a pointer by its text and still have no "&" form
    // to suggest.
    const bool pointer = declaration.find('*') != std::string_view::npos;
    const bool outForm = isOutArgumentText(arg);
    // An "&" form given to a pointer parameter is settled here: it converts or it ends the call.
    // The rules for plain values below do not apply to it.
    if (outForm && pointee != Pointee::none) {
      const auto converted = convertOutArgument(arg, pointee);
      if (!converted.error) return true;
      add(Severity::error, number, line, arg,
          what + " cannot be converted for " + param + " (\"" + converted.error->what() +
              "\"): " + runContext(target) +
              (converted.error->place == ErrorPlace::outTakesNoValue ? outFormHint(arg, pointee)
                                                                     : std::string()));
      return false;
    }
    // How the plugin reads an "&" text for a parameter that is not a pointer, said where the
    // reading of the parameter's kind is reported.
    const std::string notAPointer =
        outForm ? "; " + param + " is not a pointer, and only pointer parameters take & forms"
                : std::string();
    // Text, ped, player and vehicle parameters return from this switch without a conversion. The
    // first takes the argument as it is written and the others ignore it, so the warnings are
    // about results the player may not expect and the call goes on.
    switch (type) {
      case ParamType::CHAR:
        if (outForm)
          add(Severity::warning, number, line, arg,
              what + " is passed as the text " + inQuotes(arg) + notAPointer);
        else if (arg.starts_with('"') || arg.starts_with('\''))
          add(Severity::warning, number, line, arg,
              what +
                  ": the quote marks are passed as part of the text; write the text without "
                  "them");
        return true;
      case ParamType::PED:
      case ParamType::PLAYER:
      case ParamType::VEHICLE: {
        const auto [keyword, meaning] = type == ParamType::PED ? std::pair{"ped", "your character"}
                                        : type == ParamType::PLAYER
                                            ? std::pair{"player", "your player"}
                                            : std::pair{"vehicle", "your character's vehicle"};
        if (!equalsLowerCased(arg, keyword))
          add(Severity::warning, number, line, arg,
              what + " is ignored: " + param + " always receives " + meaning + "; write " +
                  keyword + notAPointer);
        return true;
      }
      default: break;
    }
    // No game is running, so words such as ped are converted with a default PlayerContext. That is
    // enough to learn whether the conversion works, but the number it gives for such a word means
    // nothing to a player; for entity parameters checkLooseNumber returns before it would print
    // one.
    const auto converted = convertArgument(arg, type, PlayerContext{});
    if (converted.error) {
      std::string message = what + " cannot be converted for " + param + " (\"" +
                            converted.error->what() + "\"): " + runContext(target);
      if (isContextWord(arg) && pointee != Pointee::handle)
        message +=
            "; ped, player and vehicle are keywords only for Entity, Ped, Player and "
            "Vehicle parameters";
      // This comes before the general pointer case because char* contains a "*" as well, and the
      // more exact advice would otherwise be lost. "const char*" does not begin with "char*" and
      // so does not match.
      if (lowerCased(declaration).starts_with("char*"))
        message +=
            "; a parameter declared char* is read as a number (only const char* takes "
            "text)";
      else if (pointer)
        message += "; it is a pointer parameter";
      message += outFormHint(arg, pointee) + notAPointer;
      add(Severity::error, number, line, arg, message);
      return false;
    }
    // The number did convert, but the native will use it as an address. The result is true because
    // the plugin still makes the call, so the later arguments are converted and need checking too.
    if (pointer) {
      add(Severity::warning, number, line, arg,
          what + ": " + param +
              " is a pointer, so the native expects the address of a "
              "variable, but the plugin passes the plain number " +
              std::to_string(converted.slot) +
              "; the native reads or writes memory there, which usually crashes the game" +
              outFormHint(arg, pointee));
      return true;
    }
    if (outForm && type == ParamType::HASH)
      add(Severity::warning, number, line, arg,
          what + " is hashed as a name, giving " + hex(converted.slot) + notAPointer);
    else
      checkLooseNumber(number, line, what, arg, type, converted.slot);
    return true;
  }

  static bool isContextWord(std::string_view arg) {
    return equalsLowerCased(arg, "ped") || equalsLowerCased(arg, "player") ||
           equalsLowerCased(arg, "vehicle");
  }

  // The "&" form that fits a pointer parameter given `arg` in its place: for a handle, "&" and
  // the argument when that is a number or a context word (the native most likely wanted that
  // handle behind the address); for the others "&" alone, since what they point to is mostly
  // written by the native. Empty for a parameter the plugin does not read as a pointer.
  static std::string outFormHint(std::string_view arg, Pointee pointee) {
    if (pointee == Pointee::none) return {};
    if (pointee == Pointee::handle && !arg.empty() && !isOutArgumentText(arg)) {
      const auto withValue = "&" + std::string(arg);
      // The form is tried with the converter before it is offered, so this hint does not name
      // something the plugin would refuse. A handle parameter given 5 gets "write &5" and a place
      // holding 5. If "&" with the argument fails, the plain "&" below is offered.
      if (const auto converted = convertOutArgument(withValue, pointee); !converted.error) {
        // The three context words are described in words, because their value in a default
        // PlayerContext would say nothing to the reader.
        const auto lower = lowerCased(arg);
        const auto holding = lower == "ped"      ? std::string("your character")
                             : lower == "player" ? std::string("your player")
                             : lower == "vehicle"
                                 ? std::string("your character's vehicle")
                                 : std::to_string(cellValue(converted.fill, PlayerContext{}));
        return "; write " + withValue + " to give it the address of a place holding " + holding;
      }
    }
    return "; write & to give it the address of a zeroed place";
  }

  // Numbers the plugin reads only in part.
  void checkLooseNumber(std::size_t number, std::string_view line, const std::string& what,
                        std::string_view arg, ParamType type, std::uint64_t slot) {
    if (type == ParamType::INT || type == ParamType::BOOL || type == ParamType::ENTITY) {
      // An argument of digits and signs only gets no message. An empty one leaves here too, since
      // find_first_not_of finds nothing in it.
      if (arg.find_first_not_of("+-0123456789") == std::string_view::npos) return;
      if (type != ParamType::INT &&
          (equalsLowerCased(arg, "true") || equalsLowerCased(arg, "false") ||
           equalsLowerCased(arg, "ped") || equalsLowerCased(arg, "player") ||
           equalsLowerCased(arg, "vehicle")))
        return;
      // Entities are shown unsigned and the others signed: a slot whose low 32 bits are all set
      // prints as 4294967295 for an entity and as -1 for an int.
      const auto value = type == ParamType::ENTITY
                             ? std::to_string(static_cast<std::uint32_t>(slot))
                             : std::to_string(static_cast<std::int32_t>(slot));
      std::string message = what + " is read as " + value +
                            ": whole numbers are read in decimal up to the first other "
                            "character, and the rest is ignored";
      // "0x10" is read as 0, because decimal reading stops at the x, and the message then adds
      // "write 16 for 0x10". A value above 0x7FFFFFFF does not fit a signed 32-bit int, so it is
      // offered for entities only.
      if (const auto literal = readHexLiteral(arg);
          literal.status == ReadStatus::ok &&
          (type == ParamType::ENTITY || literal.value <= 0x7FFFFFFFu))
        message += "; write " + std::to_string(literal.value) + " for " + tools::escaped(arg);
      add(Severity::warning, number, line, arg, message);
      return;
    }
    if (type != ParamType::HASH || arg.starts_with("0x") || arg.starts_with("0X")) return;
    // The empty case has to be asked first, because the digits test below is also true for an
    // empty text.
    if (arg.empty()) {
      add(Severity::warning, number, line, arg, what + ": an empty hash argument gives the hash 0");
    } else if (arg.find_first_not_of("+-0123456789") == std::string_view::npos) {
      add(Severity::warning, number, line, arg,
          what + " is hashed as a name, giving " + hex(slot) +
              ": hash arguments take 0x followed by hexadecimal digits, or a name such as "
              "GADGET_PARACHUTE");
    } else if (arg.find_first_of("\"'") != std::string_view::npos) {
      add(Severity::warning, number, line, arg,
          what +
              ": the quote marks are hashed with the name, giving another hash; write the "
              "name without them");
    }
  }

  void finish() {
    // noLine is the largest size_t and lies above the anchors of real lines, so this hands on all
    // that is left.
    flushBefore(noLine);
    // kinds_ has no useful order of its own, so the kinds with hidden diagnostics are copied out
    // and sorted by the number each got at its first hidden one. These numbers are all different,
    // so std::sort needs no rule for ties.
    std::vector<std::pair<std::size_t, Repeats>> repeats;
    for (const auto& [key, kind] : kinds_)
      if (kind.hidden > 0)
        repeats.push_back({kind.order, {kind.severity, kind.line, kind.column, kind.hidden}});
    std::sort(repeats.begin(), repeats.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [order, r] : repeats) sink_.repeats(r);
    sink_.summary(summary_);
  }

  // A diagnostic with its sort key: the anchor first, then order, a running number that add shares
  // between both passes.
  struct Placed {
    Diagnostic diagnostic;
    std::size_t anchor = 0;
    std::size_t order = 0;
  };

  static constexpr std::size_t noLine = static_cast<std::size_t>(-1);

  // One kind of diagnostic in one list: how many were shown, the last shown, how many not.
  struct Kind {
    std::size_t shown = 0;
    std::size_t hidden = 0;
    std::size_t order = 0;  // of its first hidden one, to list the repeats in that order
    Severity severity = Severity::error;
    std::size_t line = 0;
    std::size_t column = 0;
  };

  std::string_view text_;
  ReportSink& sink_;
  std::size_t shown_;
  std::vector<Placed> catalogue_;  // the catalogue pass's diagnostics, sorted after it
  std::size_t next_ = 0;           // the first of them not yet handed on
  std::vector<Placed> pending_;    // the line pass's, until their line is done
  std::size_t pendingLowest_ = noLine;
  bool inCataloguePass_ = false;
  std::size_t order_ = 0;
  std::unordered_map<std::uint64_t, Kind> kinds_;
  std::size_t repeatsOrder_ = 0;
  std::uint32_t currentList_ = 0;            // 0 outside call sections, else the list's index + 1
  std::optional<std::size_t> hiddenAnchor_;  // of the last diagnostic only counted
  Summary summary_;

  // Catalogue facts gathered in file order.
  std::unordered_map<std::string_view, CatalogueEntry> lastByName_;
  // Whole entries are kept, not just their lines: declaredParams and checkArguments read the
  // parameter text from here during the line pass.
  std::unordered_map<NativeHash, CatalogueEntry> lastByHash_;
  // The pair is the line and the column of the name, as noteAt wants them.
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> badHashLine_;
  NameSuggester suggester_;

  // The settings pass: the lines of each setting, and how many the line pass has passed.
  std::vector<SettingLine> keyLines_;
  std::vector<SettingLine> enabledLines_;
  std::size_t keySeen_ = 0;
  std::size_t enabledSeen_ = 0;

  // The call-section reader.
  DeadSection dead_;
  std::map<std::size_t, std::size_t> firstHeader_;  // line of each list's first header, by index
};

}  // namespace

// Calls the sink while the check is running, as soon as the lines are finished. `shown` is the
// limit per kind of diagnostic and list.
void checkText(std::string_view text, ReportSink& sink, std::size_t shown) {
  Checker(text, sink, shown).run();
}

// Keeps what the other overload hands to its sink. The items arrive by const reference, so they
// are copied into the report, which is then moved out of the local collector.
Report checkText(std::string_view text, std::size_t shown) {
  struct Collector final : ReportSink {
    Report report;
    void diagnostic(const Diagnostic& d) override { report.diagnostics.push_back(d); }
    void repeats(const Repeats& r) override { report.repeats.push_back(r); }
    void summary(const Summary& s) override { report.summary = s; }
  } collector;
  checkText(text, collector, shown);
  return std::move(collector.report);
}

}  // namespace corvantide::check
