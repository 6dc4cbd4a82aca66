/*
 * Builds a small dialog of two centred labels on one raised panel and closes it with accept() on a
 * mouse press. A press on the panel or a label is caught in eventFilter, one on the dialog's own
 * margin arrives in mousePressEvent.
 */
#include "shell/AboutWindow.h"

#include "common/Procs.h"
#include "shell/MainActions.h"
#include "widgets/WindowHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace kiostra::shell {

AboutWindow::AboutWindow(QWidget* parent)
        : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("About");
    setWindowTitle(QString::fromUtf8("Σχετικά με το κατασκευαστή"));
    // The selector keeps the white background to dialogs, so the labels and the panel get no rule
    // from it.
    setStyleSheet("QDialog { background: white; }");

    auto* panel = new QFrame(this);
    panel->setObjectName("SSPanel1");
    panel->setToolTip(QString::fromUtf8("ΚΛΙΚ = EXIT"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* title = new QLabel(QString::fromUtf8("Πρόγραμμα λειτουργίας ταμειακής μηχανής"), panel);
    title->setObjectName("Label1");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("color: green;");
    title->setFont(QFont("Arial", 15));
    auto* version = new QLabel(QString::fromStdString(aboutVersionText()), panel);
    version->setObjectName("Label2");
    version->setAlignment(Qt::AlignCenter);
    version->setFont(QFont("Arial", 14));
    auto* inner = new QVBoxLayout(panel);
    inner->addWidget(title);
    inner->addWidget(version);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    for (QObject* o : {static_cast<QObject*>(panel), static_cast<QObject*>(title), static_cast<QObject*>(version)})
        o->installEventFilter(this);
    // The size comes from the layout, so this waits until both labels have their text and font.
    adjustSize();
    CentreFormWhenShown(this);
    KeepSizeWhenShown(this);
    SetUpControls(this);
}

void AboutWindow::mousePressEvent(QMouseEvent*)
{
    accept();
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        accept();
        // True stops the press here; passed on, it could travel up to the dialog and call accept()
        // a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kiostra::shell
