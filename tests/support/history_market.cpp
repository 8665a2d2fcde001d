// Long candle series served with the exchange's paging rules, and the real and generated series
// tests serve.
#include "support/history_market.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fennick::testing {
namespace {

// A missing parameter reads as empty text, so callers treat an absent `after`, `before` or `limit`
// just like one sent empty.
std::string param(const std::map<std::string, std::string>& params, const std::string& key) {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

// A number as the real files write it, served as the exchange would: "41531.0" as "41531".
std::string exchangeText(std::string_view token) {
  std::string t(token);
  // The size check keeps a bare ".0" from becoming empty; only one trailing ".0" goes, so "0.50"
  // and "7.00" stay as written.
  if (t.size() > 2 && t.ends_with(".0")) t.resize(t.size() - 2);
  return t;
}

}  // namespace

// The order of `rows` is not checked here, yet page() walks the vector from its end and counts
// depth from there, so oldest-first is what makes answers newest first.
void HistoryMarket::set(const std::string& instId, const std::string& bar,
                        std::vector<MarketRow> rows) {
  std::lock_guard lock(mu_);
  series_[{instId, bar}] = std::move(rows);
}

std::string marketBody(const std::vector<MarketRow>& newestFirst) {
  std::string out = R"({"code":"0","msg":"","data":[)";
  bool first = true;
  for (const MarketRow& r : newestFirst) {
    if (!first) out += ',';
    first = false;
    const auto& v = r.values;
    // The volume text v[4] fills both the sixth and seventh places, and the eighth is a fixed "0",
    // which brings each row to nine texts.
    out += fmt::format(R"(["{}","{}","{}","{}","{}","{}","{}","0","{}"])", r.openTime, v[0], v[1],
                       v[2], v[3], v[4], v[4], r.confirmed ? "1" : "0");
  }
  out += "]}";
  return out;
}

// Rows of `rows` (oldest first) from index `from` on that satisfy after/before, newest first,
// at most limit (default 100, at most maxLimit).
std::string HistoryMarket::page(const std::vector<MarketRow>& rows, std::size_t from,
                                const std::map<std::string, std::string>& params,
                                int maxLimit) const {
  const std::string after = param(params, "after");
  const std::string before = param(params, "before");
  const std::string limitText = param(params, "limit");
  // std::stoi throws on a limit that is not a number, while zero or a negative one is raised to 1
  // by the clamp. The clamp needs maxLimit to be at least 1.
  int limit = limitText.empty() ? 100 : std::stoi(limitText);
  limit = std::clamp(limit, 1, maxLimit);
  std::vector<MarketRow> out;
  // The test compares i before lowering it, so five rows with from = 2 visit indexes 4, 3, 2, and
  // an empty series never enters the body. Rows skipped by the bounds below do not use up the
  // limit.
  for (std::size_t i = rows.size(); i-- > from && static_cast<int>(out.size()) < limit;) {
    const MarketRow& r = rows[i];
    // Both bounds are exclusive: passing the oldest open time of one page as `after` continues
    // with the next older row, without repeating any. With `before` alone the newest rows still
    // win: times 1 to 5, before=1 and limit=2 give 5, 4.
    if (!after.empty() && r.openTime >= std::stoll(after)) continue;
    if (!before.empty() && r.openTime <= std::stoll(before)) continue;
    out.push_back(r);
  }
  return marketBody(out);
}

std::string HistoryMarket::candlesBody(const std::map<std::string, std::string>& params) const {
  // page() takes no lock itself, so the lock is held here until the body is built; set() cannot
  // replace the rows meanwhile.
  std::lock_guard lock(mu_);
  auto it = series_.find({param(params, "instId"), param(params, "bar")});
  if (it == series_.end())
    return R"({"code":"51001","data":[],"msg":"Instrument ID doesn't exist."})";
  const auto& rows = it->second;
  const std::size_t depth = static_cast<std::size_t>(candlesDepth);
  // With 2,000 rows and a depth of 1,440 the page starts at index 560, and no `after` reaches
  // older rows. The comparison keeps the unsigned subtraction from wrapping on short series.
  return page(rows, rows.size() > depth ? rows.size() - depth : 0, params, 300);
}

std::string HistoryMarket::historyBody(const std::map<std::string, std::string>& params) const {
  std::lock_guard lock(mu_);
  auto it = series_.find({param(params, "instId"), param(params, "bar")});
  if (it == series_.end())
    return R"({"code":"51001","data":[],"msg":"Instrument ID doesn't exist."})";
  // The whole series is reachable from index 0, and historyPageSize is read on each request, so a
  // change applies to later pages.
  return page(it->second, 0, params, historyPageSize);
}

// The handlers keep `this`, so the market must outlive their use. Candles are looked up per
// request, but the instrument list is built once here: an instrument first set afterwards is
// served yet not listed.
void HistoryMarket::install(FakeExchange& exchange) {
  auto paramsOf = [](const httplib::Request& req) {
    std::map<std::string, std::string> p;
    for (const auto& [k, v] : req.params) p.emplace(k, v);
    return p;
  };
  exchange.on(kCandlesPathOnly, [this, paramsOf](const httplib::Request& req) {
    return Reply{200, candlesBody(paramsOf(req))};
  });
  exchange.on(kHistoryPathOnly, [this, paramsOf](const httplib::Request& req) {
    return Reply{200, historyBody(paramsOf(req))};
  });
  std::string list = R"({"code":"0","msg":"","data":[)";
  {
    std::lock_guard lock(mu_);
    std::string last;
    for (const auto& [key, rows] : series_) {
      // The map sorts by instrument first, so its bar codes are neighbours and comparing with the
      // last name lists each instrument once.
      if (key.first == last) continue;
      if (!last.empty()) list += ',';
      last = key.first;
      list += fmt::format(
          R"({{"instId":"{}","state":"live","settleCcy":"USDT","ctType":"linear"}})", key.first);
    }
  }
  list += "]}";
  exchange.onInstruments([list](const httplib::Request&) { return Reply{200, list}; });
}

std::vector<MarketRow> realSeries(std::string_view file) {
  const std::string path = std::string(FENNICK_TEST_DATA) + "/history/" + std::string(file);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // [[t,o,h,l,c,v],...]: the numbers between the inner brackets, as written.
  std::vector<MarketRow> rows;
  // Starting at 1 steps over the outer bracket, so each '[' found opens a row.
  std::size_t at = 1;
  while ((at = text.find('[', at)) != std::string::npos) {
    const std::size_t end = text.find(']', at);
    std::vector<std::string> tokens;
    std::stringstream row(text.substr(at + 1, end - at - 1));
    for (std::string t; std::getline(row, t, ',');) tokens.push_back(t);
    // This check comes before tokens are indexed: the time is token 0 and the five values are
    // tokens 1 to 5.
    if (tokens.size() != 6) throw std::runtime_error("bad row in " + path);
    MarketRow r;
    r.openTime = std::stoll(tokens[0]);
    for (std::size_t i = 0; i < 5; ++i) r.values[i] = exchangeText(tokens[i + 1]);
    rows.push_back(std::move(r));
    at = end;
  }
  return rows;
}

// Every number comes from one seeded stream, so equal arguments repeat the series; adding or
// reordering a unit() call changes the values drawn after it.
std::vector<MarketRow> generatedSeries(std::uint64_t seed, std::int64_t barMs, int count,
                                       std::int64_t newestOpen) {
  std::uint64_t state = seed;
  auto unit = [&state] {  // SplitMix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into [0, 1).
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  };
  std::vector<MarketRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  double level = 20 + 200 * unit();
  double prev = level;
  for (int i = 0; i < count; ++i) {
    level *= 1 + (unit() - 0.5) * 0.012;
    // The two waves, about 44 and 14 bars long, shape only the close; `level` carries just the
    // random steps of at most 0.6 %, so the swings do not pile up.
    const double close = level * (1 + 0.035 * std::sin(i / 7.0) + 0.02 * std::sin(i / 2.3));
    // `prev` is this bar's open, so high and low enclose both open and close.
    const double hi = std::max(prev, close) * (1 + unit() * 0.01);
    const double lo = std::min(prev, close) * (1 - unit() * 0.01);
    MarketRow r;
    // Three bars of 60000 open at newestOpen - 120000, newestOpen - 60000 and newestOpen.
    r.openTime = newestOpen - barMs * (count - 1 - i);
    r.values = {fmt::format("{:.4f}", prev), fmt::format("{:.4f}", hi), fmt::format("{:.4f}", lo),
                fmt::format("{:.4f}", close), fmt::format("{:.2f}", 100 + 1000 * unit())};
    rows.push_back(std::move(r));
    prev = close;
  }
  return rows;
}

}  // namespace fennick::testing
