#include "shell/CloseWaitNote.h"

#include "platform/StoreFileSharing.h"
#include "platform/Text.h"
#include "widgets/WindowHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QThread>

#include <memory>
#include <string>

namespace kiostra::shell {

void showCloseWaits()
{
    storefile::closeWaitNote() = [note = std::make_shared<std::unique_ptr<QLabel>>()](const std::string& text) {
        if (!qApp || QThread::currentThread() != qApp->thread())
            return;
        if (text.empty()) {
            note->reset();
            return;
        }
        if (!*note) {
            auto label =
                std::make_unique<QLabel>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            label->setObjectName("CloseWait");
            label->setWordWrap(true);
            label->setFont(QFont("Arial", 12));
            label->setFrameStyle(QFrame::Panel | QFrame::Raised);
            label->setMargin(16);
            label->setFixedWidth(520);
            std::string shown = text;
            for (char& c : shown)
                if (c == '\r')
                    c = '\n';
            label->setText(qs(shown));
            CentreFormWhenShown(label.get());
            label->show();
            *note = std::move(label);
        }
        // The program's own windows are gone or wait with the close: only the note is painted.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace kiostra::shell
