// Numbering texts that repeat across many lines (symbols, run identities) so stored records carry
// a small number instead of a copy of the text, and the run sources of the lines read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fennick::report {

class NameIndex {
 public:
  // The number of `name`, numbering it when it is new: 0, 1, 2... in order of first sight.
  std::uint32_t intern(std::string_view name) {
    if (!names_.empty() && names_[last_] == name) return last_;
    auto found = ids_.find(name);
    if (found == ids_.end()) {
      found = ids_.emplace(std::string(name), static_cast<std::uint32_t>(names_.size())).first;
      names_.emplace_back(name);
    }
    last_ = found->second;
    return last_;
  }

  std::optional<std::uint32_t> find(std::string_view name) const {
    const auto found = ids_.find(name);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
  }

  const std::vector<std::string>& names() const { return names_; }
  std::size_t size() const { return names_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
  std::vector<std::string> names_;
  std::uint32_t last_ = 0;
};

// One key for a run's two identifying texts, unambiguous whatever they hold.
inline std::string runKey(std::string_view runAt, std::string_view host) {
  std::string key = std::to_string(runAt.size());
  key += ':';
  key += runAt;
  key += host;
  return key;
}

// One (run_at, host) pair as the lines carry it: one run of fennick, or one shard of a sweep.
struct RunSource {
  std::string runAt;
  std::string host;
  std::string firstFile;  // the file its first line was read from
};

// The run sources of the lines read, numbered in order of first sight. Consecutive lines of one
// source, as a file of one run holds them, cost no lookup.
class SourceIndex {
 public:
  std::uint32_t indexOf(std::string_view runAt, std::string_view host, std::string_view file) {
    if (last_ < sources_.size() && sources_[last_].runAt == runAt && sources_[last_].host == host) {
      return last_;
    }
    last_ = keys_.intern(runKey(runAt, host));
    if (last_ == sources_.size()) {
      sources_.push_back(RunSource{std::string(runAt), std::string(host), std::string(file)});
    }
    return last_;
  }

  const std::vector<RunSource>& sources() const { return sources_; }

 private:
  NameIndex keys_;
  std::vector<RunSource> sources_;
  std::uint32_t last_ = 0;
};

}  // namespace fennick::report
