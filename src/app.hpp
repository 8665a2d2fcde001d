// The whole run of fennick behind main(): setup, the sweep, the summary and the exit status.
// Everything that touches the outside world comes in through the Env.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/env.hpp"

namespace fennick {

// Runs fennick with the arguments after the program name against the exchange at `restBase`;
// returns the process exit status: 0 after a completed sweep and after a help request, 1 when
// output could not be written, 2 for a bad command line or a failed setup.
int runFennick(std::span<const std::string> args, Env& env, std::string_view restBase);

}  // namespace fennick
