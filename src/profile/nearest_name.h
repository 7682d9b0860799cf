#pragma once

#include <span>
#include <string>
#include <string_view>

// The name among `known` that `name` is most likely a slip of the fingers
// for: the fewest letters to add, drop or change, and only when that is
// few beside the name's length (a third of it, at least two), so that a name
// of another thing altogether suggests nothing. Empty when none is close.
std::string NearestName(std::string_view name, std::span<const std::string_view> known);

// Letters to add, drop or change to turn `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b);
