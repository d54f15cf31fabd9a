// A bit per pixel of an area that boxes cover, for sorting out the texts of QtCanvas that later
// boxes hide.

#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kmx::gui {

// Pixels of an area, a bit each in rows of 64-bit words, that boxes cover: whether a stretch of a
// row is covered all through, or covering it, takes a word or two.
class CoverageBits {
public:
    CoverageBits(std::vector<std::uint64_t>& words, int width, int height)
        : Words((static_cast<std::size_t>(width) + 63) / 64), Bits(words) {
        Bits.assign(Words * static_cast<std::size_t>(height), 0);
    }

    // Columns from `from` up to but not including `to` (from < to) of a row.
    bool All(int row, int from, int to) const {
        const std::uint64_t* line = Bits.data() + static_cast<std::size_t>(row) * Words;
        const int first = from >> 6, last = (to - 1) >> 6;
        const std::uint64_t head = ~std::uint64_t{0} << (from & 63);
        const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
        if (first == last) return (line[first] & head & tail) == (head & tail);
        if ((line[first] & head) != head) return false;
        for (int w = first + 1; w < last; ++w)
            if (line[w] != ~std::uint64_t{0}) return false;
        return (line[last] & tail) == tail;
    }

    bool Covered(int row, int column) const {
        return (Line(row)[column >> 6] >> (column & 63)) & 1;
    }

    // The first column from `from` on that is not covered (`to` if none before it), and the
    // first that is.
    int NextOpen(int row, int from, int to) const { return Next(row, from, to, ~std::uint64_t{0}); }
    int NextShut(int row, int from, int to) const { return Next(row, from, to, 0); }

    void Cover(int row, int from, int to) {
        std::uint64_t* line = Bits.data() + static_cast<std::size_t>(row) * Words;
        const int first = from >> 6, last = (to - 1) >> 6;
        const std::uint64_t head = ~std::uint64_t{0} << (from & 63);
        const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
        if (first == last) {
            line[first] |= head & tail;
            return;
        }
        line[first] |= head;
        for (int w = first + 1; w < last; ++w) line[w] = ~std::uint64_t{0};
        line[last] |= tail;
    }

private:
    const std::uint64_t* Line(int row) const {
        return Bits.data() + static_cast<std::size_t>(row) * Words;
    }

    // The first column in [from, to) whose bit, flipped by `flip`, is set.
    int Next(int row, int from, int to, std::uint64_t flip) const {
        if (from >= to) return to;
        const std::uint64_t* line = Line(row);
        int w = from >> 6;
        std::uint64_t word = (line[w] ^ flip) & (~std::uint64_t{0} << (from & 63));
        const int last = (to - 1) >> 6;
        while (word == 0) {
            if (++w > last) return to;
            word = line[w] ^ flip;
        }
        return std::min(to, w * 64 + std::countr_zero(word));
    }

    std::size_t Words;
    std::vector<std::uint64_t>& Bits;
};

}  // namespace kmx::gui
