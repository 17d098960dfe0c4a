#pragma once
#include <cstddef>
#include <functional>

// How far a long run is: `done` of `total` items (files), reported as the run goes.
using ProgressReport = std::function<void(std::size_t done, std::size_t total)>;
