// The diverging colour scale of the heatmaps: red for losses, near-white at 0, blue for gains,
// symmetric around 0 so equal gains and losses look equally strong.
#pragma once

#include <string>

namespace fennick::report {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

inline constexpr Rgb kLossColour{178, 24, 43};
inline constexpr Rgb kZeroColour{247, 247, 247};
inline constexpr Rgb kGainColour{33, 102, 172};
inline constexpr Rgb kNoDataColour{224, 224, 224};

class DivergingScale {
 public:
  // `extent` is the largest magnitude shown at full strength; 0 or less is taken as 1.
  explicit DivergingScale(double extent) : extent_(extent > 0 ? extent : 1) {}

  double extent() const { return extent_; }
  // -1 (a loss of `extent` or more) to +1 (a gain of `extent` or more).
  double position(double value) const;
  Rgb colour(double value) const;
  // Whether text on colour(value) should be light to stay readable.
  bool needsLightText(double value) const;

 private:
  double extent_;
};

std::string cssColour(Rgb c);

}  // namespace fennick::report
