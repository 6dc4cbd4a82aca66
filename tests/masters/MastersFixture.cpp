/*
 * Drives a masters window from a test by finding its controls through their object names and
 * acting on them directly, over a store opened and closed around each test.
 */
#include "tests/masters/MastersFixture.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "database/StoreSchema.h"
#include "masters/MenuGate.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kiostra::test {

void MastersTest::SetUp()
{
    openStore(kStamp, true);
    // The record is reached without a window or fixture object, so menu groups disabled by one
    // test could otherwise carry into the next.
    masters::resetMenuGroupRecord();
}

void MastersTest::TearDown()
{
    closeStore();
}

QLineEdit* box(QDialog& w, int index)
{
    auto* b = w.findChild<QLineEdit*>(QString("Text1_%1").arg(index));
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded and
    // the null still reaches the caller.
    EXPECT_NE(b, nullptr) << "Text1_" << index;
    return b;
}

QPushButton* button(QDialog& w, int index)
{
    auto* b = w.findChild<QPushButton*>(QString("Command1_%1").arg(index));
    EXPECT_NE(b, nullptr) << "Command1_" << index;
    return b;
}

QListWidget* dbList(QDialog& w)
{
    return w.findChild<QListWidget*>("DBList1");
}

void type(QDialog& w, int index, const QString& text)
{
    // setText does not emit editingFinished, so a test must trigger the leaving of the box itself.
    box(w, index)->setText(text);
}

void clickEntry(QDialog& w, int row)
{
    QListWidget* l = dbList(w);
    // Emitting the signal runs the connected slots but leaves the list's current row unchanged;
    // item(row) is null when the row is out of range.
    emit l->itemClicked(l->item(row));
}

void doubleClickEntry(QDialog& w, int row)
{
    // A double click reaches the list as a click followed by the double click.
    QListWidget* l = dbList(w);
    emit l->itemClicked(l->item(row));
    emit l->itemDoubleClicked(l->item(row));
}

QStringList entries(QDialog& w)
{
    QStringList out;
    QListWidget* l = dbList(w);
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace kiostra::test
