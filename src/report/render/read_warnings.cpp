// Wording the warnings about what was read: repeated rows, rows of older runs, trades left out.
#include "report/render/read_warnings.hpp"

#include <fmt/format.h>

#include "report/render/number_text.hpp"

namespace fennick::report {

std::vector<ReadWarning> readWarnings(const ReportModel& m) {
  std::vector<ReadWarning> warnings;
  if (m.repeatedRows > 0) {
    warnings.push_back({fmt::format("{} the same run, symbol and combination as a row read "
                                    "before (a file read twice?); each counts once.",
                                    plural(m.repeatedRows, "row repeats", "rows repeat")),
                        m.repeatExample});
  }
  if (m.supersededRows > 0) {
    warnings.push_back({fmt::format("{} by a newer run's row of the same symbol and "
                                    "combination; only the newest count.",
                                    plural(m.supersededRows, "row of an older run is replaced",
                                           "rows of older runs are replaced")),
                        m.supersededExample});
  }
  if (m.replacedTrades > 0) {
    warnings.push_back({fmt::format("{} left out: a later file or a newer run holds their "
                                    "symbol and combination.",
                                    counted(m.replacedTrades, "trade line")),
                        {}});
  }
  if (m.otherRunTrades > 0) {
    warnings.push_back({fmt::format("{} left out: they are of another run than the rows that "
                                    "count.",
                                    counted(m.otherRunTrades, "trade line")),
                        {}});
  }
  return warnings;
}

}  // namespace fennick::report
