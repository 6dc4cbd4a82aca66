/*
 * Turns column texts into small keys by which rows can be grouped and compared. The arena appends
 * each text to one buffer and hands back its offset and length, while the ranks keep one copy of
 * each distinct text under an id. Adding must be finished before ranking, because the ranks are
 * sized and filled from the texts known at that moment.
 */
#include "salesreports/ReportTexts.h"

#include "platform/GreekText.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace kiostra::salesreports {

TextArena::Ref TextArena::add(const Statement& st, int column)
{
    std::string value;
    std::string_view text;
    if (const auto t = st.columnText(column)) {
        text = *t;
    } else {
        const Value v = st.column(column);
        if (v.isNull())
            return {};
        value = v.toText();
        text = value;
    }
    // The sum stays below the NULL marker, so no real length reads as NULL and offsets fit 32
    // bits.
    if (bytes_.size() + text.size() >= kNull)
        throw std::length_error("too many line texts for one report");
    const Ref r{uint32_t(bytes_.size()), uint32_t(text.size())};
    bytes_.append(text);
    return r;
}

std::string TextArena::text(Ref r) const
{
    return std::string(view(r));
}

int TextRanks::add(std::string_view text)
{
    if (const auto it = ids_.find(text); it != ids_.end())
        return it->second;
    const auto it = ids_.emplace(std::string(text), int(texts_.size())).first;
    texts_.push_back(&it->first);
    return it->second;
}

int TextRanks::add(const Statement& st, int column, int& last)
{
    const auto text = st.columnText(column);
    // Id 0 has a null pointer behind it, so it is ruled out before the dereference.
    if (last > 0 && text && *texts_[size_t(last)] == *text)
        return last;
    if (text) {
        last = add(*text);
    } else {
        const Value v = st.column(column);
        last = v.isNull() ? 0 : add(v.toText());
    }
    return last;
}

void TextRanks::rank()
{
    // Slot 0 stays out of the sort and keeps rank 0; adding b, then a gives the ranks 0, 2, 1.
    std::vector<int> order(texts_.size() - 1);
    std::iota(order.begin(), order.end(), 1);
    const auto compare = [this](int a, int b) {
        return order_ == Order::Collated ? greek::compare(*texts_[size_t(a)], *texts_[size_t(b)])
                                         : texts_[size_t(a)]->compare(*texts_[size_t(b)]);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    ranks_.assign(texts_.size(), 0);
    int rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || compare(order[k - 1], order[k]) != 0)
            ++rank;
        ranks_[size_t(order[k])] = rank;
    }
}

} // namespace kiostra::salesreports
