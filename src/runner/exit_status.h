// The runner's exit statuses, as scripts read them.
#pragma once

namespace exit_status {

constexpr int kPassed = 0;
constexpr int kNotPassed = 1;
/// A usage error, or nothing could be run.
constexpr int kNothingRun = 2;
constexpr int kInterrupted = 130;

}  // namespace exit_status
