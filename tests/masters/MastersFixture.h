#pragma once
// A store of its own for each test: program and settings folders, a store file 0001.mdb made
// from the schema, the store set as current, scripted message boxes.
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Recordset.h"
#include "tests/support/StoreFixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>

class QDialog;
class QLineEdit;
class QPushButton;
class QListWidget;

namespace kiostra::test {

inline constexpr int32_t kStamp = 14016065; // 13/12/2026 09:05

class MastersTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // db() is a second connection on the store, for arranging rows and reading what was written.
};

// Controls by object name.
QLineEdit* box(QDialog& w, int index);
QPushButton* button(QDialog& w, int index);
QListWidget* dbList(QDialog& w);
void type(QDialog& w, int index, const QString& text);
void clickEntry(QDialog& w, int row);
void doubleClickEntry(QDialog& w, int row);
QStringList entries(QDialog& w);

} // namespace kiostra::test
