#pragma once
// Closest catalogue names, for unknown natives and settings keys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvantide {

// Rows of the distance table, kept between comparisons so that a search allocates nothing.
struct DistanceRows {
  std::vector<std::size_t> before, previous, current;
};

// Letters (either case), digits, "_" and everything else, counted. Two texts whose counts differ
// by d in all are at least (d + 1) / 2 edits apart: a substitution changes the counts by 2, an
// insertion or a deletion by 1, a swap of neighbours not at all.
using CharCounts = std::array<std::uint8_t, 38>;

// Suggests catalogue names for a name the catalogue lacks: the same name in another letter case
// first, then the nearest by edit distance (compared without letter case). Results are kept per
// name, so a misspelling repeated on many lines costs one search. A search looks at every
// catalogue name of a near length, so only the first `maxSearches` different names get
// suggestions: a file of many thousands of different unknown names is still read in moments.
// Only names of up to `longestIndexedName` bytes are indexed and looked up: the index has a row
// per length, and a name of a hundred megabytes must not make it take gigabytes.
class NameSuggester {
 public:
  // How many different names a load looks up: the log keeps few lines of each kind, so the
  // search never costs a load with many unknown names more than a few lookups.
  static constexpr std::size_t loadSearches = 10;
  explicit NameSuggester(std::size_t maxSearches = 300) : maxSearches_(maxSearches) {}
  std::size_t maxSearches() const { return maxSearches_; }
  // The catalogue's longest name has 75 bytes; a native named longer than this is no misspelling
  // of a real one, and gets no suggestion nor is suggested.
  static constexpr std::size_t longestIndexedName = 255;

  // Up to three catalogue names for `name`, the best first; none once the budget is spent.
  std::vector<std::string> suggest(std::string_view name);

  // Whether some unknown name went without suggestions because the budget was spent.
  bool exhausted() const { return exhausted_; }

 private:
  struct Known {
    std::string lower;
    std::string_view name;
    CharCounts counts;
  };
  // Catalogue names by length. A row's lower-cased names and counts are made when a search first
  // looks at that length: a search looks at a few lengths of the 75.
  struct Row {
    std::vector<std::string_view> names;
    std::vector<Known> known;
    bool ready = false;
  };
  std::vector<Row> byLength_;
  const std::vector<Known>& row(std::size_t length);
  std::unordered_map<std::string, std::vector<std::string>> cache_;
  DistanceRows rows_;
  bool exhausted_ = false;
  std::size_t maxSearches_;
};

// The edit distance of two texts (insertions, deletions, substitutions and swaps of neighbours
// cost 1 each), or limit + 1 when it is larger than limit. Ranks the suggested names.
std::size_t editDistanceWithin(std::string_view a, std::string_view b, std::size_t limit);

}  // namespace corvantide
