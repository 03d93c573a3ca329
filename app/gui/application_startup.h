#pragma once

namespace vq {
// The whole windowed start-up; returns the process exit status.
int run_application(int argc, char** argv);
} // namespace vq
