/*
 * Suggests the known name closest to a mistyped one. NearestName measures each candidate with
 * EditDistance and keeps the closest one within a limit set by the name's length.
 */
#include "profile/nearest_name.h"

#include <algorithm>
#include <numeric>
#include <vector>

size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    // Keeps a single row: row[j] is the distance between a's first i letters and b's first j, and
    // diagonal holds the old row[j - 1].
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string NearestName(std::string_view name, std::span<const std::string_view> known) {
    // Nine letters allow 3, four allow 2. Only distances up to the limit pass, and on a tie the
    // earlier candidate stays.
    const size_t limit = std::max<size_t>(2, name.size() / 3);
    std::string_view best;
    size_t bestDistance = limit + 1;
    for (const std::string_view candidate : known) {
        const size_t distance = EditDistance(name, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return std::string(best);
}
