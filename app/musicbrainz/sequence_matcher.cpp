/*
 * Measures how alike two texts are, from 0.0 to 1.0, by adding up the lengths of their matching
 * blocks. For each pair a matcher first indexes where every element occurs in the second text,
 * then repeatedly takes the longest common block and continues with what lies left and right of
 * it. The searches share row buffers, which each search must leave zeroed for the next.
 */
#include "app/musicbrainz/sequence_matcher.h"

#include "app/core/text_rules.h"

#include <tuple>
#include <unordered_map>
#include <vector>

namespace vq {

namespace {

// A run of `size` equal elements starting at index a in the first text and b in the second; size 0
// means no match.
struct Block {
    std::size_t a = 0, b = 0, size = 0;
};

class SequenceMatcher {
public:
    // Only views are kept, so both texts must outlive the matcher. The buffers have one extra slot
    // because position j is stored at j + 1; slot 0 stays zero and serves as the predecessor of
    // position 0.
    SequenceMatcher(std::u32string_view a, std::u32string_view b)
        : a_(a), b_(b), run_(b.size() + 1, 0), next_run_(b.size() + 1, 0) {
        // Positions are added in ascending order, which lets the search stop at the first one
        // beyond its range.
        for (std::size_t j = 0; j < b_.size(); ++j)
            positions_in_b_[b_[j]].push_back(j);
        const std::size_t n = b_.size();
        if (n >= 200) {
            // With 200 elements the limit is 200 / 100 + 1 = 3: an element occurring three times
            // stays indexed, one occurring four times is dropped.
            const std::size_t limit = n / 100 + 1;
            std::erase_if(positions_in_b_,
                          [limit](const auto& entry) { return entry.second.size() > limit; });
        }
    }

    std::size_t matching_characters() {
        std::size_t total = 0;
        // An explicit stack replaces recursion, so long texts cannot exhaust the call stack. The
        // order in which ranges are handled does not affect the sum.
        std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>> queue{
            {0, a_.size(), 0, b_.size()}};
        while (!queue.empty()) {
            const auto [alo, ahi, blo, bhi] = queue.back();
            queue.pop_back();
            const Block m = find_longest_match(alo, ahi, blo, bhi);
            if (m.size == 0)
                continue;
            total += m.size;
            // A side is worth searching only if it is non-empty in both texts.
            if (alo < m.a && blo < m.b)
                queue.emplace_back(alo, m.a, blo, m.b);
            if (m.a + m.size < ahi && m.b + m.size < bhi)
                queue.emplace_back(m.a + m.size, ahi, m.b + m.size, bhi);
        }
        return total;
    }

private:
    // run_[j + 1] is the length of the match ending at a[i - 1], b[j]; only the entries listed in
    // touched_ are non-zero, so each row costs what its matches cost.
    Block find_longest_match(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        Block best{alo, blo, 0};
        for (std::size_t i = alo; i < ahi; ++i) {
            next_touched_.clear();
            const auto found = positions_in_b_.find(a_[i]);
            if (found != positions_in_b_.end()) {
                for (const std::size_t j : found->second) {
                    if (j < blo)
                        continue;
                    if (j >= bhi)
                        break;
                    // run_[j] still belongs to the previous row, so it is the length of the match
                    // ending one element earlier in both texts.
                    const std::size_t k = run_[j] + 1;
                    next_run_[j + 1] = k;
                    next_touched_.push_back(j + 1);
                    // Strictly greater keeps the earliest of equally long blocks. With i = 4, j =
                    // 2 and k = 3 the block starts at 2 in the first text and 0 in the second.
                    if (k > best.size)
                        best = {i + 1 - k, j + 1 - k, k};
                }
            }
            // The old row is cleared before the new one is copied in, because a slot may be listed
            // in both; the other order would erase fresh lengths.
            for (const std::size_t t : touched_)
                run_[t] = 0;
            for (const std::size_t t : next_touched_)
                run_[t] = next_run_[t];
            for (const std::size_t t : next_touched_)
                next_run_[t] = 0;
            touched_.swap(next_touched_);
        }
        // Lengths left over from the last row would otherwise be extended by the next search over
        // another range.
        for (const std::size_t t : touched_)
            run_[t] = 0;
        touched_.clear();
        // Popular elements are not junk: the match grows over equal neighbours of any kind.
        while (best.a > alo && best.b > blo && a_[best.a - 1] == b_[best.b - 1]) {
            --best.a;
            --best.b;
            ++best.size;
        }
        while (best.a + best.size < ahi && best.b + best.size < bhi &&
               a_[best.a + best.size] == b_[best.b + best.size])
            ++best.size;
        return best;
    }

    std::u32string_view a_, b_;
    std::unordered_map<char32_t, std::vector<std::size_t>> positions_in_b_;
    std::vector<std::size_t> run_, next_run_;
    std::vector<std::size_t> touched_, next_touched_;
};

} // namespace

double sequence_match_ratio(std::u32string_view a, std::u32string_view b) {
    const std::size_t length = a.size() + b.size();
    if (length == 0)
        return 1.0;
    // "abcd" and "bcde" share "bcd", so the result is 2 * 3 / 8 = 0.75.
    const std::size_t matches = SequenceMatcher(a, b).matching_characters();
    return 2.0 * static_cast<double>(matches) / static_cast<double>(length);
}

double sequence_match_ratio(const QString& a, const QString& b) {
    // Working on code points counts a character outside the basic plane once, not as two
    // surrogates. The converted texts are named locals because the matcher only views them.
    const std::u32string left = to_code_points(a), right = to_code_points(b);
    return sequence_match_ratio(std::u32string_view(left), std::u32string_view(right));
}

} // namespace vq
