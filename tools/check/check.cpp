// A check from end to end: the plugin's load, the file as a whole, then the file's two walks, a
// line at a time: the catalogue pass (every entry, wherever it stands, and where each setting is
// set), then the line pass (the settings, the section headers and the call lines), whose
// diagnostics go to the sink as each line is done.
#include "natives/catalogue.h"
#include "natives/file_walk.h"
#include "tools/check/checker.h"
#include "tools/check/rules.h"

namespace corvantide::check {

namespace {

void cataloguePass(Check& check) {
  check.diagnostics.beginCataloguePass();
  walkConfigFile(check.text, names, [&](const WalkedLine& walked) {
    noteSettingLine(check, walked);
    checkCatalogueLine(check, walked);
  });
  check.diagnostics.endCataloguePass();
}

void linePass(Check& check) {
  auto& diagnostics = check.diagnostics;
  checkCatalogueSize(check);
  walkConfigFile(check.text, names, [&](const WalkedLine& walked) {
    // Every line before this one is done, but for the header of a section still being read.
    diagnostics.flushBefore(firstUnfinishedLine(check, walked.number));
    diagnostics.setList(walked.target ? static_cast<std::uint32_t>(listIndex(*walked.target)) + 1
                                      : 0);
    checkLineEnd(check, walked);
    checkSettingsLine(check, walked);
    checkSectionLine(check, walked);
    finishSettingLine(check, walked.number);
  });
  diagnostics.setList(0);
  finishSections(check);
  finishCalls(check);
}

}  // namespace

void checkText(std::string_view text, ReportSink& sink, std::size_t shown) {
  Check check(text, sink, shown);
  loadAsThePlugin(check);
  // Nothing else in a UTF-16 file, or in one that is not text, means anything.
  if (checkEncoding(check) && checkBytes(check)) {
    cataloguePass(check);
    linePass(check);
  }
  check.diagnostics.finish(check.summary);
}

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
