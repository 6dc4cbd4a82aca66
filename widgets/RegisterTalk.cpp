#include "widgets/RegisterTalk.h"

#include "widgets/KeptKeys.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace kiostra {

namespace {

// The talks under way and what waits for them, one list for the application.
class Talks : public QObject {
public:
    explicit Talks(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("kiostraRegisterTalks"));
    }

    static Talks* of(bool make)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return nullptr;
        auto* talks =
            application->findChild<Talks*>(QStringLiteral("kiostraRegisterTalks"), Qt::FindDirectChildrenOnly);
        return talks || !make ? talks : new Talks(application);
    }

    void begin(QWidget* window)
    {
        if (Talk* t = talkOf(window)) {
            ++t->depth;
            return;
        }
        talks_.push_back({window, 1});
        window->installEventFilter(this);
    }

    // `alive`: the window, or nullptr once it is gone.
    void end(const QWidget* window, QWidget* alive)
    {
        const auto t =
            std::find_if(talks_.begin(), talks_.end(), [window](const Talk& e) { return e.window == window; });
        if (t == talks_.end() || --t->depth > 0)
            return;
        talks_.erase(t);
        if (alive)
            alive->removeEventFilter(this);
        runWhatWaited(alive);
    }

    bool talking(const QWidget* window) const
    {
        return window
            ? std::any_of(talks_.begin(), talks_.end(), [window](const Talk& t) { return t.window == window; })
            : !talks_.empty();
    }

    // `window` nullptr: waits for every talk.
    void wait(const QWidget* window, std::function<void()> step) { waiting_.push_back({window, std::move(step)}); }

    void closeAfterTalk(QWidget* window, std::function<void()> close)
    {
        const bool asked = std::any_of(waiting_.begin(), waiting_.end(),
                                       [window](const Waiting& w) { return w.window == window && w.close; });
        if (asked)
            return;
        waiting_.push_back({window,
                            [p = QPointer<QWidget>(window), close = std::move(close)] {
                                if (p)
                                    close();
                            },
                            true});
    }

protected:
    // The window system's close (the close box, Alt+F4) and close() alike come as a close event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!talking(window))
            return false;
        event->ignore();
        closeAfterTalk(window, [p = QPointer<QWidget>(window)] {
            if (p)
                p->close();
        });
        return true;
    }

private:
    struct Talk {
        const QWidget* window;
        int depth;
    };
    struct Waiting {
        const QWidget* window;
        std::function<void()> step;
        bool close = false;
    };

    Talk* talkOf(const QWidget* window)
    {
        for (Talk& t : talks_)
            if (t.window == window)
                return &t;
        return nullptr;
    }

    // Taken off the list before they run: a step may close a window, start a talk or wait anew.
    // What waited ends the window that talked, or the program: the keys kept for that window
    // meanwhile have nowhere to go and are dropped first.
    void runWhatWaited(QWidget* talked)
    {
        std::vector<Waiting> ready;
        for (auto w = waiting_.begin(); w != waiting_.end();) {
            if (talking(w->window)) {
                ++w;
                continue;
            }
            ready.push_back(std::move(*w));
            w = waiting_.erase(w);
        }
        // A close asked of the window carries out its exit key typed meanwhile.
        const bool closes = std::any_of(ready.begin(), ready.end(),
                                        [talked](const Waiting& w) { return w.close && w.window == talked; });
        if (!ready.empty() && talked)
            DropKeptKeysAndTell(talked, closes);
        for (Waiting& w : ready)
            w.step();
    }

    std::vector<Talk> talks_;
    std::vector<Waiting> waiting_;
};

} // namespace

RegisterTalkScope::RegisterTalkScope(QWidget* window) : window_(window), alive_(window)
{
    if (Talks* talks = Talks::of(true); talks && window)
        talks->begin(window);
}

RegisterTalkScope::~RegisterTalkScope()
{
    if (Talks* talks = Talks::of(false); talks && window_)
        talks->end(window_, alive_.data());
}

bool RegisterTalkUnderWay()
{
    const Talks* talks = Talks::of(false);
    return talks && talks->talking(nullptr);
}

bool AfterRegisterTalk(std::function<void()> step)
{
    Talks* talks = Talks::of(false);
    if (!talks || !talks->talking(nullptr)) {
        step();
        return true;
    }
    talks->wait(nullptr, std::move(step));
    return false;
}

void CloseAfterRegisterTalk(QWidget* window, std::function<void()> close)
{
    Talks* talks = Talks::of(false);
    if (!talks || !talks->talking(window)) {
        close();
        return;
    }
    talks->closeAfterTalk(window, std::move(close));
}

} // namespace kiostra
