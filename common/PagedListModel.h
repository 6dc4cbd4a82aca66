#pragma once
// A list over a prepared query that reads its rows a page at a time as the view scrolls
// (canFetchMore / fetchMore), so that a search matching the whole catalogue costs one page of
// rows and texts rather than all of them. Each row keeps its display text and an id.
#include "platform/Database.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiostra {

class PagedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kDefaultPage = 300;
    static constexpr int IdRole = Qt::UserRole;

    struct Row {
        QString text;
        QVariant id;
    };
    // Reads the current row of the statement; returns nullopt to leave the row out (a repeat
    // of the row before, for instance).
    using Reader = std::function<std::optional<Row>(Statement&)>;
    // Told when reading a later page fails; the list then stops where it is.
    using ErrorHandler = std::function<void(const std::exception&)>;

    explicit PagedListModel(QObject* parent = nullptr, int pageSize = kDefaultPage);
    ~PagedListModel() override;

    // Runs the query and reads its first page; throws what the first page throws (the list is
    // then empty).
    void setQuery(Database& db, const std::string& sql, const Params& params, Reader reader);
    // Empties the list and lets go of the query.
    void clear();
    // Reads every remaining row.
    void fetchAll();

    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
    int pageSize() const { return pageSize_; }
    // True once the query has given its last row.
    bool complete() const { return !statement_; }

    QString text(int row) const { return rows_[size_t(row)].text; }
    QVariant id(int row) const { return rows_[size_t(row)].id; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // Reads up to `count` rows (all when negative) into `out`; releases the query at its end.
    void read(std::vector<Row>& out, int count);
    void append(int count);

    int pageSize_;
    std::optional<Statement> statement_;
    Reader reader_;
    ErrorHandler onError_;
    std::vector<Row> rows_;
};

} // namespace kiostra
