#pragma once
// The collection and ordering of one check's diagnostics: the rules add them as they find them,
// in whatever order their passes meet the lines; this hands them on to the sink in line order (a
// note right after what it explains), as soon as the lines they belong to are done, counts the
// repeats of one kind past the first few, and ends the report with the repeats and the summary.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/check/checker.h"

namespace corvantide::check {

// Where a rule made a diagnostic: the file and line of its call of Diagnostics::add. It is the
// diagnostic's kind, for the counting of repeats: every place that adds one is a kind of its own.
struct Site {
  const char* file = "";
  unsigned line = 0;
  // The place of the call that this is the default argument of.
  static constexpr Site here(const char* file = __builtin_FILE(),
                             unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// The 1-based column of `at` in `line` (a view into it, its end included), or 1 for a view
// elsewhere.
std::size_t columnOf(std::string_view line, std::string_view at);
// Whether `at` is a view into `line` (its end included).
bool isWithin(std::string_view line, std::string_view at);

// A diagnostic's words: its first line and its detail (may be empty). A plain text is a first
// line alone.
struct Message {
  std::string text;
  std::string detail;
  std::optional<FixEdit> fix = std::nullopt;
  Message(std::string first, std::string more = {})  // NOLINT: a text is a message
      : text(std::move(first)), detail(std::move(more)) {}
  Message(const char* first) : text(first) {}  // NOLINT
};

class Diagnostics {
 public:
  static constexpr std::size_t noLine = static_cast<std::size_t>(-1);

  // `shown`: how many diagnostics of one kind in one list are handed on before the rest are
  // only counted.
  Diagnostics(ReportSink& sink, std::size_t shown) : sink_(sink), shown_(shown) {}

  // Adds a diagnostic; `anchor` is the line it is sorted by (a note sorts with what it explains).
  // Past the first `shown` of a kind in the current list, a diagnostic is only counted, and so
  // is a note that explains one of those.
  void add(Severity severity, std::size_t line, std::size_t column, Message message,
           std::size_t anchor, Site site = Site::here());
  // A diagnostic of line `line` (whose text is `lineText`) at `at`, a view into that text.
  void add(Severity severity, std::size_t line, std::string_view lineText, std::string_view at,
           Message message, Site site = Site::here()) {
    add(severity, line, columnOf(lineText, at), std::move(message), line, site);
  }
  // A note at another line, shown right after the diagnostic of line `anchor`.
  void noteAt(std::size_t line, std::size_t column, Message message, std::size_t anchor,
              Site site = Site::here()) {
    add(Severity::note, line, column, std::move(message), anchor, site);
  }

  // The list whose lines are being checked (kinds are counted per list): 0 outside the call
  // sections, else the list's index + 1.
  void setList(std::uint32_t list) { currentList_ = list; }

  // The catalogue pass runs over the whole file before the line pass: what it adds between these
  // two calls is held and merged into the line pass's diagnostics by line.
  void beginCataloguePass() { inCataloguePass_ = true; }
  void endCataloguePass();

  // Hands the sink every diagnostic anchored before line `limit`, in line order.
  void flushBefore(std::size_t limit);

  // Hands on the rest, then the repeats left unshown, then `summary` with the counts of the
  // diagnostics filled in.
  void finish(Summary summary);

 private:
  struct Placed {
    Diagnostic diagnostic;
    std::size_t anchor = 0;
    std::size_t order = 0;
  };
  static bool byPlace(const Placed& x, const Placed& y) {
    return x.anchor != y.anchor ? x.anchor < y.anchor : x.order < y.order;
  }

  // One kind of diagnostic in one list: how many were shown, the last shown, how many not. A site
  // that gives a warning or an error as the case may be makes a kind of each, so that a count of
  // repeats is of one severity.
  struct KindKey {
    std::string_view file;
    unsigned line = 0;
    std::uint32_t list = 0;
    Severity severity = Severity::error;
    bool operator==(const KindKey&) const = default;
  };
  struct KindHash {
    std::size_t operator()(const KindKey& key) const;
  };
  struct Kind {
    std::size_t shown = 0;
    std::size_t hidden = 0;
    std::size_t order = 0;  // of its first hidden one, to list the repeats in that order
    Severity severity = Severity::error;
    std::size_t line = 0;
    std::size_t column = 0;
  };

  ReportSink& sink_;
  std::size_t shown_;
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
  std::size_t notes_ = 0;
  std::vector<Placed> catalogue_;  // the catalogue pass's diagnostics, sorted after it
  std::size_t next_ = 0;           // the first of them not yet handed on
  std::vector<Placed> pending_;    // the line pass's, until their line is done
  std::size_t pendingLowest_ = noLine;
  bool inCataloguePass_ = false;
  std::size_t order_ = 0;
  std::unordered_map<KindKey, Kind, KindHash> kinds_;
  std::size_t repeatsOrder_ = 0;
  std::uint32_t currentList_ = 0;
  std::optional<std::size_t> hiddenAnchor_;  // of the last diagnostic only counted
};

}  // namespace corvantide::check
