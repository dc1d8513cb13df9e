#include "repair/health_check/cleaning/changed_lines.h"

#include <algorithm>

namespace halvorn::health {
namespace {

using Lines = std::vector<Bytes>;

Lines linesOf(const Bytes& bytes) {
    Lines lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') continue;
        lines.emplace_back(bytes.begin() + start, bytes.begin() + i + 1);
        start = i + 1;
    }
    if (start < bytes.size()) lines.emplace_back(bytes.begin() + start, bytes.end());
    return lines;
}

// Beyond this many cells the middle is one place: a cleaning changes a few
// lines, and a file that differs that widely is put back whole or not at all.
constexpr std::size_t kMostCells = 4u << 20;

// Which line of `a` each line of `b` is, for the longest run in common
// (npos: none), over a[from, aEnd) and b[from, bEnd).
std::vector<std::size_t> matchLines(const Lines& a, const Lines& b, std::size_t from, std::size_t aEnd,
                                    std::size_t bEnd) {
    std::vector<std::size_t> match(b.size(), std::string::npos);
    const std::size_t n = aEnd - from, m = bEnd - from;
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMostCells) return match;
    std::vector<unsigned> length((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> unsigned& { return length[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = a[from + i] == b[from + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[from + i] == b[from + j]) {
            match[from + j] = from + i;
            ++i, ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return match;
}

}  // namespace

std::vector<ChangedLines> changedLines(const Bytes& beforeBytes, const Bytes& afterBytes) {
    const Lines before = linesOf(beforeBytes), after = linesOf(afterBytes);
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    std::vector<std::size_t> match =
        matchLines(before, after, prefix, before.size() - suffix, after.size() - suffix);
    for (std::size_t j = 0; j < prefix; ++j) match[j] = j;
    for (std::size_t k = 0; k < suffix; ++k) match[after.size() - 1 - k] = before.size() - 1 - k;

    std::vector<ChangedLines> places;
    std::size_t i = 0, j = 0;  // next line of before, of after
    while (i < before.size() || j < after.size()) {
        if (j < after.size() && match[j] == i) {
            ++i, ++j;
            continue;
        }
        ChangedLines place;
        if (j > 0) place.above = after[j - 1];
        const std::size_t to = [&] {
            std::size_t k = j;
            while (k < after.size() && match[k] == std::string::npos) ++k;
            return k;
        }();
        const std::size_t beforeTo = to < after.size() ? match[to] : before.size();
        place.before.assign(before.begin() + i, before.begin() + beforeTo);
        place.after.assign(after.begin() + j, after.begin() + to);
        if (to < after.size()) place.below = after[to];
        places.push_back(std::move(place));
        i = beforeTo, j = to;
    }
    return places;
}

std::optional<Bytes> putBack(const Bytes& nowBytes, const std::vector<ChangedLines>& places) {
    const Lines now = linesOf(nowBytes);
    struct Found {
        std::size_t from, to;  // the place's `after` lines in `now`
        const ChangedLines* place;
    };
    std::vector<Found> found;
    for (const ChangedLines& place : places) {
        Lines pattern;
        if (place.above) pattern.push_back(*place.above);
        pattern.insert(pattern.end(), place.after.begin(), place.after.end());
        if (place.below) pattern.push_back(*place.below);
        if (pattern.size() > now.size()) return std::nullopt;
        std::size_t hits = 0, at = 0;
        for (std::size_t start = 0; start + pattern.size() <= now.size(); ++start) {
            if (!place.above && start != 0) break;
            if (!place.below && start + pattern.size() != now.size()) continue;
            if (std::equal(pattern.begin(), pattern.end(), now.begin() + start)) ++hits, at = start;
        }
        if (hits != 1) return std::nullopt;
        const std::size_t from = at + (place.above ? 1 : 0);
        found.push_back({from, from + place.after.size(), &place});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.from < b.from; });
    for (std::size_t k = 1; k < found.size(); ++k)
        if (found[k].from < found[k - 1].to || (found[k].from == found[k - 1].from)) return std::nullopt;
    Bytes out;
    out.reserve(nowBytes.size());
    std::size_t line = 0;
    for (const Found& f : found) {
        for (; line < f.from; ++line) out.insert(out.end(), now[line].begin(), now[line].end());
        for (const Bytes& back : f.place->before) out.insert(out.end(), back.begin(), back.end());
        line = f.to;
    }
    for (; line < now.size(); ++line) out.insert(out.end(), now[line].begin(), now[line].end());
    return out;
}

}  // namespace halvorn::health
