/*
 * A modal dialog that lists printer names and copies the selected one into a line edit owned
 * elsewhere. The names come from a replaceable source or from Qt, and are read once, while the
 * dialog is built. Double click, Enter, closing the window and unload all end in writeSelection,
 * so the target may be written more than once with the same text.
 */
#include "masters/PrinterList.h"
#include "common/Procs.h"

#include "common/StoreSettings.h"
#include "platform/ProcessHook.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace kiostra::masters {

namespace {
std::function<std::vector<std::string>()>& source()
{
    static ProcessHook<std::function<std::vector<std::string>()>> s;
    return *s;
}
} // namespace

std::vector<std::string> installedPrinters()
{
    // An installed source is final: when it returns no names, the system's printers are not
    // consulted.
    if (source())
        return source()();
    std::vector<std::string> out;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        out.push_back(name.toStdString());
    return out;
}

void setPrinterSource(std::function<std::vector<std::string>()> s)
{
    source() = std::move(s);
}

PrinterList::PrinterList(QLineEdit* target, QWidget* parent)
        : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), target_(target)
{
    setModal(true);
    setWindowTitle(QString::fromStdString(storesettings::windowCaption(storesettings::PrinterListCaption)));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1_0");
    frame->setPalette(palette());
    auto* inner = new QVBoxLayout(frame);
    list_ = new QListWidget(frame);
    list_->setObjectName("List1");
    inner->addWidget(list_);
    outer->addWidget(frame);
    for (const std::string& name : installedPrinters())
        list_->addItem(QString::fromStdString(name));
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::InControls);
    keys->watch(list_);
    keys->onEnterIn(list_, [this] { choose(); });
}

void PrinterList::writeSelection()
{
    // The current item can be unselected, so both are checked; without a selection the target
    // keeps the text it had.
    if (auto* item = list_->currentItem(); item && item->isSelected() && target_)
        target_->setText(item->text());
}

void PrinterList::choose()
{
    // Hiding a dialog sends no close event, so closeEvent won't do this write for a double click
    // or Enter.
    writeSelection();
    hide();
}

void PrinterList::unload()
{
    writeSelection();
}

void PrinterList::closeEvent(QCloseEvent* event)
{
    writeSelection();
    QDialog::closeEvent(event);
}

} // namespace kiostra::masters
