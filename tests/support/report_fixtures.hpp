// Shared pieces of the report tests: rows and trades (support/record_samples.hpp) written by
// fennick's own record encoder, a scratch directory per test, and running the report in process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/record_json.hpp"
#include "format/records.hpp"
#include "report/report_app.hpp"
#include "support/record_samples.hpp"
#include "support/scratch_dir.hpp"

namespace fennick::report::testing {

using fennick::testing::comboRow;
using fennick::testing::errorRow;
using fennick::testing::trade;

inline std::string line(const Row& r) {
  return *encodeRow(r) + "\n";
}
inline std::string line(const Trade& t) {
  return *encodeTrade(t) + "\n";
}

template <class Record>
std::string lines(const std::vector<Record>& records) {
  std::string text;
  for (const Record& r : records) text += line(r);
  return text;
}

using fennick::testing::ScratchDir;
using fennick::testing::slurp;

// The words of a line of a report: the cells of a table row, whatever widths the table gives
// its columns.
inline std::vector<std::string> wordsOf(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Whether `words` begins with `first`: a table row's cells so far, whatever columns follow.
inline bool beginsWith(const std::vector<std::string>& words,
                       const std::vector<std::string>& first) {
  return words.size() >= first.size() && std::equal(first.begin(), first.end(), words.begin());
}

inline ReportOutcome report(std::vector<std::string> args) {
  return runReport(args);
}

}  // namespace fennick::report::testing
