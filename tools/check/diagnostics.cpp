/*
 * Takes findings in the order the rules make them and gives them to the sink in line order,
 * without holding the whole report. add counts each finding, then either stores it or only counts
 * it as a repeat. Findings of the catalogue pass wait in one list, sorted once when that pass
 * ends; those of the line pass wait in another, and flushBefore merges the two up to a given line.
 * finish empties both, so it comes last.
 */
#include "tools/check/diagnostics.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace corvantide::check {

bool isWithin(std::string_view line, std::string_view at) {
  // Compared as integers, since ordering pointers into unrelated buffers is unspecified in C++.
  const auto lineStart = reinterpret_cast<std::uintptr_t>(line.data());
  const auto position = reinterpret_cast<std::uintptr_t>(at.data());
  return at.data() != nullptr && position >= lineStart &&
         position + at.size() <= lineStart + line.size();
}

std::size_t columnOf(std::string_view line, std::string_view at) {
  const auto lineStart = reinterpret_cast<std::uintptr_t>(line.data());
  const auto position = reinterpret_cast<std::uintptr_t>(at.data());
  if (at.data() == nullptr || position < lineStart || position > lineStart + line.size()) return 1;
  return position - lineStart + 1;
}

std::size_t Diagnostics::KindHash::operator()(const KindKey& key) const {
  // Severity takes the low two bits and the list the 32 above them, so the site's line starts at
  // bit 34.
  return std::hash<std::string_view>{}(key.file) ^
         std::hash<std::uint64_t>{}(std::uint64_t{key.line} << 34 | std::uint64_t{key.list} << 2 |
                                    static_cast<std::uint64_t>(key.severity));
}

void Diagnostics::add(Severity severity, std::size_t line, std::size_t column, Message message,
                      std::size_t anchor, Site site) {
  switch (severity) {
    case Severity::error: ++errors_; break;
    case Severity::warning: ++warnings_; break;
    case Severity::note: ++notes_; break;
  }
  // Works only while nothing else has been shown since the hidden finding, so a note must be added
  // straight after what it explains. It is still in the totals.
  const bool explainsHidden =
      severity == Severity::note && line != anchor && hiddenAnchor_ && *hiddenAnchor_ == anchor;
  if (explainsHidden) return;
  auto& kind = kinds_[{site.file, site.line, currentList_, severity}];
  // With a limit of 10, the eleventh finding makes hidden 1 and fixes the kind's place among the
  // repeats; line and column stay those of the tenth.
  if (kind.shown == shown_) {
    if (kind.hidden++ == 0) kind.order = repeatsOrder_++;
    hiddenAnchor_ = anchor;
    return;
  }
  ++kind.shown;
  kind.severity = severity;
  kind.line = line;
  kind.column = column;
  hiddenAnchor_.reset();
  auto& into = inCataloguePass_ ? catalogue_ : pending_;
  into.push_back({{severity, line, column, std::move(message.text), std::move(message.detail),
                   std::move(message.fix)},
                  anchor,
                  order_++});
  if (!inCataloguePass_) pendingLowest_ = std::min(pendingLowest_, anchor);
}

void Diagnostics::endCataloguePass() {
  inCataloguePass_ = false;
  std::stable_sort(catalogue_.begin(), catalogue_.end(), byPlace);
}

// The catalogue pass's diagnostics (all made before the line pass) merge in by line.
void Diagnostics::flushBefore(std::size_t limit) {
  const bool catalogueDue = next_ < catalogue_.size() && catalogue_[next_].anchor < limit;
  // Spares the sort on the many lines that have nothing due.
  if (!catalogueDue && pendingLowest_ >= limit) return;
  std::stable_sort(pending_.begin(), pending_.end(), byPlace);
  std::size_t taken = 0;
  while (true) {
    const bool fromCatalogue = next_ < catalogue_.size() && catalogue_[next_].anchor < limit;
    const bool fromPending = taken < pending_.size() && pending_[taken].anchor < limit;
    if (!fromCatalogue && !fromPending) break;
    // On the same anchor the catalogue's finding goes first, its order number being lower.
    if (fromCatalogue && (!fromPending || byPlace(catalogue_[next_], pending_[taken])))
      sink_.diagnostic(catalogue_[next_++].diagnostic);
    else
      sink_.diagnostic(pending_[taken++].diagnostic);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
  pendingLowest_ = noLine;
  for (const auto& placed : pending_) pendingLowest_ = std::min(pendingLowest_, placed.anchor);
  if (next_ == catalogue_.size()) {
    catalogue_.clear();
    next_ = 0;
  }
}

void Diagnostics::finish(Summary summary) {
  flushBefore(noLine);
  std::vector<std::pair<std::size_t, Repeats>> repeats;
  for (const auto& [key, kind] : kinds_)
    if (kind.hidden > 0)
      repeats.push_back({kind.order, {kind.severity, kind.line, kind.column, kind.hidden}});
  // The map has no useful order of its own.
  std::sort(repeats.begin(), repeats.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [order, r] : repeats) sink_.repeats(r);
  summary.errors = errors_;
  summary.warnings = warnings_;
  summary.notes = notes_;
  sink_.summary(summary);
}

}  // namespace corvantide::check
