#pragma once
// What the page (Corvantide.html) asks the plugin's own code, as JSON texts in UTF-8: the check of
// a file, the catalogue as the plugin reads it, the default file and the page's limits. Every
// piece of the file's text in an answer goes through the one JSON escaper (findings/quote.h), so
// an answer is valid JSON and valid UTF-8 whatever the file holds. Portable: built for the page's
// WebAssembly module and natively for the tests.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvantide::page {

// The largest file the page takes into its editor and checks. The plugin itself reads a file of
// any size it has memory for; a real Corvantide.ini is about half a megabyte, and this leaves
// room for thirty times that in the browser's memory while the editor stays usable.
inline constexpr std::size_t fileBytesLimit = std::size_t{16} << 20;

// How many findings of one kind in one list an answer lists before it only counts the rest (as
// "repeats"): enough for every line a player edits by hand, bounded for a file of a million bad
// lines.
inline constexpr std::size_t findingsShownPerKind = 1000;

// The check of `text` (the file's bytes as they would be saved, byte-order mark and CR LF
// included), as the checker reports it, with what each header, call and setting line does:
// {"findings":[...],"repeats":[...],"lines":[...],"summary":{...}}.
std::string checkJson(std::string_view text);

// Every native the catalogue of `text` holds, as the plugin reads it, with the kind of each of its
// parameters as the plugin converts an argument for it: {"natives":[...]}.
std::string catalogueJson(std::string_view text);

// The default file as the plugin writes it on Windows when it finds none (its text there gets CR
// LF line ends).
std::string defaultFileText();

// The answer to a check that ran out of memory (the page's module stops there; a fresh one gives
// this): one error for the whole file, and a summary with nothing in it.
std::string outOfMemoryJson();

// {"fileBytes":N,"version":"..."}.
std::string limitsJson();

}  // namespace corvantide::page
