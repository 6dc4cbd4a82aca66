/*
 * Asks for the date of the corrective movements. The constructor builds one date box, preset to
 * the last day of the current year, and one button that accepts the dialog. The caller then reads
 * the box through dateText(), which hands the text over as typed, so parsing it and refusing a bad
 * date are left to the caller.
 */
#include "items/StockRebuildWindow.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "common/StoreSettings.h"
#include "items/MaintenanceCommon.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kiostra::items {

StockRebuildPrompt::StockRebuildPrompt(QWidget* parent) : QDialog(parent)
{
    setObjectName("Apokatastash");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromStdString(storesettings::windowCaption(storesettings::StockRebuildCaption)));
    setFont(QFont("Arial", 11));
    auto* frame = new QGroupBox("Ημερομηνία που θα γίνουν διορθωτικές κινήσεις", this);
    frame->setObjectName("Frame1");
    date_ = new QLineEdit(frame);
    date_->setObjectName("Text1_0");
    MakeDateBox(date_, 128);
    // The year is padded to four digits: during 2025 the box opens with 31/12/2025.
    date_->setText(QString("31/12/%1").arg(MinuteClockNow().date().year(), 4, 10, QChar('0')));
    ok_ = new QPushButton(frame);
    ok_->setObjectName("Command1_3");
    ok_->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ok_->setToolTip("Αποκατάσταση των υπολοίπων με αυτή την ημερομηνία");
    auto* row = new QHBoxLayout(frame);
    row->addWidget(date_);
    row->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    // done() closes the dialog without passing through reject(), which this class overrides to do
    // nothing.
    connect(ok_, &QPushButton::clicked, this, [this] {
        hide();
        done(Accepted);
    });
    resize(388, 104); // 5820 x 1560 twips
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->ignoreEscape();
}

std::string StockRebuildPrompt::dateText() const
{
    return date_->text().toStdString();
}

} // namespace kiostra::items
