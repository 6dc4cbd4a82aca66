#pragma once
// What the checks on a real X server (tests/ui/under-window-manager.sh) wait for: xdotool typing
// through the X server as a keyboard does, the keys reaching the program, a modal window getting
// its keys. Every wait is bounded and says what it waited for, so that a screen that does not
// answer or a window that never gets the keyboard fails the check at once, with its cause, and
// never holds the run until its time limit.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

namespace kiostra::test {

// Runs xdotool with `arguments`; it ends once the X server holds what it typed. Fails saying so
// when xdotool cannot start, fails, or does not end within `limitMs` (an X server that does not
// answer), and then ends it.
inline ::testing::AssertionResult XdoTool(const QStringList& arguments, int limitMs = 10000)
{
    const std::string asked = ("xdotool " + arguments.join(' ')).toStdString();
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    if (!xdotool.waitForStarted(limitMs))
        return ::testing::AssertionFailure() << asked << " did not start: " << xdotool.errorString().toStdString();
    if (!xdotool.waitForFinished(limitMs)) {
        xdotool.kill();
        xdotool.waitForFinished(1000);
        return ::testing::AssertionFailure()
            << asked << " did not end in " << limitMs / 1000 << " s: the X server does not take the keys";
    }
    if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return ::testing::AssertionFailure() << asked << " failed (" << xdotool.exitCode()
                                             << "): " << xdotool.readAllStandardError().trimmed().toStdString();
    return ::testing::AssertionSuccess();
}

// Counts the key releases the program has read from the X server, before any handler of the
// program sees them: the keys xdotool typed have all reached the program once the count is up.
class KeysReadFromX : public QAbstractNativeEventFilter {
public:
    KeysReadFromX() { qApp->installNativeEventFilter(this); }
    ~KeysReadFromX() override { qApp->removeNativeEventFilter(this); }
    KeysReadFromX(const KeysReadFromX&) = delete;
    KeysReadFromX& operator=(const KeysReadFromX&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // An X event's first byte is its type, its high bit set when a client sent it; a key
        // release is 3 (X11/X.h: KeyRelease).
        constexpr unsigned char keyRelease = 3;
        if (type == "xcb_generic_event_t" && (*static_cast<const unsigned char*>(message) & 0x7f) == keyRelease)
            ++released;
        return false;
    }
    std::atomic<int> released{0};
};

// A modal window that the check's keys should answer, still open `limitMs` after it showed: the
// keys never reached it. It is closed, unanswered, so that the check goes on to its end, and
// the check fails saying which window waited and whether it ever had the keyboard.
class ModalWatch : public QObject {
public:
    explicit ModalWatch(int limitMs) : limitMs_(limitMs)
    {
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(50);
    }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != watched_) {
            watched_ = modal;
            hadKeyboard_ = false;
            shown_.start();
        }
        if (!modal)
            return;
        hadKeyboard_ = hadKeyboard_ || modal->isActiveWindow();
        if (shown_.elapsed() < limitMs_)
            return;
        ADD_FAILURE() << "the window «" << modal->windowTitle().toStdString() << "» ("
                      << modal->metaObject()->className() << ") waited " << shown_.elapsed() / 1000
                      << " s for its keys: "
                      << (hadKeyboard_ ? "it had the keyboard, and they never came"
                                       : "the window manager never gave it the keyboard");
        watched_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    const int limitMs_;
    QTimer poll_;
    QPointer<QWidget> watched_;
    QElapsedTimer shown_;
    bool hadKeyboard_ = false;
};

} // namespace kiostra::test
