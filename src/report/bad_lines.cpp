// Counting bad lines and keeping the first few with their place and reason.
// Memory stays bounded however many lines are bad.
#include "bad_lines.hpp"

namespace fennick::report {

void BadLineLog::add(std::string_view file, std::int64_t line, std::string reason) {
  ++count_;
  if (kept_.size() < kKept) kept_.push_back(BadLine{std::string(file), line, std::move(reason)});
}

}  // namespace fennick::report
