#pragma once
// A list of entries to tick, as the report criteria windows offer them (document types,
// customers, publishers, suppliers, items). Each entry keeps its key (a row id or an item
// code) as item data, so the key never has to be read back from the shown text.
#include <QListWidget>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

namespace kiostra {

class CriteriaList : public QListWidget {
public:
    explicit CriteriaList(QWidget* parent = nullptr, bool checkable = true);

    // Replaces the entries (the list is disabled while it fills, no entry is current after).
    struct Entry {
        std::string text;
        QVariant key;
    };
    void fill(const std::vector<Entry>& entries);
    void addEntry(const std::string& text, const QVariant& key);

    // The entry the user chose, -1 when none: the current entry only when it is selected
    // (a list that takes the focus gets a current entry nobody chose).
    int chosenRow() const;

    // The key of an entry (row from 0).
    QVariant key(int row) const;
    bool ticked(int row) const;
    void setTicked(int row, bool on);
    void untickAll();

    // The ticked entries, in list order.
    int tickedCount() const;
    std::vector<int64_t> tickedIds() const;       // keys read as row ids
    std::vector<std::string> tickedCodes() const; // keys read as texts
    std::vector<int> tickedRows() const;

    static constexpr int KeyRole = Qt::UserRole;

private:
    bool checkable_;
};

} // namespace kiostra
