#pragma once
// Keys a user typed while an action ended, waiting in the queue: they reach the program with the
// first pending events it runs once its window takes input again, and are delivered as the
// window system delivers them, to the window's focus widget or, when it has none, to the window
// itself. Each entry is typed and ended with Enter, as a scanner does.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace kiostra::test {

class PendingKeys : public QObject {
public:
    PendingKeys(QWidget* window, QStringList entries) : window_(window), entries_(std::move(entries)) {}

    // The keys wait for the window to be switched on again.
    void whenSwitchedOn() { window_->installEventFilter(this); }
    // The keys wait for the modal window that shows next to close: `close` closes it as soon as
    // it shows (hidden, left without a choice, when none is given), and the keys were typed as
    // it went.
    void whenTheModalWindowCloses(std::function<void(QWidget* modal)> close = {})
    {
        auto* poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [this, poll, close = std::move(close), tries = 0]() mutable {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                poll->stop();
                if (close)
                    close(modal);
                modal->hide();
                activate_ = true;
                queue();
            } else if (++tries == 300) {
                poll->stop();
            }
        });
        poll->start();
    }
    // The keys go with the next pending events.
    void queue()
    {
        QTimer::singleShot(0, this, [this] { deliver(); });
    }
    // Delivered, and to an active window when a modal window closed before them.
    bool delivered() const { return delivered_ && (!activate_ || activated_); }
    // Called just before the first key goes: what the test compares afterwards.
    std::function<void()> beforeTheKeys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::EnabledChange && window_->isEnabled()) {
            window_->removeEventFilter(this);
            queue();
        }
        return false;
    }

private:
    void deliver()
    {
        if (!window_)
            return;
        // The keys typed once a modal window has gone come after the window manager has given
        // the window under it the keyboard back.
        activated_ = window_->isActiveWindow();
        if (activate_ && !activated_) {
            window_->activateWindow();
            activated_ = QTest::qWaitFor([this] { return window_->isActiveWindow(); }, 2000);
        }
        if (beforeTheKeys)
            beforeTheKeys();
        delivered_ = true;
        // One after another, as the window system hands over what waited in its queue: nothing
        // the program posted meanwhile runs between them (QTest's own clicks would run it).
        QWindow* handle = window_->windowHandle();
        const auto key = [handle](int code, const QString& text) {
            qt_handleKeyEvent(handle, QEvent::KeyPress, code, Qt::NoModifier, text);
            qt_handleKeyEvent(handle, QEvent::KeyRelease, code, Qt::NoModifier, text);
        };
        for (const QString& entry : entries_) {
            for (const QChar c : entry)
                key(QTest::asciiToKey(c.toLatin1()), QString(c));
            key(Qt::Key_Return, QStringLiteral("\r"));
        }
    }

    QPointer<QWidget> window_;
    QStringList entries_;
    bool delivered_ = false;
    bool activate_ = false;
    bool activated_ = false;
};

} // namespace kiostra::test
