/*
 * Shows the money in the drawer for one day in a small modal window. OpenDrawerWindow derives the
 * day from the date box, has load() compute and write the amount, and only then runs the dialog.
 * The store connection lives just for that computation, so the figure is a snapshot that does not
 * change while the window is open.
 */
#include "sales/DrawerWindow.h"

#include "common/Procs.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "widgets/KeptKeys.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiostra::sales {

std::string DrawerAmountText(double till)
{
    return regional::format(till, "###,###,##0.00") + " EURO";
}

QDate DrawerDay(const std::string& dateBox)
{
    if (auto d = regional::parseDate(dateBox))
        return *d;
    return QDate::currentDate();
}

// The title bar has no close button; the OK button, F12 and Esc all hide the window, which ends
// exec().
DrawerWindow::DrawerWindow(const QDate& day, const WindowContext& context, Messages& messages, QWidget* parent)
        : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), day_(day), context_(context),
          messages_(messages)
{
    setObjectName("Xrhma");
    setWindowTitle(qs(iniCaption("Xrhma", "Caption", "Χρήματα στο συρτάρι")));
    setModal(true);
    TakesNoScan(this); // nothing to type here: a scan was meant for the receipt
    auto* frame = new QFrame(this);
    frame->setObjectName("Frame1_0");
    heading_ = new QLabel(frame);
    heading_->setObjectName("Label1_0");
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setFont(QFont("Arial", 12));
    amount_ = new QLabel(frame);
    amount_->setObjectName("Label1_1");
    amount_->setAlignment(Qt::AlignCenter);
    QFont big("Arial");
    big.setPointSizeF(15.75);
    big.setBold(true);
    amount_->setFont(big);
    amount_->setStyleSheet("color: blue");
    ok_ = new QPushButton("F12  OK     ", frame);
    ok_->setObjectName("Command1_0");
    connect(ok_, &QPushButton::clicked, this, &QDialog::hide);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(heading_);
    inner->addWidget(amount_);
    inner->addWidget(ok_, 0, Qt::AlignCenter);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame);
    resize(420, 170);
    KeepSizeWhenShown(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->enter = WindowKeys::Enter::PassedOn;
    keys->onF12 = [this] {
        QApplication::processEvents();
        hide();
    };
    keys->onEscape = [this] { hide(); };
}

bool DrawerWindow::load()
{
    CentreFormWhenShown(this);
    SetUpControls(this);
    QApplication::processEvents();
    // A neutral text until the computation ends; success and failure both replace it.
    amount_->setText("0");
    heading_->setText(kDrawerHeading);
    try {
        const std::string path = currentStorePath(context_);
        // Thrown so that a missing store path takes the same way out as a failed open or read:
        // label, message, false.
        if (path.empty())
            throw DbError(dberr::PathFileAccess, "no store database");
        auto db = Database::open(path);
        // An invalid day falls back to today, for callers that did not go through DrawerDay.
        amount_->setText(
            qs(DrawerAmountText(ComputeDrawerTill(*db, day_.isValid() ? day_ : QDate::currentDate()).till())));
        return true;
    } catch (const std::exception& e) {
        // Set before the message opens, so the 0 behind it cannot be read as an empty drawer.
        amount_->setText(kDrawerFailedLabel);
        messages_.show(std::string(kDrawerFailed) + "\r" + e.what(), kDefaultTitle, MsgIcon::Critical);
        return false;
    }
}

std::string DrawerWindow::amountText() const
{
    return amount_->text().toStdString();
}

void OpenDrawerWindow(const std::string& dateBox, const WindowContext& context, Messages& messages, QWidget* parent,
                      const std::function<void()>& focusNext)
{
    {
        DrawerWindow window(DrawerDay(dateBox), context, messages, parent);
        // The result is not needed: after a failure the window still opens, showing the error
        // label in place of an amount.
        window.load();
        window.exec();
    }
    // Runs once the window is destroyed, so the focus goes back to the sales window.
    TakeInputAgain(focusNext, 2);
}

} // namespace kiostra::sales
