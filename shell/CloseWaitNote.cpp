#include "shell/CloseWaitNote.h"

#include "platform/StoreFileSharing.h"
#include "platform/Text.h"
#include "widgets/WindowHelpers.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

namespace kiostra::shell {

namespace {

// A note once on screen stays at least this long, so that a wait that ends just after it showed
// does not flash it.
constexpr auto kNoteShownAtLeast = std::chrono::milliseconds(700);

struct Note {
    std::unique_ptr<QLabel> label;
    std::chrono::steady_clock::time_point shown;
};

} // namespace

void showCloseWaits()
{
    storefile::closeWaitNote() = [note = std::make_shared<Note>()](const std::string& text) {
        if (!qApp || QThread::currentThread() != qApp->thread())
            return;
        if (text.empty()) {
            if (!note->label)
                return;
            const auto left = note->shown + kNoteShownAtLeast - std::chrono::steady_clock::now();
            if (left > std::chrono::steady_clock::duration::zero()) {
                QEventLoop stay;
                QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(left), Qt::PreciseTimer, &stay,
                                   &QEventLoop::quit);
                stay.exec(QEventLoop::ExcludeUserInputEvents);
            }
            note->label.reset();
            return;
        }
        if (!note->label) {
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
            note->label = std::move(label);
            note->shown = std::chrono::steady_clock::now();
        }
        // The program's own windows are gone or wait with the close: only the note is painted.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace kiostra::shell
