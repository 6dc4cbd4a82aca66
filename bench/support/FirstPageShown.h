#pragma once
// Times a report as the user meets it: from the request to page 1 painted on the screen (the
// first paint of the preview's page canvas, the window shown while it builds) and to the whole
// document.
#include "bench/support/BenchTiming.h"
#include "platform/Messages.h"
#include "reports/PagePreview.h"
#include "reports/ReportPreviewWindow.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>

#include <functional>
#include <memory>

namespace kiostra::bench {

struct ShownTimes {
    double firstMs = -1; // page 1 painted
    double wholeMs = 0;  // the document complete
    int pages = 0;
};

class FirstPaint : public QObject {
public:
    FirstPaint(PagePreview& preview, Clock::time_point start) : preview_(preview), start_(start)
    {
        static_cast<QScrollArea&>(preview).widget()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && firstMs < 0 && preview_.PageCount() >= 1)
            firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        return false;
    }
    double firstMs = -1;

private:
    PagePreview& preview_;
    Clock::time_point start_;
};

// `makeSpec` gives the window's spec for the report asked; the window reads the context's store.
inline ShownTimes timeShown(const std::function<PreviewWindowSpec()>& makeSpec, const WindowContext& context,
                            Messages& messages)
{
    ShownTimes t;
    const auto start = Clock::now();
    auto control = std::make_unique<PagePreview>();
    FirstPaint watch(*control, start);
    PreviewWindowSpec spec = makeSpec();
    spec.showWhileBuilding = true;
    ReportPreviewWindow w(std::move(spec), std::move(control), context, messages);
    t.wholeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    QApplication::processEvents();
    t.firstMs = watch.firstMs;
    t.pages = w.Tg().PageCount();
    return t;
}

} // namespace kiostra::bench
