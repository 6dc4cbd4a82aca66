/*
 * Builds a list of entries that can carry a tick box, and answers which rows are ticked or chosen.
 * The items themselves hold the state: key and check state sit in each row, so the ticked queries
 * walk the rows anew and nothing else has to be kept in step.
 */
#include "reports/CriteriaList.h"

namespace kiostra {

CriteriaList::CriteriaList(QWidget* parent, bool checkable) : QListWidget(parent), checkable_(checkable)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CriteriaList::fill(const std::vector<Entry>& entries)
{
    setEnabled(false);
    setUpdatesEnabled(false);
    clear();
    for (const Entry& e : entries)
        addEntry(e.text, e.key);
    setCurrentRow(-1);
    setUpdatesEnabled(true);
    setEnabled(true);
}

void CriteriaList::addEntry(const std::string& text, const QVariant& key)
{
    // Passing the list as parent appends the item and makes the list its owner, so clear() deletes
    // it.
    auto* item = new QListWidgetItem(QString::fromStdString(text), this);
    item->setData(KeyRole, key);
    if (checkable_) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

int CriteriaList::chosenRow() const
{
    const QListWidgetItem* current = currentItem();
    return current && current->isSelected() ? currentRow() : -1;
}

QVariant CriteriaList::key(int row) const
{
    // item() gives null for a row outside the list, so such a row yields an invalid QVariant.
    const QListWidgetItem* it = item(row);
    return it ? it->data(KeyRole) : QVariant();
}

bool CriteriaList::ticked(int row) const
{
    const QListWidgetItem* it = item(row);
    return it && checkable_ && it->checkState() == Qt::Checked;
}

void CriteriaList::setTicked(int row, bool on)
{
    if (QListWidgetItem* it = item(row); it && checkable_)
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CriteriaList::untickAll()
{
    for (int i = 0; i < count(); ++i)
        setTicked(i, false);
}

std::vector<int> CriteriaList::tickedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < count(); ++i)
        if (ticked(i))
            rows.push_back(i);
    return rows;
}

int CriteriaList::tickedCount() const
{
    return int(tickedRows().size());
}

std::vector<int64_t> CriteriaList::tickedIds() const
{
    std::vector<int64_t> ids;
    // A key that does not convert to a number comes out as 0; lists keyed by codes are read with
    // tickedCodes().
    for (int row : tickedRows())
        ids.push_back(key(row).toLongLong());
    return ids;
}

std::vector<std::string> CriteriaList::tickedCodes() const
{
    std::vector<std::string> codes;
    for (int row : tickedRows())
        codes.push_back(key(row).toString().toStdString());
    return codes;
}

} // namespace kiostra
