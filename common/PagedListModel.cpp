/*
 * Feeds a Qt view from a prepared statement that stays open between pages; while it is held, more
 * rows may follow. setQuery reads the first page, after which the view's canFetchMore and
 * fetchMore drive append, and both paths pull rows through the reader callback in read. Each batch
 * is gathered in a local vector first, so that beginInsertRows can be given exact row numbers.
 */
#include "common/PagedListModel.h"

namespace kiostra {

PagedListModel::PagedListModel(QObject* parent, int pageSize)
        : QAbstractListModel(parent), pageSize_(pageSize > 0 ? pageSize : kDefaultPage)
{}

PagedListModel::~PagedListModel() = default;

void PagedListModel::setQuery(Database& db, const std::string& sql, const Params& params, Reader reader)
{
    // Letting go of the old list first means the insert below can start at row 0.
    clear();
    reader_ = std::move(reader);
    statement_.emplace(db.prepare(sql));
    statement_->bindAll(params);
    std::vector<Row> first;
    try {
        read(first, pageSize_);
    } catch (...) {
        // Without the statement canFetchMore answers false, so the view does not go on asking a
        // failed query for rows.
        statement_.reset();
        throw;
    }
    if (first.empty())
        return;
    beginInsertRows({}, 0, int(first.size()) - 1);
    rows_ = std::move(first);
    endInsertRows();
}

void PagedListModel::clear()
{
    // Finalising the statement ends its read of the store.
    statement_.reset();
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void PagedListModel::fetchAll()
{
    append(-1);
}

void PagedListModel::read(std::vector<Row>& out, int count)
{
    int taken = 0;
    // Only rows the reader keeps count towards the page. When exactly 300 rows fill a page of 300
    // the statement stays open, and the next fetch steps once, finds the end and adds nothing.
    while (statement_ && (count < 0 || taken < count)) {
        if (!statement_->step()) {
            statement_.reset();
            break;
        }
        if (auto row = reader_(*statement_)) {
            out.push_back(std::move(*row));
            ++taken;
        }
    }
}

void PagedListModel::append(int count)
{
    if (!statement_)
        return;
    std::vector<Row> more;
    try {
        read(more, count);
    } catch (const std::exception& e) {
        // The rows read so far stay; the list ends there.
        statement_.reset();
        if (onError_)
            onError_(e);
    }
    if (more.empty())
        return;
    const int from = int(rows_.size());
    beginInsertRows({}, from, from + int(more.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    endInsertRows();
}

int PagedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PagedListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const Row& r = rows_[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return r.text;
    if (role == IdRole)
        return r.id;
    return {};
}

bool PagedListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && statement_.has_value();
}

void PagedListModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        append(pageSize_);
}

} // namespace kiostra
