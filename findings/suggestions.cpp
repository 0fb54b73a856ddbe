#include "findings/suggestions.h"

#include <algorithm>

#include "findings/words.h"
#include "natives/catalogue.h"

namespace corvantide {

namespace {

// The most edits a suggested name may be away from the name looked up.
constexpr std::size_t farthest = 5;

// Edit distance (insertions, deletions, substitutions, swaps of neighbours), or limit + 1 when it
// is larger than limit. Only the band of cells within `limit` of the diagonal is computed, and
// the comparison stops as soon as no alignment can stay within the limit.
std::size_t boundedDistance(std::string_view a, std::string_view b, std::size_t limit,
                            DistanceRows& rows) {
  const auto tooFar = limit + 1;
  const auto n = a.size();
  const auto m = b.size();
  if ((n > m ? n - m : m - n) > limit) return tooFar;
  auto& [before, previous, current] = rows;
  // Each row is read only within the band and the cells on either side of it, which the row
  // before wrote, so the rows need no filling between comparisons.
  for (auto* row : {&before, &previous, &current})
    if (row->size() < m + 2) row->resize(m + 2);
  for (std::size_t j = 0; j <= std::min(m, limit + 1); ++j) previous[j] = j <= limit ? j : tooFar;
  for (std::size_t i = 1; i <= n; ++i) {
    const auto low = i > limit ? i - limit : 1;
    const auto high = std::min(m, i + limit);
    current[0] = i <= limit ? i : tooFar;
    current[low - 1] = low == 1 ? current[0] : tooFar;
    std::size_t rowMin = current[low - 1];
    for (std::size_t j = low; j <= high; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      auto value = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        value = std::min(value, before[j - 2] + 1);
      current[j] = std::min(value, tooFar);
      rowMin = std::min(rowMin, current[j]);
    }
    current[high + 1] = tooFar;
    if (rowMin > limit) return tooFar;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[m], tooFar);
}

CharCounts countChars(std::string_view lower) {
  CharCounts counts{};
  for (const char c : lower) {
    const auto slot = c >= 'a' && c <= 'z'   ? c - 'a'
                      : c >= '0' && c <= '9' ? 26 + (c - '0')
                      : c == '_'             ? 36
                                             : 37;
    auto& count = counts[static_cast<std::size_t>(slot)];
    if (count < 255) ++count;
  }
  return counts;
}
std::size_t countDifference(const CharCounts& a, const CharCounts& b) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    total += static_cast<std::size_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
  return total;
}

}  // namespace

std::vector<std::string> NameSuggester::suggest(std::string_view name) {
  // So much longer than any name indexed that none is near.
  if (name.size() > longestIndexedName + farthest) return {};
  if (const auto found = cache_.find(std::string(name)); found != cache_.end())
    return found->second;
  if (cache_.size() >= maxSearches_) {
    exhausted_ = true;
    return {};
  }
  if (byLength_.empty()) {
    for (const auto& [known, hash] : names) {
      if (known.size() > longestIndexedName) continue;
      if (byLength_.size() <= known.size()) byLength_.resize(known.size() + 1);
      byLength_[known.size()].names.push_back(known);
    }
  }
  const auto lower = lowerCased(name);
  const auto counts = countChars(lower);
  const auto limit = std::clamp<std::size_t>(lower.size() / 4, 2, farthest);
  struct Candidate {
    std::size_t distance;
    std::string_view name;
  };
  std::vector<Candidate> candidates;
  const auto shortest = lower.size() > limit ? lower.size() - limit : 0;
  for (auto length = shortest; length <= lower.size() + limit && length < byLength_.size();
       ++length)
    for (const auto& known : row(length)) {
      if ((countDifference(counts, known.counts) + 1) / 2 > limit) continue;
      const auto distance = boundedDistance(lower, known.lower, limit, rows_);
      if (distance <= limit) candidates.push_back({distance, known.name});
    }
  std::sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.name < y.name;
  });
  std::vector<std::string> result;
  for (const auto& candidate : candidates) {
    if (result.size() == 3) break;
    result.emplace_back(candidate.name);
  }
  cache_.emplace(std::string(name), result);
  return result;
}

const std::vector<NameSuggester::Known>& NameSuggester::row(std::size_t length) {
  auto& row = byLength_[length];
  if (!row.ready) {
    row.known.clear();  // what a fill that ran out of memory left
    row.known.reserve(row.names.size());
    for (const auto name : row.names) {
      auto lower = lowerCased(name);
      const auto counts = countChars(lower);
      row.known.push_back({std::move(lower), name, counts});
    }
    row.ready = true;
  }
  return row.known;
}

std::size_t editDistanceWithin(std::string_view a, std::string_view b, std::size_t limit) {
  DistanceRows rows;
  return boundedDistance(a, b, limit, rows);
}

}  // namespace corvantide
