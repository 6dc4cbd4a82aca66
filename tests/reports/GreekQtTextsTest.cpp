// Qt's own dialogs and buttons speak Greek once the programs' translations are installed.
#include "widgets/GreekQtTexts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kiostra {
namespace {

// English words left in a text: Latin words of three letters or more, but for names that stay
// as they are.
QStringList englishWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    static const QStringList names = {"PDF", "CUPS", "Kiostra"};
    QStringList out;
    QString plain = text;
    plain.remove(u'&');
    for (auto it = word.globalMatch(plain); it.hasNext();) {
        const QString w = it.next().captured();
        if (!names.contains(w))
            out << w;
    }
    return out;
}

class GreekQtTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallGreekQtTexts(); }
};

TEST_F(GreekQtTextsTest, StandardButtonsAreGreek)
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Close);
    const std::pair<QDialogButtonBox::StandardButton, const char*> expected[] = {
        {QDialogButtonBox::Ok, "Εντάξει"}, {QDialogButtonBox::Cancel, "Άκυρο"},   {QDialogButtonBox::Yes, "&Ναι"},
        {QDialogButtonBox::No, "Ό&χι"},    {QDialogButtonBox::Close, "Κλείσιμο"},
    };
    for (const auto& [which, text] : expected)
        EXPECT_EQ(box.button(which)->text().toStdString(), text);
}

// What the system says of its printers (names, descriptions, places, makes and models) is
// shown as the system gives it: it is no text of Qt's or ours.
QStringList printerData()
{
    QStringList out;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        out << p.printerName() << p.description() << p.location() << p.makeAndModel();
    out.removeAll(QString());
    return out;
}

// The English words left among the texts a dialog shows: labels, buttons and their tips, group
// titles, menu entries, the column headings of its lists, the entries of `combos`. Returns how
// many texts were read.
int expectNoEnglish(const QWidget& dialog, const QStringList& combos = {})
{
    const QStringList data = printerData();
    int texts = 0;
    auto check = [&](const QString& text, const QObject* where) {
        if (text.trimmed().isEmpty() || data.contains(text.trimmed()))
            return;
        ++texts;
        EXPECT_TRUE(englishWords(text).isEmpty())
            << where->metaObject()->className() << " " << where->objectName().toStdString() << " \""
            << text.toStdString() << "\"";
    };
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        check(l->text(), l);
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
        check(b->text(), b);
        check(b->toolTip(), b);
    }
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>())
        check(g->title(), g);
    for (const QAction* a : dialog.findChildren<QAction*>())
        check(a->text(), a);
    for (const QHeaderView* h : dialog.findChildren<QHeaderView*>())
        if (h->orientation() == Qt::Horizontal && h->model())
            for (int c = 0; c < h->count(); ++c)
                check(h->model()->headerData(c, Qt::Horizontal).toString(), h);
    for (const QString& name : combos)
        if (const auto* box = dialog.findChild<QComboBox*>(name))
            for (int i = 0; i < box->count(); ++i)
                check(box->itemText(i), box);
    return texts;
}

// Run on a machine with a printer installed too: its name and model stay as the system has them.
TEST_F(GreekQtTextsTest, ThePrinterDialogShowsNoEnglish)
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Εκτύπωση");
    EXPECT_GT(expectNoEnglish(dialog), 10);
}

// The output file of the printer dialog is chosen in Qt's own file dialog, saving.
TEST_F(GreekQtTextsTest, TheFileDialogShowsNoEnglish)
{
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("report.pdf"))).open(QIODevice::WriteOnly);
    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::Detail);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Αποθήκευση ως");
    EXPECT_GT(expectNoEnglish(dialog, {QStringLiteral("fileTypeCombo")}), 15);
    // The places beside the folders: the computer itself.
    const auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->myComputer().toString().toStdString(), "Υπολογιστής");
}

TEST_F(GreekQtTextsTest, OtherTextsAreLeftToQt)
{
    GreekQtTexts texts;
    EXPECT_TRUE(texts.translate("QPrintDialog", "No such text").isEmpty());
    EXPECT_TRUE(texts.translate("SomeContext", "Print").isEmpty());
    EXPECT_EQ(texts.translate("QPrintDialog", "Print").toStdString(), "Εκτύπωση");
}

} // namespace
} // namespace kiostra
