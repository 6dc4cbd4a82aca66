#pragma once
// The two finders of the receipt window: the publication title finder `Entypa2`, which writes
// the chosen title and the publication code followed by "-" into the receipt window's title
// and issue-code boxes, and the receipt item finder `EyrethrioParalabhs`, which writes the
// chosen item code into its item-code box. Both are modal, hide after a choice or a cancel
// and stay loaded for their next use. Their lists read a page at a time.
#include "press/PressStore.h"
#include "widgets/ListFinder.h"

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;

namespace kiostra {
class Messages;
class PagedListModel;
} // namespace kiostra

namespace kiostra::press {

// What both finders share beyond the list: the rows behind its lines.
class ReceiptFinderBase : public ListFinderDialog {
    Q_OBJECT
public:
    ReceiptFinderBase(Database& db, Messages& messages, QWidget* parent);
    QString rowText(int row) const;
    // The choice of the selected line (double click, Enter).
    virtual void choose() = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter on the list chooses the selected line, unless it ends characters typed on it.
    void listEnter() override { choose(); }
    // The list's keys reach this finder before the window's keys.
    void listFirst();
    void fill(const SearchQuery& query);
    // The text a row of the query shows.
    virtual QString lineText(const std::vector<std::string>& values) const = 0;
    QListView* buildList();
    // The row values behind each listed line: columns 0..2 of the query.
    std::vector<std::vector<std::string>> values_;
};

class TitleFinderWindow : public ReceiptFinderBase {
    Q_OBJECT
public:
    TitleFinderWindow(Database& db, Messages& messages, QWidget* parent = nullptr);
    QLineEdit* searchBox() const { return search_; }
    // The receipt window's boxes a choice writes into.
    void setTargets(QLineEdit* title, QLineEdit* issueCode);
    // Seeds the search text; the list is rebuilt when it changes and read again at each show.
    void seed(const QString& text);
    void choose() override;
    void search();

protected:
    QString lineText(const std::vector<std::string>& values) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* search_ = nullptr;
    QLineEdit* titleTarget_ = nullptr;
    QLineEdit* codeTarget_ = nullptr;
};

class ReceiptItemFinderWindow : public ReceiptFinderBase {
    Q_OBJECT
public:
    ReceiptItemFinderWindow(Database& db, Messages& messages, QWidget* parent = nullptr);
    QLineEdit* codeBox() const { return code_; }
    QLineEdit* descriptionBox() const { return description_; }
    QCheckBox* inStockTick() const { return inStock_; }
    void setTarget(QLineEdit* itemCode) { target_ = itemCode; }
    void choose() override;
    void search();

protected:
    QString lineText(const std::vector<std::string>& values) const override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* code_ = nullptr;
    QLineEdit* description_ = nullptr;
    QCheckBox* inStock_ = nullptr;
    QLineEdit* target_ = nullptr;
    bool centred_ = false;
};

} // namespace kiostra::press
