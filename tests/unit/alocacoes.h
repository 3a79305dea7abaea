// How much memory a piece of the core asks for: the unit tests' program
// replaces operator new, so that a test can tell that a call was refused
// without first copying what it refused.
#pragma once

#include <cstddef>
#include <functional>

// The largest single block requested from operator new while `f` runs.
std::size_t MaiorAlocacaoDurante(const std::function<void()>& f);
