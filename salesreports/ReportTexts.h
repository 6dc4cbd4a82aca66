#pragma once
// Texts of the lines the sales reports group and sort in memory. Letting the engine sort a
// year's lines calls the Greek collation for every comparison of its rows and reads each
// line's item row; keeping the texts here and comparing only the part of the lines being put
// in order is several times faster, and the first page needs only the first part.
#include "platform/Database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiostra::salesreports {

// Texts kept in one buffer in the order they were read; storing them costs far less than
// looking each one up.
class TextArena {
public:
    struct Ref {
        uint32_t at = 0;
        uint32_t size = kNull;
    };
    Ref add(const Statement& st, int column);
    // The text as it was read; NULL reads as the empty text.
    std::string text(Ref r) const;
    static bool isNull(Ref r) { return r.size == kNull; }
    std::string_view view(Ref r) const
    {
        return isNull(r) ? std::string_view() : std::string_view(bytes_).substr(r.at, r.size);
    }

private:
    static constexpr uint32_t kNull = UINT32_MAX;
    std::string bytes_;
};

// A column's few distinct texts (categories, dates) gathered once each and ranked, so that rows
// compare on whole numbers. Ranks follow the Greek collation, or byte order for columns without
// it; texts the order holds equal share a rank, and NULL ranks before any text.
class TextRanks {
public:
    enum class Order { Collated, Bytes };
    explicit TextRanks(Order order = Order::Collated) : order_(order) {}

    // The id of a text; 0 stands for NULL. Ids are valid before `rank()`.
    int add(std::string_view text);
    int add(const TextArena& texts, TextArena::Ref r) { return TextArena::isNull(r) ? 0 : add(texts.view(r)); }
    // The column's value, where `last` is the id it had on the row before: dates repeat for
    // every line of a document.
    int add(const Statement& st, int column, int& last);
    // Ranks every text added so far; call once, after the last `add`.
    void rank();
    int rankOf(int id) const { return ranks_[size_t(id)]; }
    // The text as it was read; NULL reads as the empty text.
    const std::string& text(int id) const { return id == 0 ? empty_ : *texts_[size_t(id)]; }
    size_t count() const { return texts_.size(); } // ids run from 0 to count() - 1

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    Order order_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> ids_;
    std::vector<const std::string*> texts_{nullptr}; // the map's keys, which never move
    std::vector<int> ranks_;
    std::string empty_;
};

} // namespace kiostra::salesreports
