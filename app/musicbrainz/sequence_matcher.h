#pragma once

#include <QString>
#include <string_view>

// The Ratcliff/Obershelp similarity of two texts, computed exactly as the standard sequence
// matcher does (no junk function, automatic junk heuristic on): the longest matching block is
// found first, ties going to the earliest block in the first text and then in the second, and
// the search recurses on both sides of it. When the second text has 200 or more elements, every
// element that occurs in it more than 1 + length / 100 times is "popular": it never starts or
// seeds a match, although a match may still grow over it. The ratio is therefore not symmetric.
namespace vq {

// 2 * matches / (len(a) + len(b)); 1.0 when both are empty.
double sequence_match_ratio(std::u32string_view a, std::u32string_view b);
// The same on the code points of two texts.
double sequence_match_ratio(const QString& a, const QString& b);

} // namespace vq
