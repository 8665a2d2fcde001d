// The whole run of fennick behind main(): setup, the sweep, the summary and the exit status.
// Everything that touches the outside world comes in through the Env.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/env.hpp"

namespace fennick {

// Runs fennick with the arguments after the program name against the exchange at `restBase`
// (or, with -snapshot-in, against the snapshot's recorded answers); returns the process exit
// status: 0 after a completed sweep and after a help or version request, 1 when output (a
// snapshot included) could not be written, 2 for a bad command line, a failed setup or a
// damaged snapshot.
int runFennick(std::span<const std::string> args, Env& env, std::string_view restBase);

}  // namespace fennick
